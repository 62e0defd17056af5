#include "safe_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileio {
namespace {

// The temporary files open at this moment, for the signal handler. A slot is reserved,
// filled, then marked in use, so the handler never reads half a name.
constexpr int kSlots = 16;
constexpr std::size_t kPathMax = 4096;
enum : int { kFree = 0, kFilling = 1, kInUse = 2 };
char g_paths[kSlots][kPathMax];
std::atomic<int> g_state[kSlots];
// SIGPIPE too: a tool whose console goes away (the program that reads its output was
// killed) dies of it at its next progress line.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void RemoveAllAndRaise(int signal) {
    for (int i = 0; i < kSlots; ++i)
        if (g_state[i].load() == kInUse) ::unlink(g_paths[i]);
    // Then end as the signal would have ended the program.
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Installed once, and only for signals nobody else handles: a program with its own
// handler (the command-line program cancels its job on SIGINT) keeps it, and its job
// then ends through the destructors, which remove the files all the same.
void InstallHandlers() {
    static const bool installed = [] {
        for (int signal : kSignals) {
            struct sigaction old {};
            if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
                struct sigaction action {};
                action.sa_handler = RemoveAllAndRaise;
                sigemptyset(&action.sa_mask);
                ::sigaction(signal, &action, nullptr);
            }
        }
        return true;
    }();
    (void)installed;
}

int Claim(const std::string& path) {
    if (path.size() >= kPathMax) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (g_state[i].compare_exchange_strong(expected, kFilling)) {
            std::memcpy(g_paths[i], path.c_str(), path.size() + 1);
            g_state[i].store(kInUse);
            return i;
        }
    }
    return -1;  // more files at once than slots: such a file is still removed on failure
}

void Release(int slot) {
    if (slot >= 0) g_state[slot].store(kFree);
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

SafeFile::SafeFile(std::string target) : target_(std::move(target)) {
    InstallHandlers();
    struct stat existing {};
    mode_t mode = 0;
    if (::stat(target_.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            error_ = EISDIR;
            return;
        }
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // Hidden, short enough for any file system, and unique: mkostemp opens with O_EXCL,
    // so neither a planted link nor another file of the name is ever written through.
    const std::string name = NameOf(target_);
    std::string pattern = FolderOf(target_) + "/." + name.substr(0, 200) + ".XXXXXX";
    if (pattern.size() >= kPathMax) {
        error_ = ENAMETOOLONG;
        return;
    }
    sigset_t all, old;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &old);
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    error_ = fd_ < 0 ? errno : 0;
    if (fd_ >= 0) {
        temporary_ = pattern;
        slot_ = Claim(temporary_);
    }
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    if (fd_ >= 0 && ::fchmod(fd_, mode) != 0) error_ = errno;
}

SafeFile::~SafeFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
    Release(slot_);
}

int SafeFile::write(const void* data, std::size_t size) {
    return writeAt(end_.fetch_add(size), data, size);
}

int SafeFile::writeAt(std::uint64_t offset, const void* data, std::size_t size) {
    if (const int error = error_.load()) return error;
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t put = ::pwrite(fd_, p, size, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            int expected = 0;
            error_.compare_exchange_strong(expected, put < 0 ? errno : ENOSPC);
            return error_.load();
        }
        p += put;
        size -= static_cast<std::size_t>(put);
        offset += static_cast<std::uint64_t>(put);
    }
    for (std::uint64_t end = end_.load(); offset > end && !end_.compare_exchange_weak(end, offset);) {
    }
    return 0;
}

int SafeFile::commit() {
    if (error_ == 0 && fd_ < 0) error_ = EBADF;
    if (fd_ >= 0) {
        if (::close(fd_) != 0 && error_ == 0) error_ = errno;
        fd_ = -1;
    }
    if (error_ == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) error_ = errno;
    if (error_ == 0) {
        committed_ = true;
        Release(slot_);
        slot_ = -1;
    }
    return error_;
}

int WriteWholeFile(const std::string& target, std::initializer_list<std::span<const std::uint8_t>> pieces) {
    SafeFile file(target);
    for (std::span<const std::uint8_t> piece : pieces) file.write(piece);
    return file.commit();
}

}  // namespace fileio
