#include "scrambler.h"

#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace scramble {
namespace {

constexpr std::size_t kSlice = 32;
constexpr std::size_t kMaxChunk = 2 * 1024 * 1024;

// The 15-bit linear congruential generator, seeded once per file from its size.
struct Generator {
    std::uint32_t state;
    std::uint32_t next() {
        state = (state * 2109 + 9273) & 0x7FFF;
        return (state + 0xC000) & 0xFFFF;
    }
};

// Emits the slices of one chunk in shuffled order. The index formula is not a uniform
// Fisher-Yates and must stay exactly as it is: the boot ROM inverts this very one.
void scrambleChunk(const std::uint8_t* in, std::uint8_t* out, std::size_t chunkSize,
                   Generator& generator, std::uint32_t* order) {
    const std::uint32_t slices = static_cast<std::uint32_t>(chunkSize / kSlice);
    for (std::uint32_t k = 0; k < slices; ++k) order[k] = k;
    for (std::uint32_t i = slices; i-- > 0;) {
        const std::uint32_t j = (generator.next() * i) >> 16;
        std::swap(order[i], order[j]);
        std::memcpy(out, in + std::size_t{order[i]} * kSlice, kSlice);
        out += kSlice;
    }
}

}  // namespace

void scrambleImage(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    if (in.size() != out.size()) throw std::invalid_argument("scramble: output size differs from input");
    Generator generator{static_cast<std::uint32_t>(in.size() & 0xFFFF)};
    std::vector<std::uint32_t> order(kMaxChunk / kSlice);
    std::size_t pos = 0;
    std::size_t left = in.size();
    // As many 2 MiB chunks as fit, then the binary decomposition of the rest down to 32.
    for (std::size_t chunk = kMaxChunk; chunk >= kSlice; chunk /= 2) {
        while (left >= chunk) {
            scrambleChunk(in.data() + pos, out.data() + pos, chunk, generator, order.data());
            pos += chunk;
            left -= chunk;
        }
    }
    if (left > 0) std::memcpy(out.data() + pos, in.data() + pos, left);
}

}  // namespace scramble
