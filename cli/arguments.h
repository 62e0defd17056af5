// The command line of a subcommand: options ("--name", "--name VALUE", "--name=VALUE"),
// then positional arguments; "--" ends the options. Anything else is a usage error.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace wk::cli {

// A usage error: the program prints it and exits with status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OptionSpec {
    const char* name;   // with its dashes: "--label", "-o"
    bool takesValue;
};

struct ParsedArgs {
    std::set<std::string> flags;
    std::map<std::string, std::string> values;
    std::vector<std::string> positionals;

    bool has(const std::string& name) const { return flags.count(name) != 0 || values.count(name) != 0; }
    std::optional<std::string> value(const std::string& name) const;
};

// Throws UsageError for an unknown option, a missing value or a repeated option.
ParsedArgs ParseArgs(std::span<const std::string> args, std::span<const OptionSpec> specs);

}  // namespace wk::cli
