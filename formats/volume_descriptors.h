// ISO 9660 (ECMA-119) volume descriptors: the set that an image holds from its logical
// sector 16 on, one descriptor a 2,048-byte sector, ended by the set terminator. A
// reader that follows the standard walks the set until the terminator, so a copy of
// the set must take it whole, terminator included.
#pragma once

#include "formats/cd_sector.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace formats {

inline constexpr std::uint32_t kDescriptorSetFirstSector = 16;  // after the system area
inline constexpr std::uint8_t kSetTerminatorType = 255;
inline constexpr char kStandardIdentifier[] = "CD001";  // bytes 1 to 5 of every descriptor

enum class DescriptorSetEnd {
    Terminated,      // the terminator was found
    NotADescriptor,  // a sector before it lacks the standard identifier
    CutShort,        // the bytes ran out before it
};

struct DescriptorSet {
    DescriptorSetEnd end;
    std::size_t sectors;  // when Terminated: the descriptors, terminator included
};

// Walks the set in `bytes`, which start at logical sector 16 of the image.
inline DescriptorSet FindDescriptorSet(std::span<const std::uint8_t> bytes) {
    std::size_t sector = 0;
    for (; (sector + 1) * kUserDataSize <= bytes.size(); ++sector) {
        const std::uint8_t* descriptor = bytes.data() + sector * kUserDataSize;
        if (std::memcmp(descriptor + 1, kStandardIdentifier, 5) != 0) return {DescriptorSetEnd::NotADescriptor, 0};
        if (descriptor[0] == kSetTerminatorType) return {DescriptorSetEnd::Terminated, sector + 1};
    }
    return {DescriptorSetEnd::CutShort, 0};
}

}  // namespace formats
