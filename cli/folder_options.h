// What the subcommands that run a Process job (image, burn) share: the ISO and Extras
// options, the answers of the main binary and logo dialogs, the user on the terminal,
// and the run of the job in a private work folder.
#pragma once

#include "cli/arguments.h"
#include "cli/batch_interaction.h"
#include "pipelines/process.h"
#include "services/option_rules.h"
#include "services/session_options.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wk::cli {

// The help lines of the options ReadFolderOptions reads, but --dummy, whose dummy differs
// by subcommand.
#define WK_CLI_FOLDER_OPTIONS_HELP                                                          \
    "  --no-rock-ridge, --no-joliet, --no-level2\n"                                          \
    "                         leave out an ISO setting (all three are on by default)\n"     \
    "  --mr-logo FILE         insert the MR logo FILE (a name of the iplogos folder or a path)\n" \
    "  --bootsector-only      IP.BIN only as the boot area, not as a file of the disc\n"     \
    "  --main-binary NAME     the main binary, when the folder does not tell\n"            \
    "  --no-wait              fail at once (status 1) when another job holds the FOLDER;\n" \
    "                         without it the run waits for that job to end\n"

// --no-rock-ridge, --no-joliet, --no-level2, --dummy, --bootsector-only and --mr-logo FILE
// into the options; --main-binary NAME into mainBinary. --no-wait is WaitOf's.
void ReadFolderOptions(const ParsedArgs& parsed, SessionOptions& options, std::optional<std::string>& mainBinary);

// --layout LAYOUT: "audio-data", "data-data" or, where allowed, "multisession"; Audio/Data
// when it is not given. Throws UsageError for any other word.
DiscFormat ParseLayout(const ParsedArgs& parsed, bool multisessionAllowed);

// Throws UsageError naming every option given that the job would not read (as the
// window disables the control or Extras entry that stands for it).
void RefuseInapplicable(const ParsedArgs& parsed, const JobKind& kind);

FolderWait WaitOf(const ParsedArgs& parsed);

// Refuses the outputs a run must not write, after saying why on standard error as
// "wyvernkiln-cli COMMAND: ...": 1 (kExitFailed) for a folder, a pipe or a device at a
// name, which is never replaced; 2 (kExitUsage) for any name that is taken (a link
// there, dangling or not, counts) unless `replace`. 0 when all may be written.
int RefuseOutputs(const char* command, const std::vector<std::string>& outputs, bool replace);

// The main binary and logo dialogs answered from the command line, and the options to
// name when they are not.
void AnswerFolderDialogs(BatchInteraction& ui, const SessionOptions& options,
                         const std::optional<std::string>& mainBinary);
// After a job that succeeded: a warning for --main-binary when the job never asked for
// it (the folder's 1ST_READ.BIN, or the file its IP.BIN names, is the main binary).
void WarnOfUnusedAnswers(const BatchInteraction& ui, const std::optional<std::string>& mainBinary);

// The streams of the batch interaction: questions are put on the terminal when standard
// input is one.
BatchInteraction::Streams TerminalStreams();

// Runs the Process job of the options, without its question (the subcommand is the
// user's answer), with a private work folder made in workParent, and
// gives the subcommand's exit status: 0 when the job succeeded, 1 when it failed or no
// work folder could be made, 2 for a question that could not be answered.
int RunProcessJob(BatchInteraction& ui, const std::string& workParent, SessionOptions& options,
                  FolderWait wait = FolderWait::Wait);
// The same for a job of its own, which takes the folder's lock itself where it needs one.
int RunFolderJob(BatchInteraction& ui, const std::string& workParent, const std::function<JobResult(JobContext&)>& job);

}  // namespace wk::cli
