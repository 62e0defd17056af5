#include "cli/header_options.h"

#include "selfboot/disc_header.h"
#include "selfboot/ip_bin.h"

namespace wk::cli {

namespace {

constexpr OptionSpec kHeaderOptions[] = {{"--title", true}, {"--region", true}, {"--vga", false}, {"--no-vga", false}};

}  // namespace

std::vector<OptionSpec> WithHeaderOptions(std::span<const OptionSpec> own) {
    std::vector<OptionSpec> all(own.begin(), own.end());
    all.insert(all.end(), std::begin(kHeaderOptions), std::end(kHeaderOptions));
    return all;
}

void ApplyHeaderOptions(const ParsedArgs& parsed, DiscHeader& header) {
    if (const auto title = parsed.value("--title")) header.title = *title;
    if (const auto regions = parsed.value("--region"); regions && !ParseRegionList(*regions, header))
        throw UsageError("--region takes J, U and E separated by commas, as in J,U,E; not " + *regions);
    if (parsed.has("--vga") && parsed.has("--no-vga")) throw UsageError("give --vga or --no-vga, not both");
    if (parsed.has("--vga")) header.peripherals |= ipbin::kPeripheralVga;
    if (parsed.has("--no-vga")) header.peripherals &= ~ipbin::kPeripheralVga;
    if (const std::string problem = CheckDiscHeader(header); !problem.empty()) throw UsageError(problem);
}

}  // namespace wk::cli
