// Feeds arbitrary bytes to the format readers: the first byte picks the reader ('n' the
// NRG reader, 'i' the ISO 9660 walk, 'c' the CUE sheet and its layout), the rest is the
// input. Every failure must come out as formats::FormatError.
#include "formats/cue_sheet.h"
#include "formats/iso9660.h"
#include "formats/nrg_reader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

class Memory final : public formats::ByteSource {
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

namespace iso = formats::iso9660;

void Walk(const iso::SectorReader& read, const iso::DirectoryRecord& directory, int depth, int& budget) {
    for (const iso::DirectoryRecord& entry : iso::ReadDirectory(read, directory, 16)) {
        if (--budget < 0) return;
        if (entry.IsDirectory() && entry.name.size() > 1 && depth < 8) {
            try {
                Walk(read, entry, depth + 1, budget);
            } catch (const formats::FormatError&) {
            }
        }
        iso::PlainName(entry.name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t* input = data + 1;
    const std::size_t length = size - 1;
    try {
        switch (data[0]) {
        case 'n': formats::nrg::ReadNrg(Memory(input, length)); break;
        case 'i': {
            const auto read = [&](std::uint32_t lba, std::span<std::uint8_t, iso::kSectorSize> sector) {
                const std::uint64_t at = std::uint64_t{lba} * iso::kSectorSize;
                if (at + iso::kSectorSize > length) return false;
                std::memcpy(sector.data(), input + at, iso::kSectorSize);
                return true;
            };
            std::array<std::uint8_t, iso::kSectorSize> sector;
            if (!read(iso::kSystemAreaSectors, sector)) break;
            const auto volume = iso::ParsePrimaryVolume(sector);
            if (!volume) break;
            int budget = 10000;
            Walk(read, volume->root, 0, budget);
            break;
        }
        case 'c': {
            const auto sheet = formats::cue::ParseCue(std::string_view(reinterpret_cast<const char*>(input), length));
            std::vector<std::uint64_t> bytes, starts;
            for (std::size_t i = 0; i < sheet.files.size(); ++i) {
                bytes.push_back(1000000 * (i + 1) + length);
                starts.push_back(i * 44);
            }
            formats::cue::LayOut(sheet, bytes, starts);
            break;
        }
        default: break;
        }
    } catch (const formats::FormatError&) {
    }
    return 0;
}
