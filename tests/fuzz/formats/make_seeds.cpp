// Writes the seed corpus of the readers' fuzz target: small inputs that reach every
// branch of each reader, each file the reader's letter and then the input.
// Run: make_seeds <folder>.
#include "nrg_fixture.h"
#include "tests/fuzz/seeds.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The first byte picks the reader.
void Write(const std::filesystem::path& folder, const std::string& name, char reader, const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> seed{std::uint8_t(reader)};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    fuzzseeds::Write(folder, name, seed);
}

void Write(const std::filesystem::path& folder, const std::string& name, char reader, const std::string& text) {
    Write(folder, name, reader, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Two sessions in the disc-at-once layout with small tracks: CUES, DAOI, SINF, ETNF, SINF.
std::vector<std::uint8_t> SmallNrg(bool raw) {
    nrgfixture::Chunks c;
    c.Text("CUES");
    c.Be(32, 4);
    c.Raw({0x41, 0, 0, 0, 0, 0, 0, 0, 0x41, 0x01, 0x00, 0, 0, 0, 0, 0, 0x41, 0x01, 0x01, 0, 0, 0, 0x02, 0x00,
           0x41, 0xAA, 0x01, 0, 0, 0, 0x02, 0x03});
    c.Text("DAOI");
    c.Be(52, 4);
    c.Be(52, 4);
    for (int i = 0; i < 14; ++i) c.Be(0, 1);
    c.Raw({0x20, 0x00, 0x01, 0x01});
    const std::uint32_t size = raw ? 2352 : 2336;
    for (int i = 0; i < 10; ++i) c.Be(0, 1);
    for (const std::uint32_t v : {size, 0x03000001u, 0u, size, 3 * size}) c.Be(v, 4);
    c.Text("SINF");
    c.Be(4, 4);
    c.Be(1, 4);
    c.Text("ETNF");
    c.Be(20, 4);
    for (const std::uint32_t v : {3 * size, 2 * 2352u, 7u, 11405u, 0u}) c.Be(v, 4);
    c.Text("SINF");
    c.Be(4, 4);
    c.Be(1, 4);
    nrgfixture::Image image(3 * size + 2 * 2352, c);
    auto bytes = image.Bytes();
    if (raw) bytes[size + 15] = 2;  // the raw sector's mode byte
    return bytes;
}

// A small ISO 9660 image: system area, primary descriptor, terminator, a root with a
// file and a folder, the folder with one file.
std::vector<std::uint8_t> SmallIso() {
    constexpr std::size_t kSector = 2048;
    std::vector<std::uint8_t> iso(21 * kSector, 0);
    auto record = [&](std::size_t at, std::uint32_t extent, std::uint32_t size, std::uint8_t flags, const std::string& name) {
        const std::size_t length = 33 + name.size() + (name.size() % 2 == 0);
        iso[at] = static_cast<std::uint8_t>(length);
        for (int i = 0; i < 4; ++i) {
            iso[at + 2 + i] = static_cast<std::uint8_t>(extent >> (8 * i));
            iso[at + 10 + i] = static_cast<std::uint8_t>(size >> (8 * i));
        }
        iso[at + 25] = flags;
        iso[at + 32] = static_cast<std::uint8_t>(name.size());
        std::copy(name.begin(), name.end(), iso.begin() + static_cast<std::ptrdiff_t>(at + 33));
        return at + length;
    };
    const std::size_t pvd = 16 * kSector;
    iso[pvd] = 1;
    std::copy_n("CD001\1", 6, iso.begin() + pvd + 1);
    iso[pvd + 80] = 21;
    record(pvd + 156, 18, kSector, 2, std::string(1, '\0'));
    iso[17 * kSector] = 255;
    std::copy_n("CD001\1", 6, iso.begin() + 17 * kSector + 1);
    std::size_t at = record(18 * kSector, 18, kSector, 2, std::string(1, '\0'));
    at = record(at, 18, kSector, 2, std::string(1, '\1'));
    at = record(at, 20, 5, 0, "1ST_READ.BIN;1");
    record(at, 19, kSector, 2, "DATA");
    at = record(19 * kSector, 19, kSector, 2, std::string(1, '\0'));
    at = record(at, 18, kSector, 2, std::string(1, '\1'));
    record(at, 20, 5, 0, "LEVEL.DAT;1");
    std::copy_n("hello", 5, iso.begin() + 20 * kSector);
    return iso;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder;
    if (!fuzzseeds::Folder(argc, argv, folder)) return 2;
    Write(folder, "nrg-two-sessions", 'n', SmallNrg(false));
    Write(folder, "nrg-raw-mode2", 'n', SmallNrg(true));
    Write(folder, "iso-small", 'i', SmallIso());
    Write(folder, "cue-audio-data", 'c',
          "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\nREM SESSION 02\nFILE d.bin BINARY\n"
          " TRACK 02 MODE2/2352\n  INDEX 00 00:00:00\n  INDEX 01 00:02:00\n");
    Write(folder, "cue-one-file", 'c',
          "FILE disc.bin BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nPREGAP 00:02:00\n"
          "INDEX 00 00:09:00\nINDEX 01 00:10:00\nTRACK 03 MODE2/2336\nINDEX 01 00:12:00\n");
    return 0;
}
