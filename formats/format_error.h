// The one failure of the format readers: the input is not what its format allows.
#pragma once

#include <stdexcept>
#include <string>

namespace formats {

class FormatError : public std::runtime_error {
public:
    explicit FormatError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace formats
