// The self-boot scrambling of a Dreamcast main binary. A console booting from a CD
// (not a GD-ROM) descrambles the boot file as it loads it, so the file on the disc
// must be stored in this shuffled form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace scramble {

// Writes the scrambled form of `in` to `out`, which must be exactly as large.
// The bytes past the last whole 32-byte slice are copied unchanged.
void scrambleImage(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

}  // namespace scramble
