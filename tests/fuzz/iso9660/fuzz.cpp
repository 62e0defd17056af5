// The disc check's ISO 9660 reader on any image: the primary volume descriptor at sector
// 16, then the tree walked from the root (four levels, a bounded number of directories).
// Every refusal is a FormatError; a name found is the name looked for.
#include "formats/iso9660.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace iso = formats::iso9660;

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void Walk(const iso::SectorReader& read, const iso::DirectoryRecord& directory, int depth, int& directories) {
    if (depth > 4 || ++directories > 64) return;
    const std::vector<iso::DirectoryRecord> entries = iso::ReadDirectory(read, directory, 16);
    if (const auto found = iso::FindEntry(entries, "1st_read.bin"))
        if (!SameIgnoringCase(iso::PlainName(found->name), "1ST_READ.BIN")) std::abort();
    for (const iso::DirectoryRecord& entry : entries) {
        if (iso::PlainName(entry.name).find(';') != std::string::npos) std::abort();
        if (entry.IsDirectory() && entry.name.size() > 1) Walk(read, entry, depth + 1, directories);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const iso::SectorReader read = [data, size](std::uint32_t lba, std::span<std::uint8_t, iso::kSectorSize> sector) {
        const std::uint64_t at = std::uint64_t(lba) * iso::kSectorSize;
        if (at + iso::kSectorSize > size) return false;
        std::memcpy(sector.data(), data + at, iso::kSectorSize);
        return true;
    };
    try {
        std::uint8_t pvd[iso::kSectorSize];
        if (!read(iso::kSystemAreaSectors, std::span<std::uint8_t, iso::kSectorSize>(pvd))) return 0;
        const std::optional<iso::PrimaryVolume> volume = iso::ParsePrimaryVolume(pvd);
        if (!volume) return 0;
        int directories = 0;
        Walk(read, volume->root, 0, directories);
    } catch (const formats::FormatError&) {
    }
    return 0;
}
