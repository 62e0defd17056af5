#include "services/error.h"

#include "fileio/regular_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace wk {

namespace {

struct ErrorText {
    std::int32_t number;
    const char* description;
};

// The program's own error numbers and texts, as its error boxes have always shown them.
constexpr ErrorText kErrorTable[] = {
    {5, "Invalid procedure call or argument"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {11, "Division by zero"},
    {13, "Type mismatch"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {70, "Permission denied"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {321, "Invalid file format"},
    {380, "Invalid property value"},
};

}  // namespace

RuntimeError::RuntimeError(ErrorKind kind, std::int32_t number, std::string description, std::string note)
    : std::runtime_error(std::to_string(number) + " - " + description),
      kind_(kind),
      number_(number),
      description_(std::move(description)),
      note_(std::move(note)) {}

RuntimeError programError(std::int32_t number) {
    for (const ErrorText& entry : kErrorTable)
        if (entry.number == number) return RuntimeError(ErrorKind::Program, number, entry.description);
    return RuntimeError(ErrorKind::Program, number, "Application-defined or object-defined error");
}

RuntimeError systemError(int errnoValue) {
    return RuntimeError(ErrorKind::System, errnoValue, std::strerror(errnoValue));
}

RuntimeError fileError(const std::string& path, int errnoValue) {
    return RuntimeError(ErrorKind::System, errnoValue, fileio::ErrorText(path, errnoValue));
}

RuntimeError deliveryError(const std::string& path, int errnoValue, fileio::Replace replace) {
    if (errnoValue != EEXIST || replace != fileio::Replace::Never) return fileError(path, errnoValue);
    return RuntimeError(ErrorKind::System, errnoValue, std::strerror(errnoValue),
                        "Another run is writing " + std::filesystem::path(path).filename().string() +
                            " right now, or has just written it: it was left as it is, and this run's image was not kept.");
}

std::string errorReport(std::string_view procedure, std::string_view module, const RuntimeError& error) {
    std::string text;
    text.append(procedure).append(" - ").append(module).append("\r\n\r\n");
    text.append(std::to_string(error.number())).append(" - ").append(error.description());
    if (!error.note().empty()) text.append("\r\n\r\n").append(error.note());
    return text;
}

}  // namespace wk
