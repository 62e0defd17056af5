// Images converted by trackweld, read back by independent readers: libcdio's cd-info
// for one-track images, iat and isoinfo for the two-session Dreamcast layout.
#include "cdi_fixture.h"
#include "run_program.h"

#include <gtest/gtest.h>

namespace trackweld::test {
namespace {

namespace fx = fixture;
using Bytes = std::vector<std::uint8_t>;

// An ISO 9660 image of one small file, built by genisoimage at the given start address.
Bytes MakeIso(const fs::path& dir, const std::string& msinfo) {
    fs::create_directories(dir / "files");
    std::vector<std::uint8_t> content(5000);
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 7);
    Spit(dir / "files" / "1ST_READ.BIN", content);
    std::vector<std::string> argv = {"genisoimage", "-quiet", "-V", "WELDTEST", "-o", "data.iso"};
    if (!msinfo.empty()) argv.insert(argv.end(), {"-C", msinfo});
    argv.push_back("files");
    const Ran ran = RunProgram(argv, dir);
    EXPECT_EQ(ran.status, 0) << ran.err;
    const std::string iso = Slurp(dir / "data.iso");
    return Bytes(iso.begin(), iso.end());
}

// Mode 2 Form 1 units of 2336 bytes (subheader, 2048 user bytes, room for EDC/ECC):
// `before` empty units, the ISO's sectors, then `after` empty units.
Bytes Mode2Units(const Bytes& iso, int before, int after) {
    Bytes out;
    const std::size_t sectors = iso.size() / 2048;
    auto unit = [&](const std::uint8_t* user) {
        static const std::uint8_t subheader[8] = {0, 0, 8, 0, 0, 0, 8, 0};
        out.insert(out.end(), subheader, subheader + 8);
        if (user) out.insert(out.end(), user, user + 2048);
        else out.insert(out.end(), 2048, 0);
        out.insert(out.end(), 280, 0);
    };
    for (int i = 0; i < before; ++i) unit(nullptr);
    for (std::size_t s = 0; s < sectors; ++s) unit(iso.data() + 2048 * s);
    for (int i = 0; i < after; ++i) unit(nullptr);
    return out;
}

fx::Track DataTrack(const Bytes& iso, int pregap, std::uint32_t start) {
    fx::Track t = fx::MakeTrack(2, 1, pregap, static_cast<std::int32_t>(iso.size() / 2048) + 2, start);
    t.data = Mode2Units(iso, pregap, 2);
    return t;
}

class TrackweldReaders : public ::testing::TestWithParam<const char*> {};

TEST_P(TrackweldReaders, CdInfoReadsAOneTrackImage) {
    ScratchFolder dir;
    const Bytes iso = MakeIso(dir.path(), "");
    Spit(dir.path() / "one.cdi", fx::Build({0x80000006, {{{DataTrack(iso, 150, 0)}}}}));
    ASSERT_EQ(RunProgram({kTrackweld, "one.cdi", GetParam(), "one"}, dir.path()).status, 0);
    const Ran info = RunProgram({"cd-info", "--no-header", "--no-device-info", "--no-cddb", "--iso9660", "-N", "one.nrg"},
                                dir.path());
    EXPECT_EQ(info.status, 0) << info.out << info.err;
    EXPECT_NE(info.out.find("  1: 00:02:00  000000 XA"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("CD-ROM with ISO 9660 filesystem"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Volume     : WELDTEST"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("5000 ") , std::string::npos) << info.out;
    EXPECT_NE(info.out.find("1st_read.bin"), std::string::npos) << info.out;
}

// Audio session of 302 sectors, data session at 11702: iat must find the data track
// right behind the audio payload (whole in DAO, without its pregap in TAO), framed as
// 2336-byte units with an 8-byte subheader.
TEST_P(TrackweldReaders, IatAndIsoinfoFindTheDreamcastDataTrack) {
    ScratchFolder dir;
    const Bytes iso = MakeIso(dir.path(), "0,11702");
    Spit(dir.path() / "dc.cdi", fx::Build({0x80000006, {{{fx::DreamcastAudio()}}, {{DataTrack(iso, 150, 11702)}}}}));
    ASSERT_EQ(RunProgram({kTrackweld, "dc.cdi", GetParam(), "dc"}, dir.path()).status, 0);
    const Ran iat = RunProgram({"iat", "dc.nrg", "user.iso"}, dir.path());
    EXPECT_EQ(iat.status, 0) << iat.out << iat.err;
    const std::string audioPayload = GetParam()[0] == '1' ? "1063104" : "710304";
    EXPECT_NE(iat.err.find(" Image offset start at " + audioPayload + "\n Sector header 8 bit\n Sector ECC 280 bit\n Block 2336\n"),
              std::string::npos) << iat.err;
    const Ran list = RunProgram({"isoinfo", "-N", "11702", "-l", "-i", "user.iso"}, dir.path());
    EXPECT_NE(list.out.find("1ST_READ.BIN"), std::string::npos) << list.out << list.err;
    const Ran file = RunProgram({"isoinfo", "-N", "11702", "-x", "/1ST_READ.BIN;1", "-i", "user.iso"}, dir.path());
    EXPECT_EQ(file.out, Slurp(dir.path() / "files" / "1ST_READ.BIN"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, TrackweldReaders, ::testing::Values("1", "2"),
                         [](const auto& info) { return std::string(info.param[0] == '1' ? "Dao" : "Tao"); });

}  // namespace
}  // namespace trackweld::test
