// The disc header options that the subcommands which make an IP.BIN share: --title,
// --region and --vga / --no-vga. Without them the header is the program's default.
#pragma once

#include "cli/arguments.h"
#include "services/session_options.h"

#include <span>
#include <vector>

namespace wk::cli {

// The lines of the help text that describe the options, a literal so that each
// subcommand's help can take it in.
#define WK_CLI_HEADER_OPTIONS_HELP                                                          \
    "  --title TITLE          the game title in IP.BIN's header (plain ASCII, 128 at most)\n" \
    "  --region J,U,E         the regions the disc boots in: J (Japan), U (USA and Canada),\n" \
    "                         E (Europe), separated by commas; all three by default\n"       \
    "  --vga, --no-vga        whether the header says the game supports the VGA box (it\n"   \
    "                         does by default); all three apply to an IP.BIN made anew\n"

// The subcommand's own options followed by the header options.
std::vector<OptionSpec> WithHeaderOptions(std::span<const OptionSpec> own);

// Applies the header options to the options' header choice; throws UsageError for a bad
// value. The selfboot folder must be set: when it already has an IP.BIN, whose header
// the run leaves alone, a warning on standard error says that the options given do not
// apply.
void ApplyHeaderOptions(const ParsedArgs& parsed, SessionOptions& options);

}  // namespace wk::cli
