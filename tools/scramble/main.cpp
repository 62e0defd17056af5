// scramble INPUT OUTPUT: writes the self-boot scrambled form of a Dreamcast main
// binary. The output appears only when it is complete.
#include "scrambler.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kUsage = "usage: scramble INPUT OUTPUT\n";

int fail(const std::string& what, const std::string& path, int error) {
    std::fprintf(stderr, "scramble: %s %s: %s\n", what.c_str(), path.c_str(), std::strerror(error));
    return 1;
}

bool readWhole(const std::string& path, std::vector<std::uint8_t>& bytes, int& error) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return error = errno, false;
    struct stat info {};
    if (::fstat(fd, &info) != 0) error = errno;
    else if (!S_ISREG(info.st_mode)) error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    if (error != 0) {
        ::close(fd);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            error = got < 0 ? errno : EIO;  // a file that shrank while being read
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return true;
}

// Writes under a temporary name beside the output and renames it into place, so a
// failed run never leaves a truncated binary that a caller would take for the result.
bool writeWhole(const std::string& path, const std::vector<std::uint8_t>& bytes, int& error) {
    const std::string temp = path + ".scramble-" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return error = errno, false;
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) error = errno, ok = false;
        else done += static_cast<std::size_t>(put);
    }
    if (::close(fd) != 0 && ok) error = errno, ok = false;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) error = errno, ok = false;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    std::vector<std::uint8_t> plain;
    int error = 0;
    if (!readWhole(input, plain, error)) return fail("cannot read", input, error);
    std::vector<std::uint8_t> scrambled(plain.size());
    scramble::scrambleImage(plain, scrambled);
    if (!writeWhole(output, scrambled, error)) return fail("cannot write", output, error);
    return 0;
}
