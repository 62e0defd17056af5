// wyvernkiln-cli check: the disc check of a selfboot folder or an image, as text or JSON.
#pragma once

#include <span>
#include <string>

namespace wk::cli {

extern const char* const kCheckHelp;
int RunCheck(std::span<const std::string> args);

}  // namespace wk::cli
