// wyvernkiln-cli logo: a picture into an MR logo for the licence screen.
#pragma once

#include <span>
#include <string>

namespace wk::cli {

extern const char* const kLogoHelp;
int RunLogo(std::span<const std::string> args);

}  // namespace wk::cli
