// Seeds of the IP.BIN target: a whole IP.BIN with its header, and short and odd ones.
#include "tests/fuzz/seeds.h"

#include <cstring>

namespace {

std::vector<std::uint8_t> Header(const char* bootFile, std::size_t size) {
    std::vector<std::uint8_t> ip(size, ' ');
    const char* fields[][2] = {{"\x00", "SEGA SEGAKATANA "}, {"\x10", "SEGA ENTERPRISES"}, {"\x20", "0000 CD-ROM1/1  "},
                               {"\x30", "JUE     "},         {"\x38", "E000F10 "},         {"\x40", "T0000     "},
                               {"\x4A", "V1.000"},           {"\x50", "20001231        "}, {"\x70", "HOMEBREW        "}};
    for (auto& f : fields) {
        const std::size_t at = std::uint8_t(f[0][0]);
        if (at + std::strlen(f[1]) <= size) std::memcpy(ip.data() + at, f[1], std::strlen(f[1]));
    }
    const std::size_t n = std::strlen(bootFile);
    if (0x60 + n <= size) std::memcpy(ip.data() + 0x60, bootFile, n);
    for (std::size_t i = 0x100; i < size; ++i) ip[i] = std::uint8_t(i * 7);
    return ip;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder;
    if (!fuzzseeds::Folder(argc, argv, folder)) return 2;
    fuzzseeds::Write(folder, "ip.bin", Header("1ST_READ.BIN", 32768));
    fuzzseeds::Write(folder, "header-only", Header("  GAME.BIN", 256));
    std::vector<std::uint8_t> nul = Header("MAIN", 256);
    nul[0x64] = 0;
    fuzzseeds::Write(folder, "nul-in-name", nul);
    fuzzseeds::Write(folder, "short", Header("X", 0x68));
    return 0;
}
