// A small reader of ISO 9660 file systems (ECMA-119): the primary volume descriptor and
// the directory records, enough to walk a tree and find a file. It reads through a
// sector callback, so the same code serves a plain .iso, a track inside a CD image and
// a disc whose directories lie in an earlier session. Every malformed structure throws
// FormatError; nothing here trusts a length or an address it read.
#pragma once

#include "formats/format_error.h"
#include "formats/volume_descriptors.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace formats::iso9660 {

inline constexpr std::uint32_t kSectorSize = std::uint32_t(kUserDataSize);
// The volume descriptors start after the 16-sector system area (IP.BIN on a Dreamcast disc).
inline constexpr std::uint32_t kSystemAreaSectors = kDescriptorSetFirstSector;
inline constexpr std::uint8_t kPrimaryVolumeDescriptor = 1;
inline constexpr std::uint8_t kDirectoryFlag = 0x02;

// Fills `sector` with the 2048 user bytes of the logical sector `lba`; false when the
// sector is not there (outside the image, or in an audio track).
using SectorReader = std::function<bool(std::uint32_t lba, std::span<std::uint8_t, kSectorSize> sector)>;

struct DirectoryRecord {
    std::uint32_t extent = 0;  // logical sector of the data
    std::uint32_t size = 0;    // bytes
    std::uint8_t flags = 0;
    std::string name;          // as recorded, for example "1ST_READ.BIN;1"; "\0" and "\1" are . and ..
    bool IsDirectory() const { return (flags & kDirectoryFlag) != 0; }
};

struct PrimaryVolume {
    std::string volumeId;            // trailing blanks removed
    std::uint32_t volumeSpaceSize = 0;  // sectors
    std::uint32_t pathTableLba = 0;     // type L path table
    DirectoryRecord root;
};

// The primary volume descriptor in a 2048-byte sector, or nothing when the sector is not
// one ("CD001", type 1, version 1). A descriptor with a malformed root record throws.
std::optional<PrimaryVolume> ParsePrimaryVolume(std::span<const std::uint8_t> sector);

// One directory record at the start of `bytes`; its length byte says how far it runs.
// Throws when it runs past `bytes` or is shorter than its fixed part and name.
DirectoryRecord ParseDirectoryRecord(std::span<const std::uint8_t> bytes);

// The records of a directory, the "." and ".." entries included, in recorded order.
// Reads at most `maxSectors` sectors of it (a directory larger than that throws).
std::vector<DirectoryRecord> ReadDirectory(const SectorReader& read, const DirectoryRecord& directory,
                                           std::uint32_t maxSectors = 256);

// A recorded name as a person reads it: without the ";1" version and without the dot
// that ends a name that has no extension ("NOEXT.;1" is "NOEXT").
std::string PlainName(std::string_view recorded);

// The entry whose plain name equals `name` in any letter case, if any ("." and ".."
// never match).
std::optional<DirectoryRecord> FindEntry(const std::vector<DirectoryRecord>& entries, std::string_view name);

}  // namespace formats::iso9660
