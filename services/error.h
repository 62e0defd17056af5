// Errors as the program reports them: a number and a description. The standard
// error box shows "Procedure - module", two line breaks, then "number - description".
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wk {

// The program's own run-time errors (the numbers and texts of the one table in error.cpp).
enum ErrorNumber : std::int32_t {
    errOverflow = 6,
    errTypeMismatch = 13,
    errInvalidPropertyValue = 380,
};

class RuntimeError : public std::runtime_error {
public:
    RuntimeError(std::int32_t number, std::string description);
    std::int32_t number() const { return number_; }
    const std::string& description() const { return description_; }

private:
    std::int32_t number_;
    std::string description_;
};

// One of the program's own errors, with its text from the table.
RuntimeError programError(std::int32_t number);
// A failed file operation: the system's error number and text.
RuntimeError systemError(int errnoValue);

// "procedure - module\r\n\r\nnumber - description"
std::string errorReport(std::string_view procedure, std::string_view module, const RuntimeError& error);

}  // namespace wk
