// The names the ISO builder (genisoimage, as the pipelines run it) gives the files and
// folders of the selfboot folder in the ISO 9660 directory, which is what the console's
// boot ROM reads: upper case, only A-Z, 0-9 and _, the last dot before the extension;
// 8 + 3 characters, or 31 in all with the Level 2 setting ("-l").
#pragma once

#include <string>
#include <string_view>

namespace wk::check {

// The recorded name without the ";1" version (a file without extension keeps the dot
// that ends its name: "NOEXT.").
std::string IsoName(std::string_view name, bool isDirectory, bool level2);

// The recorded name as a person compares it with the original: without the closing dot.
std::string IsoPlainName(std::string_view name, bool isDirectory, bool level2);

}  // namespace wk::check
