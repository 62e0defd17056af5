#include "services/runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <vector>

extern char** environ;

namespace wk {

namespace {

// How often the watcher hears from a waiting runner, so the window keeps repainting.
constexpr int kIdleMilliseconds = 40;

ToolWatcher* g_watcher = nullptr;

// Children that closed their output but had not ended when a capture returned; they
// are collected on later runs so none is left a zombie.
std::vector<pid_t>& unreaped() {
    static std::vector<pid_t> pids;
    return pids;
}

void reapFinished() {
    auto& pids = unreaped();
    std::erase_if(pids, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

struct Started {
    pid_t pid = -1;
    int output = -1;  // read end of the one pipe for standard output and standard error
};

// Starts the program with standard input from /dev/null and standard output and
// standard error into one pipe. The pipe's ends are close-on-exec, so only the child's
// descriptors 1 and 2 hold its write end.
Started start(const Command& command) {
    Started started;
    if (command.program.empty()) return started;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return started;

    FileActions actions;
    posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(actions.get(), pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(actions.get(), pipeEnds[1], 2);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(command.program.c_str()));
    for (const std::string& arg : command.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, command.program.c_str(), actions.get(), nullptr, argv.data(), environ);
    ::close(pipeEnds[1]);
    if (failed != 0) {
        ::close(pipeEnds[0]);
        return started;
    }
    started.pid = pid;
    started.output = pipeEnds[0];
    return started;
}

// Reads what the pipe holds now; false at its end.
bool readAvailable(int fd, std::string* into) {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    if (into) into->append(buffer, static_cast<std::size_t>(n));
    if (g_watcher) {
        g_watcher->output(std::string_view(buffer, static_cast<std::size_t>(n)));
        g_watcher->idle();
    }
    return true;
}

enum class Until { ProcessEnds, OutputEnds };

// Waits without a time limit, calling the watcher between reads.
std::string run(const Command& command, int showWindow, Until until, bool keep) {
    reapFinished();
    std::string captured;
    const Started child = start(command);
    if (child.pid < 0) return captured;
    if (g_watcher) g_watcher->started(command, showWindow);

    bool outputOpen = true;
    bool ended = false;
    std::string* into = keep ? &captured : nullptr;
    while (until == Until::ProcessEnds ? !ended : outputOpen) {
        if (outputOpen) {
            pollfd pfd{child.output, POLLIN, 0};
            const int ready = ::poll(&pfd, 1, kIdleMilliseconds);
            if (ready > 0) outputOpen = readAvailable(child.output, into);
        } else {
            ::usleep(kIdleMilliseconds * 1000);
        }
        if (!ended) {
            const pid_t done = ::waitpid(child.pid, nullptr, WNOHANG);
            ended = done == child.pid || (done < 0 && errno != EINTR);
        }
        if (g_watcher) g_watcher->idle();
    }
    // The tool has ended: take what it left in the pipe, but do not wait for a
    // grandchild that still holds the write end.
    if (outputOpen) {
        pollfd pfd{child.output, POLLIN, 0};
        while (::poll(&pfd, 1, 0) > 0 && readAvailable(child.output, into)) {
        }
    }
    ::close(child.output);
    if (!ended && ::waitpid(child.pid, nullptr, WNOHANG) == 0) unreaped().push_back(child.pid);
    if (g_watcher) g_watcher->finished();
    return captured;
}

bool plainWord(const std::string& arg) {
    if (arg.empty()) return false;
    for (unsigned char c : arg)
        if (!(std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '+' || c == ',' || c == ':' || c == '=' || c == '@' || c == '%'))
            return false;
    return true;
}

std::string quoted(const std::string& arg) {
    if (plainWord(arg)) return arg;
    std::string out = "'";
    for (char c : arg) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

}  // namespace

void RunAndWait(const Command& command, int showWindow) {
    run(command, showWindow, Until::ProcessEnds, false);
}

std::string RunAndCapture(const Command& command, int showWindow) {
    return run(command, showWindow, Until::OutputEnds, true);
}

void SetToolWatcher(ToolWatcher* watcher) {
    g_watcher = watcher;
}

std::string QuotedForReading(const Command& command) {
    std::string text = quoted(command.program);
    for (const std::string& arg : command.args) text += " " + quoted(arg);
    return text;
}

}  // namespace wk
