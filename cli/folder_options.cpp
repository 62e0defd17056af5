#include "cli/folder_options.h"

#include "cli/cli_job.h"
#include "cli/subcommands.h"
#include "fileio/regular_file.h"
#include "pipelines/process.h"
#include "services/places.h"

#include <unistd.h>

#include <cstdio>
#include <cerrno>
#include <cstring>
#include <optional>

namespace wk::cli {

void ReadFolderOptions(const ParsedArgs& parsed, SessionOptions& options, std::optional<std::string>& mainBinary) {
    options.isoRockRidge = !parsed.has("--no-rock-ridge");
    options.isoJoliet = !parsed.has("--no-joliet");
    options.isoLevel2 = !parsed.has("--no-level2");
    options.addDummyFile = parsed.has("--dummy");
    options.bootsectorOnly = parsed.has("--bootsector-only");
    if (const auto logo = parsed.value("--mr-logo")) {
        options.insertMrLogo = true;
        options.mrLogo = *logo;
    }
    mainBinary = parsed.value("--main-binary");
}

namespace {

// The options that stand for a choice whose use depends on the job.
struct RuledOption {
    const char* name;
    JobOption option;
};

constexpr RuledOption kRuledOptions[] = {
    {"--label", JobOption::CdLabel},
    {"--layout", JobOption::DiscLayout},
    {"--no-rock-ridge", JobOption::IsoSettings},
    {"--no-joliet", JobOption::IsoSettings},
    {"--no-level2", JobOption::IsoSettings},
    {"--tracks", JobOption::BurnCddaTracks},
    {"--dummy", JobOption::AddDummyFile},
    {"--mr-logo", JobOption::InsertMrLogo},
    {"--bootsector-only", JobOption::BootsectorOnly},
    {"--main-binary", JobOption::MainBinary},
    {"--title", JobOption::DiscHeader},
    {"--region", JobOption::DiscHeader},
    {"--vga", JobOption::DiscHeader},
    {"--no-vga", JobOption::DiscHeader},
    {"--speed", JobOption::BurnSpeed},
    {"--merge", JobOption::MergePreviousSession},
    {"--multi", JobOption::LeaveDiscOpen},
};

}  // namespace

DiscFormat ParseLayout(const ParsedArgs& parsed, bool multisessionAllowed) {
    const std::string layout = parsed.value("--layout").value_or("audio-data");
    if (layout == "audio-data") return DiscFormat::AudioData;
    if (layout == "data-data") return DiscFormat::DataData;
    if (multisessionAllowed && layout == "multisession") return DiscFormat::Multisession;
    throw UsageError(std::string(multisessionAllowed ? "--layout is audio-data, data-data or multisession"
                                                     : "--layout is audio-data or data-data") +
                     ", not " + layout);
}

void RefuseInapplicable(const ParsedArgs& parsed, const JobKind& kind) {
    std::vector<std::string> refused;
    for (const RuledOption& ruled : kRuledOptions)
        if (parsed.has(ruled.name) && !OptionApplies(ruled.option, kind)) refused.emplace_back(ruled.name);
    if (refused.empty()) return;
    std::string names;
    for (std::size_t i = 0; i < refused.size(); ++i)
        names += (i == 0 ? "" : i + 1 == refused.size() ? " and " : ", ") + refused[i];
    throw UsageError(names + (refused.size() == 1 ? " does" : " do") + " not apply to " + JobWords(kind));
}

FolderWait WaitOf(const ParsedArgs& parsed) { return parsed.has("--no-wait") ? FolderWait::Refuse : FolderWait::Wait; }

int RefuseOutputs(const char* command, const std::vector<std::string>& outputs, bool replace) {
    for (const std::string& output : outputs) {
        const fileio::FileKind there = fileio::KindAt(output, false);
        if (const std::string notAFile = fileio::NotAFile(output, there); !notAFile.empty()) {
            std::fprintf(stderr, "wyvernkiln-cli %s: error: %s\n", command, notAFile.c_str());
            return kExitFailed;
        }
        if (!replace && there != fileio::FileKind::Missing) {
            std::fprintf(stderr, "wyvernkiln-cli %s: %s already exists; give --force to replace it\n", command,
                         output.c_str());
            return kExitUsage;
        }
    }
    return kExitSuccess;
}

void AnswerFolderDialogs(BatchInteraction& ui, const SessionOptions& options,
                         const std::optional<std::string>& mainBinary) {
    ui.describeDialog(kMainBinaryCaption, "--main-binary NAME");
    ui.describeDialog(kMrLogoCaption, "--mr-logo FILE");
    if (mainBinary) ui.answerDialog(kMainBinaryCaption, *mainBinary);
    if (options.insertMrLogo) ui.answerDialog(kMrLogoCaption, options.mrLogo);
}

void WarnOfUnusedAnswers(const BatchInteraction& ui, const std::optional<std::string>& mainBinary) {
    if (mainBinary && !ui.dialogShown(kMainBinaryCaption))
        std::fprintf(stderr, "warning: --main-binary %s was not used: the folder names its main binary itself\n",
                     mainBinary->c_str());
}

BatchInteraction::Streams TerminalStreams() {
    BatchInteraction::Streams streams;
    streams.terminal = ::isatty(STDIN_FILENO) != 0;
    return streams;
}

int RunProcessJob(BatchInteraction& ui, const std::string& workParent, SessionOptions& options, FolderWait wait) {
    return RunFolderJob(ui, workParent, [&](JobContext& ctx) { return Process(ctx, options, Confirmation::Skip, wait); });
}

int RunFolderJob(BatchInteraction& ui, const std::string& workParent, const std::function<JobResult(JobContext&)>& job) {
    std::optional<CliJob> cliJob;
    cliJob.emplace(workParent, ui);
    // An image on read-only media (a mounted disc, a share without write rights) is
    // burned with the work folder in the user's cache folder.
    if (!cliJob->ready() && (cliJob->error() == EACCES || cliJob->error() == EROFS || cliJob->error() == EPERM)) {
        std::string cache = WorkFolder();
        while (cache.size() > 1 && cache.back() == '/') cache.pop_back();
        cliJob.reset();
        cliJob.emplace(cache, ui);
    }
    if (!cliJob->ready()) {
        std::fprintf(stderr, "error: cannot make a work folder in %s: %s\n", workParent.c_str(),
                     std::strerror(cliJob->error()));
        return kExitFailed;
    }
    return cliJob->run([&](JobContext& ctx) { return job(ctx) == JobResult::Succeeded ? kExitSuccess : kExitFailed; });
}

}  // namespace wk::cli
