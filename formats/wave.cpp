#include "formats/wave.h"

#include "formats/byte_order.h"

#include <cstring>

namespace formats::wave {

WaveFormat ParseWaveHeader(std::span<const std::uint8_t> head) {
    if (head.size() < 12 || std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(head.data() + 8, "WAVE", 4) != 0)
        throw FormatError("not a RIFF WAVE file");
    WaveFormat format;
    bool haveFormat = false;
    std::size_t at = 12;
    while (at + 8 <= head.size()) {
        const std::uint8_t* chunk = head.data() + at;
        const std::uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || at + 8 + 16 > head.size()) throw FormatError("WAVE format chunk too short");
            format.formatTag = Le16(chunk + 8);
            format.channels = Le16(chunk + 10);
            format.sampleRate = Le32(chunk + 12);
            format.bitsPerSample = Le16(chunk + 22);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) throw FormatError("WAVE data before its format");
            format.dataOffset = at + 8;
            format.dataSize = size;
            return format;
        }
        // Chunks are padded to an even length.
        at += 8 + std::size_t{size} + (size & 1);
    }
    throw FormatError("WAVE file without a data chunk in its first bytes");
}

}  // namespace formats::wave
