// Writes tools/IP.TMPL, the IP.BIN template that Wyvernkiln ships. It holds no console
// vendor code: at the entry point 0x300 a stub of our own jumps straight to the boot
// file, which is enough for the emulators' high-level BIOSes but not for a real console,
// whose boot ROM wants the vendor's licence-screen code there. A user with a genuine
// IP.BIN replaces this file with it.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kSize = 32768;

// CRC-16, polynomial 0x1021, initial 0xFFFF, MSB first, no final XOR: the device
// information checksum over the product number and version.
std::uint16_t deviceInfoCrc(const std::uint8_t* bytes, std::size_t length) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t k = 0; k < length; ++k) {
        crc ^= static_cast<std::uint16_t>(bytes[k] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

void putText(std::array<std::uint8_t, kSize>& image, std::size_t offset, std::size_t width, const std::string& text) {
    std::memset(image.data() + offset, ' ', width);
    std::memcpy(image.data() + offset, text.data(), std::min(width, text.size()));
}

void putBytes(std::array<std::uint8_t, kSize>& image, std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_iptmpl OUTPUT\n", stderr);
        return 2;
    }
    std::array<std::uint8_t, kSize> image{};

    // The header as Wyvernkiln's IP.BIN maker writes it, with a fixed date so that every
    // build makes the same file. Copies of the template never use these 256 bytes.
    putText(image, 0x00, 16, "SEGA SEGAKATANA");
    putText(image, 0x10, 16, "SEGA ENTERPRISES");
    putText(image, 0x30, 8, "JUE");
    putText(image, 0x38, 8, "E000010");
    putText(image, 0x40, 10, "T0000");
    putText(image, 0x4A, 6, "V1.000");
    putText(image, 0x50, 16, "19990909");
    putText(image, 0x60, 16, "1ST_READ.BIN");
    putText(image, 0x70, 16, "Oxbenharvelle");
    putText(image, 0x80, 128, "Wyvernkiln");
    char crc[5];
    std::snprintf(crc, sizeof crc, "%04X", deviceInfoCrc(image.data() + 0x40, 16));
    putText(image, 0x20, 16, std::string(crc) + " CD-ROM1/1");

    // 0x100-0x2FF, the table of contents, stays zero.
    // Entry point: mov.l of the literal at 0x308 into r0; jmp @r0; nop; nop;
    // .long 0xAC010000, the boot file's load address in the uncached mirror.
    putBytes(image, 0x300, {0x01, 0xD0, 0x2B, 0x40, 0x09, 0x00, 0x09, 0x00, 0x00, 0x00, 0x01, 0xAC});

    // Area protection slots: a bra over the 28 bytes of text to the next slot, its
    // delay-slot nop, then the exact region text.
    const char* const regions[] = {"For JAPAN,TAIWAN,PHILIPINES.", "For USA and CANADA.", "For EUROPE."};
    for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t slot = 0x3700 + 32 * k;
        putBytes(image, slot, {0x0E, 0xA0, 0x09, 0x00});
        putText(image, slot + 4, 28, regions[k]);
    }
    // The MR logo area at 0x3820 and both bootstrap regions stay zero.

    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr || std::fwrite(image.data(), 1, image.size(), file) != image.size() ||
        std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
