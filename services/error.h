// Errors as the program reports them: a number and a description. The standard
// error box shows "Procedure - module", two line breaks, then "number - description".
// The number is one of two kinds: the program's own (the table in error.cpp) or the
// system's errno value. The box shows either as it is, so 13 can be "Type mismatch" or
// EACCES; the kind tells them apart.
#pragma once

#include "fileio/regular_file.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wk {

// The program's own run-time errors (the numbers and texts of the one table in error.cpp).
enum ErrorNumber : std::int32_t {
    errOverflow = 6,
    errOutOfMemory = 7,
    errTypeMismatch = 13,
    errFileNotFound = 53,
    errInputPastEndOfFile = 62,
    errPathNotFound = 76,
    errInvalidFileFormat = 321,
    errInvalidPropertyValue = 380,
};

enum class ErrorKind { Program, System };

class RuntimeError : public std::runtime_error {
public:
    RuntimeError(ErrorKind kind, std::int32_t number, std::string description, std::string note = {});
    ErrorKind kind() const { return kind_; }
    std::int32_t number() const { return number_; }
    const std::string& description() const { return description_; }
    // True for the program's own error of that number, never for an errno value.
    bool is(ErrorNumber number) const { return kind_ == ErrorKind::Program && number_ == number; }
    // A sentence that says what the error means where it happened, shown below the
    // number and description; "" for none.
    const std::string& note() const { return note_; }

private:
    ErrorKind kind_;
    std::int32_t number_;
    std::string description_;
    std::string note_;
};

// One of the program's own errors, with its text from the table.
RuntimeError programError(std::int32_t number);
// A failed file operation: the system's error number and text.
RuntimeError systemError(int errnoValue);
// A failed operation on the file at path: the error number, and fileio's text for it
// ("game.cdi is a named pipe, not a file" where the name holds no regular file).
RuntimeError fileError(const std::string& path, int errnoValue);
// A finished output that could not be moved to its name at path: fileError's, but a
// name that was free when the user chose it (Replace::Never) and is taken now (EEXIST)
// has the note that another run is writing it.
RuntimeError deliveryError(const std::string& path, int errnoValue, fileio::Replace replace);

// "procedure - module\r\n\r\nnumber - description", and "\r\n\r\n" and the note when
// the error has one.
std::string errorReport(std::string_view procedure, std::string_view module, const RuntimeError& error);

}  // namespace wk
