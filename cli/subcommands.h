// The subcommands of wyvernkiln-cli. Each lives in a source file of its own and is one
// row of the table in subcommands.cpp: its name, a line for the overview, its help text
// and the function that runs it with the arguments after its name.
#pragma once

#include <span>
#include <string>

namespace wk::cli {

// Exit statuses of every subcommand.
enum ExitStatus : int {
    kExitSuccess = 0,
    kExitFailed = 1,      // the job failed; its message was printed
    kExitUsage = 2,       // a usage error or a question that could not be answered
};

struct Subcommand {
    const char* name;
    const char* summary;
    const char* help;
    int (*run)(std::span<const std::string> args);
};

std::span<const Subcommand> Subcommands();

}  // namespace wk::cli
