// What the subcommands that prepare a selfboot folder (image, burn) share: the ISO and
// Extras options, and the answers of the main binary and logo dialogs.
#pragma once

#include "cli/arguments.h"
#include "cli/batch_interaction.h"
#include "services/session_options.h"

#include <optional>
#include <string>

namespace wk::cli {

// --no-rock-ridge, --no-joliet, --no-level2, --dummy, --bootsector-only and --mr-logo FILE
// into the options; --main-binary NAME into mainBinary.
void ReadFolderOptions(const ParsedArgs& parsed, SessionOptions& options, std::optional<std::string>& mainBinary);

// The main binary and logo dialogs answered from the command line, and the options to
// name when they are not.
void AnswerFolderDialogs(BatchInteraction& ui, const SessionOptions& options,
                         const std::optional<std::string>& mainBinary);

}  // namespace wk::cli
