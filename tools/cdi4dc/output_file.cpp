#include "output_file.h"

#include <cerrno>
#include <csignal>
#include <algorithm>
#include <cstring>
#include <vector>

#include <climits>
#include <sys/uio.h>

namespace fs = std::filesystem;

namespace cditools {

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

void Fail(const std::string& what, const fs::path& path, int error) {
    throw Failure{what + " " + Quoted(path) + ": " + std::strerror(error)};
}

OutputFile::OutputFile(fs::path finalPath) : finalPath_(std::move(finalPath)), file_(finalPath_.string()) {
    // Past a file size limit a write then fails and is reported like a full disk,
    // instead of the signal ending the run with the temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    if (file_.error() != 0) Fail("cannot create", finalPath_, file_.error());
}

void OutputFile::Write(const void* data, std::size_t size) { WriteAt(Reserve(size), data, size); }

std::uint64_t OutputFile::Reserve(std::uint64_t size) {
    const std::uint64_t at = length_;
    length_ += size;
    return at;
}

void OutputFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    if (const int error = file_.writeAt(offset, data, size); error != 0) Fail("cannot write", finalPath_, error);
}

void OutputFile::WriteGatheredAt(std::uint64_t offset, std::span<const cdi4dc::ByteRange> pieces) {
    std::vector<iovec> parts;
    parts.reserve(pieces.size());
    for (const cdi4dc::ByteRange& piece : pieces)
        if (piece.size > 0) parts.push_back({const_cast<void*>(piece.data), piece.size});
    std::size_t next = 0;
    while (next < parts.size()) {
        const int count = int(std::min<std::size_t>(parts.size() - next, IOV_MAX));
        const ssize_t put = ::pwritev(file_.fd(), parts.data() + next, count, off_t(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) Fail("cannot write", finalPath_, put < 0 ? errno : ENOSPC);
        offset += std::uint64_t(put);
        // Past the pieces written whole; a piece written in part is cut to what is left.
        for (std::size_t left = std::size_t(put); left > 0;) {
            if (left >= parts[next].iov_len) {
                left -= parts[next++].iov_len;
            } else {
                parts[next].iov_base = static_cast<std::uint8_t*>(parts[next].iov_base) + left;
                parts[next].iov_len -= left;
                left = 0;
            }
        }
    }
}

void OutputFile::Commit() {
    if (const int error = file_.commit(); error != 0) Fail(error == EISDIR ? "cannot create" : "cannot write", finalPath_, error);
}

}  // namespace cditools
