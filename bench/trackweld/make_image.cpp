// Writes a Dreamcast-style two-session CDI image of about the given size in MiB:
// session 1 an audio track of 302 sectors, session 2 a Mode 2 data track of 2336-byte
// units at 11702. The track data is streamed, so the generator needs little memory.
#include "cdi_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fx = trackweld::fixture;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_image <output.cdi> <MiB>\n");
        return 2;
    }
    const std::uint64_t target = std::strtoull(argv[2], nullptr, 10) << 20;
    const fx::Track audio = fx::DreamcastAudio();
    const auto dataSectors = static_cast<std::int32_t>((target - 452 * 2352) / 2336);
    const fx::Track data = fx::MakeTrack(2, 1, 150, dataSectors - 150, 11702);
    const fx::Image image{0x80000006, {{{audio}}, {{data}}}};

    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<std::uint8_t> sector(2352);
    std::uint64_t written = 0;
    auto put = [&](std::size_t size, std::int32_t count) {
        for (std::int32_t s = 0; s < count; ++s) {
            for (std::size_t i = 0; i < size; ++i) sector[i] = fx::PatternByte(written + i);
            if (std::fwrite(sector.data(), 1, size, out) != size) std::exit(1);
            written += size;
        }
    };
    put(2352, audio.totalLength);
    put(2336, data.totalLength);
    const auto descriptor = fx::Descriptor(image, written);
    if (std::fwrite(descriptor.data(), 1, descriptor.size(), out) != descriptor.size() || std::fclose(out) != 0) return 1;
    return 0;
}
