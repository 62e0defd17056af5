#include "output_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace cditools {
namespace {

// The temporary file being written, for the signal handler; one at a time.
char g_tempPath[4096];

void RemoveTempAndExit(int) {
    if (g_tempPath[0]) unlink(g_tempPath);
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

// Blocks every signal while the handler's path changes, so that it never sees half a name.
struct SignalsBlocked {
    sigset_t old;
    SignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &old);
    }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

}  // namespace

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

void Fail(const std::string& what, const fs::path& path, int error) {
    throw Failure{what + " " + Quoted(path) + ": " + std::strerror(error)};
}

OutputFile::OutputFile(fs::path finalPath) : finalPath_(std::move(finalPath)) {
    std::error_code ec;
    if (fs::is_directory(finalPath_, ec)) Fail("cannot create", finalPath_, EISDIR);
    const fs::path dir = finalPath_.has_parent_path() ? finalPath_.parent_path() : fs::path(".");
    const std::string pattern = (dir / ("." + finalPath_.filename().string().substr(0, 200) + ".XXXXXX")).string();
    if (pattern.size() >= sizeof g_tempPath) Fail("cannot create", finalPath_, ENAMETOOLONG);
    InstallHandlers();
    char name[sizeof g_tempPath];
    std::memcpy(name, pattern.c_str(), pattern.size() + 1);
    int error = 0;
    {
        SignalsBlocked blocked;
        fd_ = mkostemp(name, O_CLOEXEC);
        error = errno;
        if (fd_ >= 0) std::memcpy(g_tempPath, name, sizeof name);
    }
    if (fd_ < 0) Fail("cannot create", finalPath_, error);
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);  // mkostemp makes the file private; outputs are ordinary files
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    SignalsBlocked blocked;
    if (g_tempPath[0]) unlink(g_tempPath);
    g_tempPath[0] = '\0';
}

void OutputFile::Write(const void* data, std::size_t size) { WriteAt(Reserve(size), data, size); }

std::uint64_t OutputFile::Reserve(std::uint64_t size) {
    const std::uint64_t at = length_;
    length_ += size;
    return at;
}

void OutputFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t k = ::pwrite(fd_, p, size, off_t(offset));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) Fail("cannot write", finalPath_, k < 0 ? errno : ENOSPC);
        p += k;
        size -= std::size_t(k);
        offset += std::uint64_t(k);
    }
}

void OutputFile::Commit() {
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) Fail("cannot write", finalPath_, errno);
    SignalsBlocked blocked;
    if (std::rename(g_tempPath, finalPath_.c_str()) != 0) Fail("cannot create", finalPath_, errno);
    g_tempPath[0] = '\0';
}

}  // namespace cditools
