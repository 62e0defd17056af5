// The disc check's reader of Nero images on any file: it refuses with FormatError, or
// every track it gives lies inside the file, in disc order, in sessions from 1.
#include "formats/nrg_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class Memory : public formats::ByteSource {
public:
    Memory(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    bool ReadAt(std::uint64_t offset, void* destination, std::size_t length) const override {
        if (offset > size_ || length > size_ - offset) return false;
        std::memcpy(destination, data_ + offset, length);
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Memory file(data, size);
    try {
        const formats::nrg::NrgImage image = formats::nrg::ReadNrg(file);
        int session = 1, number = 0;
        for (const formats::TrackExtent& t : image.tracks) {
            if (t.session < session || t.session > image.sessions || t.number <= number) std::abort();
            session = t.session;
            number = t.number;
            if (t.length < 0 || t.pregap < 0 || t.sectorSize == 0) std::abort();
            const unsigned __int128 end = t.dataOffset + (unsigned __int128)(std::uint64_t(t.length)) * t.sectorSize;
            if (end > size) std::abort();
        }
    } catch (const formats::FormatError&) {
    }
    return 0;
}
