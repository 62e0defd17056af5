#include "cli/cli_job.h"

#include "cli/subcommands.h"
#include "services/paths.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace wk::cli {
namespace {

JobEvents* g_events = nullptr;

extern "C" void CancelOnSignal(int) {
    if (g_events) g_events->cancel();
}

std::string MakeWorkFolder(const std::string& parent, int* error) {
    std::string pattern = (parent.empty() ? std::string(".") : parent) + "/.wyvernkiln-work-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        *error = errno;
        return {};
    }
    return pattern + "/";
}

}  // namespace

std::string ProgramFolder() {
    return AppFolder();
}

void CliJob::StreamWatcher::started(const Command& command, ConsoleWindow) {
    std::fprintf(stderr, "$ %s\n", QuotedForReading(command).c_str());
    std::fflush(stderr);
}

void CliJob::StreamWatcher::output(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

CliJob::CliJob(const std::string& workParent, BatchInteraction& ui)
    : runner_(&watcher_), context_{ui, runner_, events_, ToolRegistry(ProgramFolder()), MakeWorkFolder(workParent, &error_)} {
    g_events = &events_;
    struct sigaction action {};
    action.sa_handler = CancelOnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

CliJob::~CliJob() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    g_events = nullptr;
    if (!context_.workFolder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(context_.workFolder, ec);
    }
}

int CliJob::run(const std::function<int(JobContext&)>& job) {
    try {
        return job(context_);
    } catch (const UnansweredQuestion& question) {
        std::fprintf(stderr, "wyvernkiln-cli: cannot ask: %s\n", question.what());
        return kExitUsage;
    } catch (const JobCancelled& cancelled) {
        std::fprintf(stderr, "error: %s\n", cancelled.what());
        return kExitFailed;
    }
}

}  // namespace wk::cli
