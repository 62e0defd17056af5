#include "tests/support/process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace wk::test {
namespace {

std::vector<std::string> Environment(const ProcessOptions& options) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto eq = text.find('=');
        if (eq != std::string::npos) merged[text.substr(0, eq)] = text.substr(eq + 1);
    }
    for (const auto& [name, value] : options.env) merged[name] = value;
    for (const std::string& name : options.unsetEnv) merged.erase(name);
    std::vector<std::string> text;
    for (const auto& [name, value] : merged) text.push_back(name + "=" + value);
    return text;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Forks and execs with the output streams on outFd and errFd. Everything the child
// needs is made before the fork: between fork and exec it only calls the system.
int Spawn(const std::filesystem::path& program, const std::vector<std::string>& args, const ProcessOptions& options,
          int outFd, int errFd) {
    std::vector<std::string> argText{program.string()};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv = Pointers(argText);
    std::vector<std::string> envText = Environment(options);
    std::vector<char*> envp = Pointers(envText);
    const std::string folder = options.workingFolder.string();
    const std::string notStarted = "cannot start " + program.string() + ": ";

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid > 0) return pid;
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::dup2(in, STDIN_FILENO);
    ::dup2(outFd, STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
    if (options.fileSizeLimit > 0) {
        std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
        const rlimit limit{rlim_t(options.fileSizeLimit), rlim_t(options.fileSizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execvpe(argv[0], argv.data(), envp.data());
    const char* reason = std::strerror(errno);
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, notStarted.data(), notStarted.size());
    ignored = ::write(STDERR_FILENO, reason, std::strlen(reason));
    ::_exit(127);
}

int CaptureFile(char* name) {
    const int fd = ::mkostemp(name, O_CLOEXEC);  // dup2 gives the child a copy without the flag
    if (fd < 0) throw std::runtime_error("cannot make a capture file");
    return fd;
}

std::string ReadAndRemove(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ::unlink(name);
    return text;
}

int Wait(int pid, int* signal) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    if (signal != nullptr) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProcessResult RunProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
    std::string outName = (std::filesystem::temp_directory_path() / "wk-test-out-XXXXXX").string();
    std::string errName = (std::filesystem::temp_directory_path() / "wk-test-err-XXXXXX").string();
    const int outFd = CaptureFile(outName.data());
    const int errFd = CaptureFile(errName.data());
    int pid = -1;
    try {
        pid = Spawn(program, args, options, outFd, errFd);
    } catch (...) {
        ::close(outFd);
        ::close(errFd);
        ::unlink(outName.c_str());
        ::unlink(errName.c_str());
        throw;
    }
    ::close(outFd);
    ::close(errFd);
    ProcessResult result;
    result.status = Wait(pid, &result.signal);
    result.out = ReadAndRemove(outName.c_str());
    result.err = ReadAndRemove(errName.c_str());
    return result;
}

int StartProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const ProcessOptions& options) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) throw std::runtime_error("cannot open /dev/null");
    const int pid = Spawn(program, args, options, null, null);
    ::close(null);
    return pid;
}

int WaitForProcess(int pid) { return Wait(pid, nullptr); }

}  // namespace wk::test
