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
volatile std::sig_atomic_t g_signal = 0;

extern "C" void CancelOnSignal(int signal) {
    g_signal = signal;
    if (g_events) g_events->cancel();
}

std::string MakeWorkFolder(fileio::WorkFolder& work, const std::string& parent, int* error) {
    *error = work.create(parent, ".wyvernkiln-work-");
    return work.path();
}

}  // namespace

std::string ProgramFolder() {
    return AppFolder();
}

CliJob::CliJob(const std::string& workParent, BatchInteraction& ui)
    : events_(stderr, ::isatty(STDERR_FILENO) != 0),
      runner_(&events_),
      context_{ui, runner_, events_, ToolRegistry(ProgramFolder()), MakeWorkFolder(work_, workParent, &error_)},
      ui_(ui) {
    ui_.setBeforeWriting([this] { events_.endLine(); });
    g_events = &events_;
    g_signal = 0;
    struct sigaction action {};
    action.sa_handler = CancelOnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

CliJob::~CliJob() {
    ui_.setBeforeWriting({});
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    g_events = nullptr;
}

int CliJob::run(const std::function<int(JobContext&)>& job) {
    int status = kExitFailed;
    try {
        status = job(context_);
    } catch (const MissingAnswer& missing) {
        events_.endLine();
        std::fprintf(stderr, "error: %s\n", missing.what());
        return kExitUsage;
    } catch (const UnansweredQuestion& question) {
        events_.endLine();
        std::fprintf(stderr, "wyvernkiln-cli: cannot ask: %s\n", question.what());
        return kExitUsage;
    } catch (const JobCancelled& cancelled) {
        events_.endLine();
        std::fprintf(stderr, "error: %s\n", cancelled.what());
    }
    // A job that Ctrl+C cancelled ends, after its own clean-up, with the status a shell
    // gives a program that SIGINT ended.
    if (g_signal == SIGINT && events_.cancelled()) return 128 + SIGINT;
    return status;
}

}  // namespace wk::cli
