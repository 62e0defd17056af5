/*
 * Splits a subcommand's arguments into flags, values and positionals according to the option specs
 * it is given. ParseArgs makes one pass and throws at the first error, so a caller never gets a
 * half-filled result.
 */
#include "cli/arguments.h"

namespace wk::cli {

std::optional<std::string> ParsedArgs::value(const std::string& name) const {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    // An empty value (`--label=`) comes back as an empty string, unlike an option that was not
    // given.
    return found->second;
}

ParsedArgs ParseArgs(std::span<const std::string> args, std::span<const OptionSpec> specs) {
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument are positionals too. Options may still follow a
        // positional.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.positionals.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const auto equals = arg.find('=');
        // Cuts at the first '=', so `--label=a=b` gives the value "a=b"; without one, the whole
        // argument is the name.
        const std::string name = arg.substr(0, equals);
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& s : specs)
            if (name == s.name) spec = &s;
        if (!spec) throw UsageError("unknown option " + name);
        if (parsed.has(name)) throw UsageError("option " + name + " given twice");
        if (!spec->takesValue) {
            if (equals != std::string::npos) throw UsageError("option " + name + " takes no value");
            parsed.flags.insert(name);
        } else if (equals != std::string::npos) {
            parsed.values[name] = arg.substr(equals + 1);
        } else {
            if (i + 1 >= args.size()) throw UsageError("option " + name + " needs a value");
            // The next argument is taken as it is, even when it starts with a dash.
            parsed.values[name] = args[++i];
        }
    }
    return parsed;
}

}  // namespace wk::cli
