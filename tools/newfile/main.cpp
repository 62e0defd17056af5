// newfile SIZE PATH: makes a file of exactly SIZE zero bytes, the filler that pads a
// selfboot disc. SIZE is a non-negative decimal number; anything else leaves no file.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "fileio/safe_file.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr const char* kUsage = "usage: newfile SIZE PATH\n";

// Digits only: no sign, no blanks, no suffix. A negative size (a folder larger than the
// disc) must be refused rather than read as a huge unsigned number.
bool parseSize(const char* text, off_t& size) {
    if (*text == '\0') return false;
    std::uintmax_t value = 0;
    constexpr auto limit = static_cast<std::uintmax_t>(std::numeric_limits<off_t>::max());
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        const unsigned digit = static_cast<unsigned>(*p - '0');
        if (value > (limit - digit) / 10) return false;
        value = value * 10 + digit;
    }
    size = static_cast<off_t>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool help = argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0);
    if (help || argc != 3) {
        std::fputs(kUsage, help ? stdout : stderr);
        return help ? 0 : 2;
    }
    off_t size = 0;
    if (!parseSize(argv[1], size)) {
        std::fprintf(stderr, "newfile: invalid size '%s': expected a non-negative decimal number of bytes\n",
                     argv[1]);
        return 2;
    }
    const std::string path = argv[2];
    // Built under a temporary name so that a failure (a full disk, say) or a kill leaves
    // neither a short file nor a damaged earlier one at PATH, and no temporary file.
    fileio::SafeFile file(path);
    int error = file.error();
    if (error == 0) {
        // Reserve the blocks where the file system can, so a full disk fails here and not
        // later in the reader; file systems without fallocate get a sparse file of zeros.
        const int reserved = size > 0 ? ::posix_fallocate(file.fd(), 0, size) : 0;
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) error = reserved;
        else if (::ftruncate(file.fd(), size) != 0) error = errno;
        if (error == 0) error = file.commit();
    }
    if (error != 0) {
        std::fprintf(stderr, "newfile: cannot write %s: %s\n", path.c_str(), std::strerror(error));
        return 1;
    }
    return 0;
}
