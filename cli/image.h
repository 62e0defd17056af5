// wyvernkiln-cli image: a selfboot folder into a CDI or NRG image, through the window
// program's own image jobs.
#pragma once

#include <span>
#include <string>

namespace wk::cli {

extern const char* const kImageHelp;
int RunImage(std::span<const std::string> args);

}  // namespace wk::cli
