// The tests' own reading of an ISO 9660 volume descriptor set (ECMA-119, 8.1), to check
// what the program copies without using the program's code.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace wk::test {

// The type bytes of the 2,048-byte sectors from 16 on, up to and including the set
// terminator (type 255); the walk stops early at a sector without the identifier CD001.
inline std::vector<int> DescriptorTypes(std::span<const std::uint8_t> image) {
    std::vector<int> types;
    for (std::size_t at = 16 * 2048; at + 2048 <= image.size(); at += 2048) {
        if (std::memcmp(image.data() + at + 1, "CD001", 5) != 0) break;
        types.push_back(image[at]);
        if (image[at] == 255) break;
    }
    return types;
}

}  // namespace wk::test
