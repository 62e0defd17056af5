// Starting outside tools. A command is a program and its arguments, handed to the
// system as they are (no shell), so every value stays exactly one argument. A run
// tells what happened: whether the tool started, its exit status or the signal that
// ended it, and, when asked, everything it printed.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wk {

struct Command {
    std::string program;  // full path, for example the tools folder + "cdrecord"
    std::vector<std::string> args;
    bool operator==(const Command&) const = default;
};

// Whether the user sees the tool's live output while the job waits for it.
enum class ConsoleWindow { Hidden = 0, Shown = 1 };

// When a run returns: when the tool has ended (its children may still write), or when
// its output has ended (every writer, the tool's children too, has closed it).
enum class WaitFor { ToolEnds, OutputEnds };

struct RunOptions {
    ConsoleWindow window = ConsoleWindow::Shown;
    WaitFor waitFor = WaitFor::ToolEnds;
    bool capture = false;  // keep the output in RunResult::output
    // Each line of output as it arrives, without its line end. A carriage return ends a
    // line too, as the tools' progress lines use it ("12.5% done\r").
    std::function<void(std::string_view line)> onLine;
    // The output as it arrives, in pieces of any size (a progress line that backspaces
    // rewrite comes through before any line end).
    std::function<void(std::string_view bytes)> onOutput;
    // Polled while the tool runs; true asks the runner to cancel, as cancel() does.
    std::function<bool()> cancelRequested;
};

// A run whose output is kept in RunResult::output, its console window shown or not.
inline RunOptions Captured(ConsoleWindow window) {
    RunOptions options;
    options.window = window;
    options.capture = true;
    return options;
}

struct RunResult {
    bool started = false;
    std::optional<int> exitStatus;  // the tool exited with this status
    std::optional<int> signal;      // a signal ended it
    bool cancelled = false;         // the run was cancelled (the tool was then ended)
    std::string output;             // standard output and standard error, when captured

    // The tool started, exited by itself and reported success.
    bool succeeded() const { return started && !cancelled && exitStatus == 0; }
};

// Something that runs tools: the process runner, or a test's recording runner.
class Runner {
public:
    virtual ~Runner() = default;
    virtual RunResult run(const Command& command, const RunOptions& options) = 0;
    // Ends the tool that runs now, if any: SIGTERM, then SIGKILL when it has not ended
    // a few seconds later. Safe from any thread, from a line callback and from a signal
    // handler; the run then returns with cancelled set.
    virtual void cancel() = 0;
};

// Whoever shows tools to the user (the window program's console window). The runner
// calls it on the waiting thread; idle() comes often, so the window can repaint.
class ToolWatcher {
public:
    virtual ~ToolWatcher() = default;
    virtual void started(const Command& command, ConsoleWindow window) = 0;
    virtual void output(std::string_view bytes) = 0;
    virtual void idle() = 0;
    virtual void finished() = 0;
};

// Runs tools as child processes with posix_spawn: standard input from /dev/null,
// standard output and standard error joined into one pipe, waiting without a time
// limit. One run at a time.
class ProcessRunner : public Runner {
public:
    explicit ProcessRunner(ToolWatcher* watcher = nullptr) : watcher_(watcher) {}
    RunResult run(const Command& command, const RunOptions& options) override;
    void cancel() override { cancel_.store(true); }
    // How long a cancelled tool has after SIGTERM before SIGKILL.
    void setKillDelay(int milliseconds) { killDelayMs_ = milliseconds; }

private:
    ToolWatcher* watcher_;
    std::atomic<bool> cancel_{false};
    int killDelayMs_ = 3000;
};

// The command as a shell would read it, for showing to a person.
std::string QuotedForReading(const Command& command);

}  // namespace wk
