// IP.BIN, the bootstrap file of a self-booting disc: 16 sectors of 2,048 bytes. Its
// first 256 bytes are a header of blank-padded, one-byte-per-character text fields; the
// field at 0x60 names the main binary that the console loads. The bytes from 0x100 on
// are the bootstrap, with the MR logo area inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace wk::ipbin {

inline constexpr std::size_t kFileSize = 32768;
inline constexpr std::size_t kHeaderSize = 256;
inline constexpr std::size_t kBootstrapOffset = 0x100;
// Where the boot ROM starts the bootstrap's code (0x8C008300 once loaded): the licence
// screen code of a genuine IP.BIN, which runs up to the area protection slots.
inline constexpr std::size_t kEntryPoint = 0x300;
inline constexpr std::size_t kMrLogoOffset = 0x3820;
inline constexpr std::size_t kMrLogoSize = 8192;

struct Field {
    std::size_t offset;
    std::size_t width;
};

inline constexpr Field kHardwareId{0x00, 16};
inline constexpr Field kMakerId{0x10, 16};
inline constexpr Field kDeviceInfo{0x20, 16};
inline constexpr Field kAreaSymbols{0x30, 8};
inline constexpr Field kPeripherals{0x38, 8};
inline constexpr Field kProductNumber{0x40, 10};
inline constexpr Field kProductVersion{0x4A, 6};
inline constexpr Field kReleaseDate{0x50, 16};
inline constexpr Field kBootFileName{0x60, 16};
inline constexpr Field kSoftwareMaker{0x70, 16};
inline constexpr Field kTitle{0x80, 128};

// The area protection slots: 8 of 32 bytes from 0x3700, slot k for region k (0 Japan,
// 1 USA, 2 Europe), each 4 bytes of code and then a 28-byte blank-padded text. A
// region boots only with its letter at position k of the area symbols and its exact
// text in its slot.
inline constexpr std::size_t kAreaSlots = 0x3700;
inline constexpr std::size_t kAreaSlotSize = 32;
inline constexpr std::size_t kAreaTextWidth = 28;

struct Region {
    char symbol;
    const char* text;
};
inline constexpr Region kRegions[3] = {
    {'J', "For JAPAN,TAIWAN,PHILIPINES."},
    {'U', "For USA and CANADA."},
    {'E', "For EUROPE."},
};
inline constexpr Field AreaText(std::size_t region) { return Field{kAreaSlots + kAreaSlotSize * region + 4, kAreaTextWidth}; }

// The checksum in front of the device information (its first four characters, in upper-
// case hex): CRC-16 with polynomial 0x1021, initial value 0xFFFF, most significant bit
// first, no final XOR, over the 16 bytes of product number and version at 0x40.
inline constexpr std::uint16_t DeviceInfoCrc(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t byte : bytes) {
        crc = std::uint16_t(crc ^ (byte << 8));
        for (int bit = 0; bit < 8; ++bit) crc = std::uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// The peripheral bits that the field at 0x38 gives as 7 upper-case hex digits.
inline constexpr std::uint32_t kPeripheralWindowsCE = 1u << 0;
inline constexpr std::uint32_t kPeripheralVga = 1u << 4;
inline constexpr std::uint32_t kPeripheralMask = 0x0FFFFFFF;

// The value left-aligned in the field, padded with blanks, cut to the field's width.
void PutField(std::span<std::uint8_t> bytes, Field field, std::string_view value);

// The boot-file field's text as the console reads it: the 16 bytes at 0x60 with blanks
// trimmed at both ends; any other byte (a NUL in particular) stays part of the name.
std::string TrimmedField(std::string_view raw);

// Reads the boot-file field of an IP.BIN (a shorter file yields what it holds there).
// Throws RuntimeError when the file cannot be opened or read.
std::string ReadBootFileName(const std::string& ipBinPath);
// Writes the name blank-padded into the 16 bytes at 0x60; every other byte stays.
void WriteBootFileName(const std::string& ipBinPath, std::string_view name);

// The selfboot folder's IP.BIN: an existing one in any letter case (a folder copied from
// a disc often has ip.bin), else folder + "/IP.BIN".
std::string IpBinPath(const std::string& selfbootFolder);

}  // namespace wk::ipbin
