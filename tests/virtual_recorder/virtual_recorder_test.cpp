// The virtual recorder behind the tools folder's cdrecord adapter: the multisession
// answers by the recorder arithmetic, the bus scans, wodim's refusals, the device file
// that genisoimage's -M reads, and the disc written out as a CDI that independent
// readers (the descriptor walk, iat, isoinfo) take.
#include "cdi_walk.h"
#include "virtual_drive.h"

#include <gtest/gtest.h>

using namespace vrtest;
using tools_test::readFile;
using tools_test::RunResult;
using Args = std::vector<std::string>;

namespace {

const Args kWriteHead{"-v", "gracetime=2", "driveropts=burnfree"};

Args WriteArgs(const VirtualDrive& drive, Args tail) {
    Args args = kWriteHead;
    args.push_back("dev=" + drive.device());
    args.insert(args.end(), tail.begin(), tail.end());
    return args;
}

std::string StockAudio() { return tools_test::toolPath("audio.raw"); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// The Audio/Data disc of the selfboot layout: the stock track written TAO puts the data
// session at 11702; once the last session is written without -multi the disc is closed.
TEST(VirtualRecorder, AudioDataDiscAnswersAsWodim) {
    VirtualDrive drive;
    const std::string blank = drive.msinfo();
    EXPECT_TRUE(Contains(blank, "Cannot read session offset")) << blank;
    EXPECT_TRUE(Contains(blank, "cdrecord")) << blank;

    const RunResult audio = drive.cdrecord(WriteArgs(drive, {"-multi", "-pad", "speed=8", StockAudio()}));
    ASSERT_EQ(audio.status, 0) << audio.err;
    EXPECT_EQ(drive.msinfo(), "0,11702\n");

    const fs::path folder = drive.scratch() / "selfboot";
    fs::create_directories(folder);
    tools_test::writeText(folder / "1ST_READ.BIN", "main binary");
    const fs::path iso = BuildIso(folder, drive.scratch() / "data02.iso", {"-C", "0,11702"});
    const RunResult data = drive.cdrecord(WriteArgs(drive, {"-eject", "-tao", "-xa", "speed=8", iso.string()}));
    ASSERT_EQ(data.status, 0) << data.err;

    const std::string closed = drive.msinfo();
    EXPECT_TRUE(Contains(closed, "Cannot read first writable address")) << closed;
    EXPECT_FALSE(Contains(closed, "Cannot read session offset")) << closed;
    const RunResult again = drive.cdrecord(WriteArgs(drive, {"-multi", "-data", iso.string()}));
    EXPECT_NE(again.status, 0);
    EXPECT_TRUE(Contains(again.err, "closed")) << again.err;

    // The data sectors are on the device at their addresses: the session reads there.
    EXPECT_TRUE(Contains(IsoListing(drive.device(), 11702, true), "1ST_READ.BIN")) << IsoListing(drive.device(), 11702, true);
}

// L(1) + 11400 after the first session and L(s) + 6900 after a later one, L being the
// end of the session's last track plus its 2 run-out blocks.
TEST(VirtualRecorder, SessionsStartByTheMultisessionArithmetic) {
    VirtualDrive drive;
    const fs::path first = DataFile(drive.scratch() / "one.iso", 1000);
    const fs::path second = DataFile(drive.scratch() / "two.iso", 500);
    const fs::path third = DataFile(drive.scratch() / "three.iso", 40);
    const Args multi{"-eject", "dev=" + drive.device(), "-multi", "-data", "speed=8"};
    const auto write = [&](const fs::path& file) {
        Args args = kWriteHead;
        args.insert(args.end(), multi.begin(), multi.end());
        args.push_back(file.string());
        const RunResult r = drive.cdrecord(args);
        ASSERT_EQ(r.status, 0) << r.err;
    };
    write(first);
    EXPECT_EQ(drive.msinfo(), "0,12402\n");  // 1000 + 2 + 11400
    write(second);
    EXPECT_EQ(drive.msinfo(), "12402,19804\n");  // 12402 + 500 + 2 + 6900
    write(third);
    EXPECT_EQ(drive.msinfo(), "19804,26746\n");  // 19804 + 40 + 2 + 6900

    // Each session's sectors are on the device where the answers put them.
    const auto bytes = readFile(drive.device());
    for (const auto& [sector, mark] : std::vector<std::pair<std::size_t, std::string>>{
             {0, "SECTOR 0"}, {999, "SECTOR 999"}, {12402, "SECTOR 0"}, {12901, "SECTOR 499"}, {19804, "SECTOR 0"}}) {
        ASSERT_GE(bytes.size(), (sector + 1) * 2048);
        EXPECT_EQ(std::string(bytes.begin() + std::ptrdiff_t(sector * 2048),
                              bytes.begin() + std::ptrdiff_t(sector * 2048 + mark.size())),
                  mark)
            << "sector " << sector;
    }
}

// Several tracks of one session, written track-at-once: each after the previous one's
// run-out and its own 150-sector pregap. The image written out carries those starts.
TEST(VirtualRecorder, TracksOfASessionAndTheDiscAsCdi) {
    VirtualDrive drive;
    const fs::path wav = ToneWav(drive.scratch() / "tone.wav", 44100, 2, 4.0);
    const RunResult audio =
        drive.cdrecord(WriteArgs(drive, {"-multi", "-pad", "speed=8", StockAudio(), StockAudio(), wav.string()}));
    ASSERT_EQ(audio.status, 0) << audio.err;
    // 0 + 300 + 2 + 150 = 452, 452 + 302 + 150 = 904, 904 + 302 = 1206, + 11400.
    ASSERT_EQ(drive.msinfo(), "0,12606\n");

    const fs::path folder = drive.scratch() / "selfboot";
    fs::create_directories(folder);
    tools_test::writeText(folder / "1ST_READ.BIN", "main binary");
    const fs::path iso = BuildIso(folder, drive.scratch() / "data.iso", {"-C", "0,12606"});
    ASSERT_EQ(drive.cdrecord(WriteArgs(drive, {"-eject", "-tao", "-xa", "speed=8", iso.string()})).status, 0);

    const fs::path cdi = drive.exportCdi();
    const cditest::CdiWalk walk = cditest::WalkCdi(readFile(cdi));
    EXPECT_TRUE(walk.problems.empty()) << walk.problems.front();
    ASSERT_EQ(walk.sessions.size(), 2u);
    ASSERT_EQ(walk.sessions[0].tracks.size(), 3u);
    ASSERT_EQ(walk.sessions[1].tracks.size(), 1u);
    const std::uint32_t starts[] = {0, 452, 904};
    for (int k = 0; k < 3; ++k) {
        const auto& t = walk.sessions[0].tracks[std::size_t(k)];
        EXPECT_EQ(t.start, starts[k]) << "track " << k + 1;
        EXPECT_EQ(t.mode, 0u);
        EXPECT_EQ(t.pregap, 150);
        EXPECT_EQ(t.length, 302);
    }
    const auto& data = walk.sessions[1].tracks[0];
    EXPECT_EQ(data.start, 12606u);
    EXPECT_EQ(data.mode, 2u);
    EXPECT_EQ(data.sectorSize, 2336u);
    EXPECT_EQ(walk.volumeId, "");

    // iat finds the data track in the image; isoinfo reads it as built for 12606.
    const fs::path found = drive.scratch() / "found.iso";
    const RunResult iat = tools_test::run("/usr/bin/iat", {cdi.string(), found.string()});
    ASSERT_EQ(iat.status, 0) << iat.err;
    EXPECT_TRUE(Contains(IsoListing(found, 12606, false), "1ST_READ.BIN"));
}

// genisoimage's -M reads the previous session from the device name the recorder takes,
// so a merged session holds the files of both.
TEST(VirtualRecorder, DeviceFileServesTheMergeOfAPreviousSession) {
    VirtualDrive drive;
    const fs::path one = drive.scratch() / "one", two = drive.scratch() / "two";
    fs::create_directories(one);
    fs::create_directories(two);
    tools_test::writeText(one / "FIRST.TXT", "first session");
    tools_test::writeText(two / "SECOND.TXT", "second session");
    const Args head{"-v", "gracetime=2", "driveropts=burnfree", "-eject", "dev=" + drive.device(), "-multi", "-data",
                    "speed=8"};
    Args first = head;
    first.push_back(BuildIso(one, drive.scratch() / "one.iso", {"-C", "0,0"}).string());
    ASSERT_EQ(drive.cdrecord(first).status, 0);
    std::string answer = drive.msinfo();
    ASSERT_EQ(answer.back(), '\n');
    answer.pop_back();
    const std::string next = answer.substr(answer.find(',') + 1);

    Args second = head;
    second.push_back(BuildIso(two, drive.scratch() / "two.iso", {"-C", answer, "-M", drive.device()}).string());
    ASSERT_EQ(drive.cdrecord(second).status, 0);
    const std::string listing = IsoListing(drive.device(), std::stoll(next), true);
    EXPECT_TRUE(Contains(listing, "FIRST.TXT")) << listing;
    EXPECT_TRUE(Contains(listing, "SECOND.TXT")) << listing;
}

// What wodim refuses, the virtual recorder refuses: with a failing exit status, and
// without touching the disc.
TEST(VirtualRecorder, RefusesWhatWodimRefuses) {
    VirtualDrive drive;
    const fs::path mono = ToneWav(drive.scratch() / "mono.wav", 44100, 1, 4.0);
    const fs::path slow = ToneWav(drive.scratch() / "slow.wav", 22050, 2, 4.0);
    const fs::path brief = ToneWav(drive.scratch() / "brief.wav", 44100, 2, 1.0);
    const fs::path odd = drive.scratch() / "odd.raw";
    tools_test::writeFile(odd, std::vector<std::uint8_t>(300 * 2352 + 100, 0));
    const struct {
        const char* name;
        Args args;
        const char* says;
    } cases[] = {
        {"mono WAV", WriteArgs(drive, {"-multi", "-pad", "speed=8", mono.string()}), "Inappropriate audio coding"},
        {"22050 Hz WAV", WriteArgs(drive, {"-multi", "-pad", "speed=8", slow.string()}), "Inappropriate audio coding"},
        {"track under 4 seconds", WriteArgs(drive, {"-multi", "-pad", brief.string()}), "too short"},
        {"raw audio of part sectors without -pad", WriteArgs(drive, {"-multi", "-audio", odd.string()}),
         "Bad audio track size"},
        {"unknown option", WriteArgs(drive, {"-multi", "-overburn", "speed=8", StockAudio()}), "Bad Option: -overburn"},
        {"unknown key", WriteArgs(drive, {"-multi", "tsize=10s", StockAudio()}), "Bad Option: tsize=10s"},
        {"no tracks", WriteArgs(drive, {"-multi", "speed=8"}), "No tracks specified"},
        {"cue sheet without -dao", WriteArgs(drive, {"speed=8", "cuefile=/nonexistent.cue"}), "requires -dao"},
        {"another drive", {"dev=/dev/wk-test-no-drive", "-multi", StockAudio()}, "Cannot open SCSI driver"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = drive.cdrecord(c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
        EXPECT_TRUE(Contains(drive.msinfo(), "Cannot read session offset"));
    }
}

// A write that fails half-way exits non-zero and records no session.
TEST(VirtualRecorder, WriteThatFailsHalfWay) {
    VirtualDrive drive;
    drive.failWrite(2);
    ASSERT_EQ(drive.cdrecord(WriteArgs(drive, {"-multi", "-pad", StockAudio()})).status, 0);
    const RunResult second = drive.cdrecord(WriteArgs(drive, {"-eject", "-tao", "-xa", StockAudio()}));
    EXPECT_NE(second.status, 0);
    EXPECT_TRUE(Contains(second.out, "Track 02")) << second.out;
    EXPECT_TRUE(Contains(second.err, "write error")) << second.err;
    EXPECT_EQ(drive.msinfo(), "0,11702\n");
}

// A cue sheet written disc-at-once: no run-out blocks, the tracks where the sheet puts
// them, and the disc closed after a run without -multi.
TEST(VirtualRecorder, CueSheetDiscAtOnce) {
    VirtualDrive drive;
    std::vector<std::uint8_t> bin(1000 * 2352, 0);
    const std::string mark = "CD001";
    std::copy(mark.begin(), mark.end(), bin.begin() + 16 * 2352 + 16 + 1);  // Mode 1 user data of sector 16
    tools_test::writeFile(drive.scratch() / "game.bin", bin);
    tools_test::writeText(drive.scratch() / "game.cue",
                          "FILE \"game.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n"
                          "  TRACK 02 AUDIO\r\n    INDEX 00 00:05:00\r\n    INDEX 01 00:07:00\r\n");
    const RunResult r = drive.cdrecord(
        {"-v", "gracetime=2", "driveropts=burnfree", "-eject", "dev=" + drive.device(), "-dao", "-multi", "speed=8",
         "cuefile=" + (drive.scratch() / "game.cue").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // Track 2's index 1 at 525 and it runs to sector 1000 of the file: 475 sectors.
    EXPECT_EQ(drive.msinfo(), "0,12400\n");  // 1000 + 11400
    const cditest::CdiWalk walk = cditest::WalkCdi(readFile(drive.exportCdi()));
    ASSERT_EQ(walk.sessions.size(), 1u);
    ASSERT_EQ(walk.sessions[0].tracks.size(), 2u);
    // The image stores 2 blank run-out sectors after every track.
    EXPECT_EQ(walk.sessions[0].tracks[0].length, 375 + 2);
    EXPECT_EQ(walk.sessions[0].tracks[1].pregap, 150);
    EXPECT_EQ(walk.sessions[0].tracks[1].length, 475 + 2);
    EXPECT_EQ(walk.sessions[0].tracks[1].start, 525u);
    const auto device = readFile(drive.device());
    ASSERT_GE(device.size(), 17u * 2048);
    EXPECT_EQ(std::string(device.begin() + 16 * 2048 + 1, device.begin() + 16 * 2048 + 6), "CD001");
}

// The bus scan through the adapter, for each kind of machine the recorder plays.
TEST(VirtualRecorder, BusScans) {
    const struct {
        const char* scan;
        int status;
        std::string says;  // "" stands for the drive's own line
    } cases[] = {
        {"devices", 0, ""},
        {"scsibus", 0, "\t1,0,0\t100) 'WKVIRT  ' 'Virtual CD-RW   ' '1.00' Removable CD-ROM\n"},
        {"aspi", 1, "Can not load ASPI driver!"},
        {"none", 1, "cdrecord: no optical drive found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scan);
        VirtualDrive drive;
        drive.setScan(c.scan);
        const RunResult r = drive.cdrecord({"-scanbus"});
        EXPECT_EQ(r.status, c.status);
        const std::string expected =
            c.says.empty() ? "\t" + drive.device() + "\t  0) 'WKVIRT  ' 'Virtual CD-RW   ' '    ' Removable CD-ROM\n"
                           : c.says;
        EXPECT_TRUE(Contains(r.out + r.err, expected)) << r.out << r.err;
        if (c.status != 0) {
            EXPECT_FALSE(Contains(r.out + r.err, "CD-ROM")) << r.out;
        }
    }
    // The bus address the scan lists is a device name the recorder takes.
    VirtualDrive drive;
    drive.setScan("scsibus");
    EXPECT_EQ(drive.cdrecord({"-v", "dev=1,0,0", "-multi", "-pad", StockAudio()}).status, 0);
    EXPECT_EQ(drive.msinfo(), "0,11702\n");
}
