// The header of a RIFF WAVE file: its sample format and where the samples lie.
#pragma once

#include "formats/format_error.h"

#include <cstdint>
#include <span>

namespace formats::wave {

struct WaveFormat {
    std::uint16_t formatTag = 0;  // 1 = PCM
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataSize = 0;
    // What a CD audio track holds: 44.1 kHz, 16-bit, two channels, PCM.
    bool IsCdAudio() const { return formatTag == 1 && channels == 2 && sampleRate == 44100 && bitsPerSample == 16; }
};

// Reads the "fmt " and "data" chunks from the file's first bytes (a few kilobytes
// suffice); throws FormatError when they are not a WAVE header.
WaveFormat ParseWaveHeader(std::span<const std::uint8_t> head);

}  // namespace formats::wave
