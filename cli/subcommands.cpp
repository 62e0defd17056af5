#include "cli/subcommands.h"

#include "cli/image.h"

namespace wk::cli {

std::span<const Subcommand> Subcommands() {
    static const Subcommand table[] = {
        {"image", "make a self-booting CDI or NRG image of a selfboot folder", kImageHelp, RunImage},
    };
    return table;
}

}  // namespace wk::cli
