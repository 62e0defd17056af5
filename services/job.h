// What a job runs with and reports through. A job (a pipeline of subsystem 4, or one of
// its steps) gets one JobContext: whom to ask, what runs its tools, where it reports its
// progress and learns of a cancel, where the tools are and where it may write. It never
// creates a widget and never reaches for a global folder.
#pragma once

#include "services/error.h"
#include "services/interaction.h"
#include "services/runner.h"
#include "services/tools.h"

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wk {

// A job's progress as it goes, and its cancel flag. The default does nothing with the
// progress; the tool console and the command line's progress line show it.
class JobEvents {
public:
    virtual ~JobEvents() = default;
    // A new step begins: its text ("Building the ISO image"), its index from 1, and the
    // number of steps the job expects (0 when it cannot tell).
    virtual void step(std::string_view text, int index, int count) {
        (void)text, (void)index, (void)count;
    }
    // The running step's share done, 0 to 100, or nothing when it is unknown.
    virtual void progress(std::optional<double> percent) { (void)percent; }

    // Asks the job to stop at its next chance; safe from any thread and from a signal
    // handler. The job's runner ends a running tool (see JobContext::run).
    void cancel() { cancelled_.store(true); }
    bool cancelled() const { return cancelled_.load(); }

private:
    std::atomic<bool> cancelled_{false};
};

// Thrown when a job sees that it was cancelled; the job's trap turns it into
// "The job was cancelled." after the clean-up.
class JobCancelled : public std::runtime_error {
public:
    JobCancelled() : std::runtime_error("The job was cancelled.") {}
};

// A step's failure as it is shown: "procedure - module", two line breaks, then
// "number - description". A step returns it; its pipeline shows it and then goes on or
// stops where the job's rules say.
struct StepFailure {
    std::string procedure;  // for example "BinChecker"
    std::string module;     // for example "modBinChecker"
    RuntimeError error;

    std::string report() const { return errorReport(procedure, module, error); }
};

// What a step returns: nothing when it went through, else its failure.
using StepOutcome = std::optional<StepFailure>;

// Runs the body of the procedure; a run-time failure it raises (a RuntimeError, a
// system error, memory running out) becomes the procedure's failure. JobCancelled and
// anything else pass through.
StepOutcome Attempt(std::string_view procedure, std::string_view module, const std::function<void()>& body);

// Shows the failure's report in the standard error box; true when there was one.
bool ShowFailure(UserInteraction& ui, const StepOutcome& outcome);

struct JobContext {
    UserInteraction& ui;
    Runner& runner;
    JobEvents& events;
    ToolRegistry tools;
    // Where the job's intermediate and header files go (data.iso, data.cdi, data02.iso,
    // audio.raw, temp/); ends in '/'.
    std::string workFolder;

    std::string workFile(std::string_view name) const { return workFolder + std::string(name); }

    // Runs the tool through the runner; a cancel of the job's events ends the tool. A run
    // that was cancelled (through the events or the runner) marks the events cancelled
    // and throws JobCancelled, so that no step mistakes it for a failure of its own.
    RunResult run(const Command& command, RunOptions options = {}) {
        throwIfCancelled();
        options.cancelRequested = [this, chained = options.cancelRequested] {
            return events.cancelled() || (chained && chained());
        };
        RunResult result = runner.run(command, options);
        if (result.cancelled) {
            events.cancel();
            throw JobCancelled();
        }
        throwIfCancelled();
        return result;
    }
    RunResult run(const Command& command, ConsoleWindow window) {
        RunOptions options;
        options.window = window;
        return run(command, options);
    }

    void throwIfCancelled() const {
        if (events.cancelled()) throw JobCancelled();
    }
};

}  // namespace wk
