// For the tools folder's adapters over Debian's programs: finding the real program and
// handing it the command line in the adapter's place.
#pragma once

#include <string>
#include <vector>

namespace adapter {

// Debian's /usr/bin/NAME, or the first NAME on PATH that is not this adapter. The
// adapter's own folder is skipped, so a tools folder on PATH cannot make it start itself.
// "" when there is none.
std::string FindRealProgram(const std::string& name);

// Replaces this process with `program` and `args` (args[0] included); returns only when
// that fails, after telling why on standard error, with the exit status 127.
int ExecProgram(const std::string& label, const std::string& program, std::vector<std::string> args);

}  // namespace adapter
