// Where a CDI image is written: the writer's one interface to files, so that a program
// can put the image wherever it keeps its output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace cdi4dc {

struct ByteRange {
    const void* data;
    std::size_t size;
};

// The calls may come from several threads at once, for ranges that never overlap; they
// throw to fail the image.
class ImageSink {
public:
    virtual ~ImageSink() = default;
    virtual void WriteAt(std::uint64_t offset, const void* data, std::size_t size) = 0;
    // The pieces one after the other from `offset` on. A sink that can hand them to the
    // system in one call (pwritev) spares the copy this default makes.
    virtual void WriteGatheredAt(std::uint64_t offset, std::span<const ByteRange> pieces) {
        std::vector<std::uint8_t> joined;
        for (const ByteRange& piece : pieces) {
            const auto* p = static_cast<const std::uint8_t*>(piece.data);
            joined.insert(joined.end(), p, p + piece.size);
        }
        WriteAt(offset, joined.data(), joined.size());
    }
};

}  // namespace cdi4dc
