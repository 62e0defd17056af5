// What the console does on loading a scrambled main binary, written from the
// description of the boot ROM's algorithm (not from the scrambler): the tests' own
// reader of what the scrambler writes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace wk::test {

// What the console does on loading: reads the stream slice by slice and puts each one
// back at the plaintext position that the shuffle table names.
inline std::vector<std::uint8_t> Descramble(const std::vector<std::uint8_t>& stream) {
    std::vector<std::uint8_t> plain(stream.size());
    std::uint32_t seed = static_cast<std::uint32_t>(stream.size()) & 0xFFFF;
    auto draw = [&seed] {
        seed = (seed * 2109 + 9273) & 0x7FFF;
        return (seed + 0xC000) & 0xFFFF;
    };
    std::vector<std::size_t> chunks;
    std::size_t rest = stream.size();
    for (std::size_t size = 0x200000; size >= 32; size >>= 1)
        for (; rest >= size; rest -= size) chunks.push_back(size);
    std::size_t base = 0;
    for (const std::size_t chunk : chunks) {
        std::vector<std::uint32_t> table(chunk / 32);
        std::iota(table.begin(), table.end(), 0u);
        std::size_t read = base;
        for (std::int64_t i = static_cast<std::int64_t>(table.size()) - 1; i >= 0; --i) {
            const std::uint32_t j = (draw() * static_cast<std::uint32_t>(i)) >> 16;
            std::swap(table[static_cast<std::size_t>(i)], table[j]);
            std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(read), 32,
                        plain.begin() + static_cast<std::ptrdiff_t>(base + table[static_cast<std::size_t>(i)] * 32));
            read += 32;
        }
        base += chunk;
    }
    std::copy(stream.begin() + static_cast<std::ptrdiff_t>(base), stream.end(),
              plain.begin() + static_cast<std::ptrdiff_t>(base));
    return plain;
}

}  // namespace wk::test
