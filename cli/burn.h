// wyvernkiln-cli burn: the window program's burn jobs for a selfboot folder or an image.
#pragma once

#include <span>
#include <string>

namespace wk::cli {

extern const char* const kBurnHelp;
int RunBurn(std::span<const std::string> args);

}  // namespace wk::cli
