#include "fixture.h"

#include <cstring>
#include <random>
#include <stdexcept>

namespace checktest {

using cditest::ReadFile;
using cditest::RunProgram;
using cditest::RunResult;
using cditest::Tool;
using cditest::WriteFile;

namespace {

void Put(std::vector<std::uint8_t>& bytes, std::size_t offset, const std::string& text) {
    std::memcpy(bytes.data() + offset, text.data(), text.size());
}

void Expect(const RunResult& r, const std::string& what) {
    if (r.status != 0) throw std::runtime_error(what + " failed: " + r.err + r.out);
}

}  // namespace

std::vector<std::uint8_t> IpBin(const std::string& bootName, const std::string& areas, const std::string& peripherals) {
    std::vector<std::uint8_t> ip = ReadFile(fs::path(WK_TEST_APP_DIR) / "tools" / "IP.TMPL");
    std::string boot = bootName;
    boot.resize(16, ' ');
    Put(ip, 0x00, "SEGA SEGAKATANA SEGA ENTERPRISES");
    Put(ip, 0x30, areas);
    Put(ip, 0x38, peripherals);
    Put(ip, 0x60, boot);
    return ip;
}

std::vector<std::uint8_t> KosStyleBinary(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::mt19937 noise(7);
    // Noise without letters, so that no other signature turns up by chance.
    for (auto& b : bytes) b = static_cast<std::uint8_t>(0x80 | (noise() & 0x7F));
    static const char table[] = "0123456789ABCDEF\0\0\0\0(null)\0\0" "0123456789abcdef";
    std::memcpy(bytes.data() + size / 3, table, sizeof table - 1);
    return bytes;
}

std::vector<std::uint8_t> Scrambled(const std::vector<std::uint8_t>& plain) {
    TempDir dir;
    WriteFile(dir / "plain.bin", plain);
    Expect(RunProgram(Tool("scramble"), {(dir / "plain.bin").string(), (dir / "out.bin").string()}), "scramble");
    return ReadFile(dir / "out.bin");
}

fs::path GoodFolder(const fs::path& where) {
    const fs::path folder = where / "selfboot";
    fs::create_directories(folder / "DATA");
    WriteFile(folder / "IP.BIN", IpBin("1ST_READ.BIN"));
    WriteFile(folder / "1ST_READ.BIN", Scrambled(KosStyleBinary()));
    WriteFile(folder / "DATA" / "LEVEL1.DAT", std::vector<std::uint8_t>(70000, 3));
    return folder;
}

fs::path Iso(const fs::path& folder, const fs::path& iso, std::uint32_t startSector) {
    std::vector<std::string> args = {"-quiet", "-G", (folder / "IP.BIN").string(), "-V", "CHECK", "-l"};
    if (startSector != 0) args.insert(args.end(), {"-C", "0," + std::to_string(startSector)});
    args.insert(args.end(), {"-o", iso.string(), folder.string()});
    Expect(RunProgram("/usr/bin/genisoimage", args), "genisoimage");
    return iso;
}

fs::path Cdi(const fs::path& iso, const fs::path& cdi, bool dataData) {
    std::vector<std::string> args = {iso.string(), cdi.string()};
    if (dataData) args.push_back("-d");
    Expect(RunProgram(Tool("cdi4dc"), args), "cdi4dc");
    return cdi;
}

fs::path Nrg(const fs::path& cdi, const fs::path& nrg, int layout) {
    RunProgram(Tool("trackweld"), {cdi.string(), std::to_string(layout), nrg.string()});
    if (!fs::exists(nrg)) throw std::runtime_error("trackweld made no image");
    return nrg;
}

void WriteWave(const fs::path& path, std::uint32_t sectors, std::uint16_t channels, std::uint32_t rate) {
    const std::uint32_t data = sectors * 2352;
    std::vector<std::uint8_t> bytes(44 + data);
    auto le = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    Put(bytes, 0, "RIFF");
    le(4, 36 + data, 4);
    Put(bytes, 8, "WAVEfmt ");
    le(16, 16, 4);
    le(20, 1, 2);
    le(22, channels, 2);
    le(24, rate, 4);
    le(28, rate * channels * 2, 4);
    le(32, channels * 2, 2);
    le(34, 16, 2);
    Put(bytes, 36, "data");
    le(40, data, 4);
    WriteFile(path, bytes);
}

void WriteRawMode2(const fs::path& iso, const fs::path& bin, std::uint32_t firstLba) {
    const std::vector<std::uint8_t> user = ReadFile(iso);
    const std::size_t count = user.size() / 2048;
    std::vector<std::uint8_t> raw(count * 2352);
    auto bcd = [](std::uint32_t v) { return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10)); };
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* s = raw.data() + i * 2352;
        std::memset(s + 1, 0xFF, 10);  // sync: 00, ten FF, 00
        const std::uint32_t address = firstLba + static_cast<std::uint32_t>(i) + 150;
        s[12] = bcd(address / 4500);
        s[13] = bcd(address / 75 % 60);
        s[14] = bcd(address % 75);
        s[15] = 2;
        s[18] = s[22] = 0x08;  // subheader: data, Form 1
        std::memcpy(s + 24, user.data() + i * 2048, 2048);
    }
    WriteFile(bin, raw);
}

}  // namespace checktest
