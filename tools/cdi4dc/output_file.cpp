#include "output_file.h"

#include <csignal>
#include <cstring>

#include <unistd.h>

namespace fs = std::filesystem;

namespace cditools {
namespace {

// Ctrl+C or a closed console window ends the run with status 1, after the temporary
// file has gone.
void RemoveTempAndExit(int) {
    fileio::RemoveTemporaryFiles();
    _exit(1);
}

void InstallHandlers() {
    static const bool installed = [] {
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, RemoveTempAndExit);
        // Past a file size limit a write then fails and is reported like a full disk,
        // instead of the signal ending the run with the temporary file left behind.
        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)installed;
}

// Installs the handlers before the safe file is made, so that fileio keeps to its own.
std::string Prepared(const fs::path& path) {
    InstallHandlers();
    return path.string();
}

}  // namespace

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

void Fail(const std::string& what, const fs::path& path, int error) {
    throw Failure{what + " " + Quoted(path) + ": " + std::strerror(error)};
}

OutputFile::OutputFile(fs::path finalPath) : finalPath_(std::move(finalPath)), file_(Prepared(finalPath_)) {
    if (const int error = file_.error()) Fail("cannot create", finalPath_, error);
}

OutputFile::~OutputFile() = default;

void OutputFile::Write(const void* data, std::size_t size) { WriteAt(Reserve(size), data, size); }

std::uint64_t OutputFile::Reserve(std::uint64_t size) { return length_.fetch_add(size); }

void OutputFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    if (const int error = file_.writeAt(offset, data, size)) Fail("cannot write", finalPath_, error);
}

void OutputFile::Commit() {
    if (const int error = file_.commit()) Fail("cannot create", finalPath_, error);
}

}  // namespace cditools
