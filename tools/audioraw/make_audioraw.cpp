// Writes tools/audio.raw, the stock audio track of an Audio/Data disc: 300 CD-DA
// sectors of digital silence. Burned TAO it ends at sector 302, which puts the data
// session at sector 11702, where selfboot images expect it.
#include <cstdio>
#include <vector>

#include "formats/cd_sector.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_audioraw OUTPUT\n", stderr);
        return 2;
    }
    const std::vector<unsigned char> silence(std::size_t(formats::kShortestTrackSectors) * formats::kRawSectorSize, 0);
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr || std::fwrite(silence.data(), 1, silence.size(), file) != silence.size() ||
        std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
