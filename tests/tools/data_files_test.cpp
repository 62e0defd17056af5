// The two data files of the tools folder, checked with the SH-4 disassembler as the
// independent reader of the template's code.
#include "tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

using namespace tools_test;

namespace {

bool allZero(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to) {
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                       bytes.begin() + static_cast<std::ptrdiff_t>(to), [](std::uint8_t b) { return b == 0; });
}

std::string text(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t length) {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

// CRC-16/CCITT-FALSE, bit by bit from its parameters.
std::uint16_t ccittFalse(const std::string& data) {
    std::uint32_t crc = 0xFFFF;
    for (unsigned char byte : data)
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = ((crc >> 15) & 1) != (((byte >> bit) & 1) != 0);
            crc = ((crc << 1) & 0xFFFF) ^ (top ? 0x1021 : 0);
        }
    return static_cast<std::uint16_t>(crc);
}

std::string disassemble(std::size_t from, std::size_t to) {
    const RunResult result = run("/usr/bin/sh4-linux-gnu-objdump",
                                 {"-D", "-b", "binary", "-m", "sh4", "-EL", "--start-address=" + std::to_string(from),
                                  "--stop-address=" + std::to_string(to), toolPath("IP.TMPL")});
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
}

}  // namespace

TEST(DataFiles, AudioRawIs300SectorsOfSilence) {
    const auto bytes = readFile(toolPath("audio.raw"));
    EXPECT_EQ(bytes.size(), 705600u);
    EXPECT_TRUE(allZero(bytes, 0, bytes.size()));
}

TEST(DataFiles, IpTemplateHeaderIsWhatTheMakerWrites) {
    const auto ip = readFile(toolPath("IP.TMPL"));
    ASSERT_EQ(ip.size(), 32768u);
    EXPECT_EQ(text(ip, 0x00, 32), "SEGA SEGAKATANA SEGA ENTERPRISES");
    EXPECT_EQ(text(ip, 0x60, 16), "1ST_READ.BIN    ");
    EXPECT_TRUE(std::regex_match(text(ip, 0x50, 16), std::regex("[0-9]{8} {8}")));
    ASSERT_EQ(ccittFalse("123456789"), 0x29B1);
    char crc[5];
    std::snprintf(crc, sizeof crc, "%04X", ccittFalse(text(ip, 0x40, 16)));
    EXPECT_EQ(text(ip, 0x20, 16), std::string(crc) + " CD-ROM1/1  ");
    EXPECT_EQ(std::string(crc), "B6D8");
}

TEST(DataFiles, IpTemplateEntryStubJumpsToTheBootFile) {
    const auto ip = readFile(toolPath("IP.TMPL"));
    ASSERT_EQ(ip.size(), 32768u);
    const std::string code = disassemble(0x300, 0x308);
    EXPECT_NE(code.find("mov.l\t0x308,r0"), std::string::npos) << code;
    EXPECT_NE(code.find("jmp\t@r0"), std::string::npos) << code;
    EXPECT_EQ(text(ip, 0x308, 4), std::string("\x00\x00\x01\xAC", 4));  // 0xAC010000, little-endian
    EXPECT_TRUE(allZero(ip, 0x100, 0x300));  // table of contents
    EXPECT_TRUE(allZero(ip, 0x30C, 0x3700));
}

TEST(DataFiles, IpTemplateAreaSlotsBranchOverExactRegionTexts) {
    const auto ip = readFile(toolPath("IP.TMPL"));
    ASSERT_EQ(ip.size(), 32768u);
    const char* const texts[] = {"For JAPAN,TAIWAN,PHILIPINES.", "For USA and CANADA.         ",
                                 "For EUROPE.                 "};
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const std::size_t slot = 0x3700 + 32 * k;
        EXPECT_EQ(text(ip, slot + 4, 28), texts[k]);
        const std::string code = disassemble(slot, slot + 4);
        char target[32];
        std::snprintf(target, sizeof target, "bra\t0x%zx", slot + 32);
        EXPECT_NE(code.find(target), std::string::npos) << code;
        EXPECT_NE(code.find("nop"), std::string::npos) << code;
    }
    // The other slots, the MR logo area and both bootstrap regions hold nothing.
    EXPECT_TRUE(allZero(ip, 0x3760, 0x8000));
}
