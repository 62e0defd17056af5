// Starting outside tools. A command is a program and its arguments, handed to the
// system as they are (no shell), so every value stays exactly one argument.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wk {

struct Command {
    std::string program;  // full path, for example AppFolder() + "tools/cdrecord"
    std::vector<std::string> args;
};

// showWindow: 0 runs the tool with nothing shown; 1 shows its output live while waiting.
enum ShowWindow : int { swHide = 0, swShowNormal = 1 };

// Starts the tool and waits for it without a time limit; returns at once when it
// cannot be started. The exit status is not read.
void RunAndWait(const Command& command, int showWindow);
// Starts the tool and returns all it wrote to standard output and standard error, in
// the order the one pipe received it; "" when it cannot be started.
std::string RunAndCapture(const Command& command, int showWindow);

// Whoever shows tools to the user (the window program's console window). The runner
// calls it on the waiting thread; idle() comes often, so the window can repaint.
class ToolWatcher {
public:
    virtual ~ToolWatcher() = default;
    virtual void started(const Command& command, int showWindow) = 0;
    virtual void output(std::string_view bytes) = 0;
    virtual void idle() = 0;
    virtual void finished() = 0;
};
void SetToolWatcher(ToolWatcher* watcher);

// The command as a shell would read it, for showing to a person.
std::string QuotedForReading(const Command& command);

}  // namespace wk
