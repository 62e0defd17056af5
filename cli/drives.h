// wyvernkiln-cli drives: the drives the recorder's bus scan finds, as a list.
#pragma once

#include <span>
#include <string>

namespace wk::cli {

extern const char* const kDrivesHelp;
int RunDrives(std::span<const std::string> args);

}  // namespace wk::cli
