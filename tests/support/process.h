// Runs a program from a test the way Wyvernkiln and a user's shell would not differ on:
// an argument vector, no shell, standard input from /dev/null. What it prints goes to
// files that are read once it has ended, so no pipe can fill up and stall it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace wk::test {

struct ProcessResult {
    int status = -1;  // the exit status, or -1 when the program did not exit normally
    int signal = 0;   // the signal that ended it, else 0
    std::string out, err;
};

struct ProcessOptions {
    std::filesystem::path workingFolder;           // empty: the test's own
    std::map<std::string, std::string> env;         // variables added or replaced
    std::vector<std::string> unsetEnv;              // variables removed
    std::uint64_t fileSizeLimit = 0;                // > 0: writes past it fail, as on a full disk
};

// A program without a slash is looked up in PATH. A program that cannot be started ends
// with status 127 and says why on its standard error.
ProcessResult RunProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// Starts the program with its output going nowhere; its process id.
int StartProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const ProcessOptions& options = {});
// Waits for a started program: its exit status, or -1 when a signal ended it.
int WaitForProcess(int pid);

}  // namespace wk::test
