#include "formats/iso9660.h"

#include "formats/byte_order.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace formats::iso9660 {
namespace {

// ECMA-119 9.1: the fixed part of a directory record, before the name.
constexpr std::size_t kRecordFixedPart = 33;
// ECMA-119 8.4: where the fields of the primary volume descriptor lie.
constexpr std::size_t kVolumeIdOffset = 40;
constexpr std::size_t kVolumeIdLength = 32;
constexpr std::size_t kVolumeSpaceOffset = 80;
constexpr std::size_t kPathTableOffset = 140;
constexpr std::size_t kRootRecordOffset = 156;
constexpr std::size_t kRootRecordLength = 34;

std::string TrimRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

}  // namespace

DirectoryRecord ParseDirectoryRecord(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) throw FormatError("directory record missing");
    const std::size_t length = bytes[0];
    if (length < kRecordFixedPart || length > bytes.size()) throw FormatError("directory record of a bad length");
    const std::size_t nameLength = bytes[32];
    if (kRecordFixedPart + nameLength > length) throw FormatError("directory record name past its end");
    DirectoryRecord record;
    record.extent = Le32(&bytes[2]);
    record.size = Le32(&bytes[10]);
    record.flags = bytes[25];
    record.name.assign(reinterpret_cast<const char*>(&bytes[kRecordFixedPart]), nameLength);
    return record;
}

std::optional<PrimaryVolume> ParsePrimaryVolume(std::span<const std::uint8_t> sector) {
    if (sector.size() < kSectorSize) return std::nullopt;
    if (sector[0] != kPrimaryVolumeDescriptor || std::memcmp(&sector[1], kStandardIdentifier, 5) != 0 || sector[6] != 1)
        return std::nullopt;
    PrimaryVolume volume;
    volume.volumeId = TrimRight(std::string(reinterpret_cast<const char*>(&sector[kVolumeIdOffset]), kVolumeIdLength));
    volume.volumeSpaceSize = Le32(&sector[kVolumeSpaceOffset]);
    volume.pathTableLba = Le32(&sector[kPathTableOffset]);
    if (sector[kRootRecordOffset] != kRootRecordLength) throw FormatError("root directory record of a bad length");
    volume.root = ParseDirectoryRecord(sector.subspan(kRootRecordOffset, kRootRecordLength));
    if (!volume.root.IsDirectory()) throw FormatError("root record is not a directory");
    return volume;
}

std::vector<DirectoryRecord> ReadDirectory(const SectorReader& read, const DirectoryRecord& directory,
                                           std::uint32_t maxSectors) {
    const std::uint32_t sectors = (directory.size + kSectorSize - 1) / kSectorSize;
    if (sectors == 0) throw FormatError("empty directory");
    if (sectors > maxSectors) throw FormatError("directory too large");
    if (directory.extent > UINT32_MAX - sectors) throw FormatError("directory past the last sector");
    std::vector<DirectoryRecord> entries;
    std::array<std::uint8_t, kSectorSize> sector;
    std::uint32_t left = directory.size;
    for (std::uint32_t s = 0; s < sectors; ++s) {
        if (!read(directory.extent + s, sector)) throw FormatError("directory sector unreadable");
        const std::size_t used = std::min<std::uint32_t>(left, kSectorSize);
        left -= static_cast<std::uint32_t>(used);
        // Records never cross a sector; a zero length byte ends the sector's records.
        std::size_t at = 0;
        while (at < used && sector[at] != 0) {
            DirectoryRecord record = ParseDirectoryRecord(std::span(sector).subspan(at, used - at));
            at += sector[at];
            entries.push_back(std::move(record));
        }
    }
    return entries;
}

std::string PlainName(std::string_view recorded) {
    std::string name(recorded.substr(0, recorded.find(';')));
    if (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

std::optional<DirectoryRecord> FindEntry(const std::vector<DirectoryRecord>& entries, std::string_view name) {
    for (const DirectoryRecord& entry : entries) {
        if (entry.name == std::string_view("\0", 1) || entry.name == "\1") continue;
        if (SameIgnoringCase(PlainName(entry.name), name)) return entry;
    }
    return std::nullopt;
}

}  // namespace formats::iso9660
