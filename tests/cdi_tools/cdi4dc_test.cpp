// cdi4dc: the images it writes, as independent readers see them, and its failures.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "cdi_walk.h"
#include "ecma130.h"
#include "support.h"
#include "tests/support/volume_descriptors.h"

namespace cditest {
namespace {

constexpr std::uint8_t kDataSubheader[8] = {0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x08, 0x00};

struct ExpectedTrack {
    std::uint32_t mode, readMode, ctl, start;
    std::int32_t pregap, length;
};

void ExpectTrack(const WalkedTrack& t, const ExpectedTrack& e, std::uint32_t session) {
    EXPECT_EQ(t.mode, e.mode);
    EXPECT_EQ(t.readMode, e.readMode);
    EXPECT_EQ(t.ctl, e.ctl);
    EXPECT_EQ(t.start, e.start);
    EXPECT_EQ(t.pregap, e.pregap);
    EXPECT_EQ(t.length, e.length);
    EXPECT_EQ(t.sessionField, session);
    EXPECT_EQ(t.trackField, 0u);
    EXPECT_EQ(t.name, "game.cdi");
}

// An image of the layout, its bytes and the walk of its descriptor.
struct WalkedImage {
    BuiltImage b;
    std::vector<std::uint8_t> image;
    CdiWalk walk;
};
WalkedImage BuildAndWalk(const Layout& layout) {
    WalkedImage w{BuildCdi(layout), {}, {}};
    EXPECT_EQ(w.b.run.status, 0) << w.b.run.err;
    w.image = ReadFile(w.b.cdi);
    w.walk = WalkCdi(w.image);
    return w;
}

TEST(Cdi4dc, LayoutsAsTheIndependentReadersWalkThem) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const WalkedImage w = BuildAndWalk(layout);
        const BuiltImage& b = w.b;
        const CdiWalk& walk = w.walk;
        EXPECT_TRUE(walk.problems.empty()) << ::testing::PrintToString(walk.problems);
        ASSERT_EQ(walk.sessions.size(), 2u);
        ASSERT_EQ(walk.sessions[0].tracks.size(), 1u);
        ASSERT_EQ(walk.sessions[1].tracks.size(), 1u);
        const auto n = std::int32_t(b.isoBytes.size() / 2048);
        if (layout.dataData) {
            ExpectTrack(walk.sessions[0].tracks[0], {2, 1, 4, 0, 150, n + 2}, 0);
            ExpectTrack(walk.sessions[1].tracks[0], {2, 1, 4, std::uint32_t(n) + 11402, 150, 302}, 1);
            EXPECT_EQ(walk.sessions[0].type, 2);
        } else {
            ExpectTrack(walk.sessions[0].tracks[0], {0, 2, 0, 0, 150, 302}, 0);
            ExpectTrack(walk.sessions[1].tracks[0], {2, 1, 4, 11702, 150, n + 2}, 1);
            EXPECT_EQ(walk.sessions[0].type, 0);
        }
        EXPECT_EQ(walk.sessions[1].type, 2);
        EXPECT_EQ(walk.volumeId, "WKTEST");
        // Readers find tracks only by summing their sizes: nothing may sit before the descriptor.
        EXPECT_EQ(walk.trackDataEnd, walk.descriptorStart);
    }
}

// Checks every sector of every track against what it must hold: silence for audio,
// Form 1 units with valid EDC and ECC around the expected user data for data.
void ExpectTrackSectors(const std::vector<std::uint8_t>& image, const WalkedTrack& t,
                        const std::vector<std::uint8_t>& userData) {
    const std::uint8_t* first = image.data() + t.fileOffset;
    if (t.mode == 0) {
        for (std::uint64_t i = 0; i < std::uint64_t(t.total) * 2352; ++i)
            ASSERT_EQ(first[i], 0) << "audio byte " << i;
        return;
    }
    ASSERT_EQ(userData.size(), std::size_t(t.length - 2) * 2048);
    for (std::int32_t s = 0; s < t.total; ++s) {
        const std::uint8_t* unit = first + std::size_t(s) * 2336;
        SCOPED_TRACE("sector " + std::to_string(s));
        ASSERT_EQ(std::memcmp(unit, kDataSubheader, 8), 0);
        ASSERT_TRUE(EdcHolds(unit));
        ASSERT_TRUE(PParityHolds(unit));
        ASSERT_TRUE(QParityHolds(unit));
        const std::int32_t index = s - t.pregap;
        if (index >= 0 && index < t.length - 2) {
            ASSERT_EQ(std::memcmp(unit + 8, userData.data() + std::size_t(index) * 2048, 2048), 0);
        } else {
            const std::vector<std::uint8_t> zeros(2048, 0);
            ASSERT_EQ(std::memcmp(unit + 8, zeros.data(), 2048), 0) << "pregap or run-out";
        }
    }
}

TEST(Cdi4dc, SectorsHoldTheIsoWithValidEdcAndEcc) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const WalkedImage w = BuildAndWalk(layout);
        const BuiltImage& b = w.b;
        const std::vector<std::uint8_t>& image = w.image;
        ASSERT_EQ(w.walk.sessions.size(), 2u);
        const WalkedTrack& first = w.walk.sessions[0].tracks[0];
        const WalkedTrack& second = w.walk.sessions[1].tracks[0];
        if (layout.dataData) {
            ExpectTrackSectors(image, first, b.isoBytes);
            ExpectTrackSectors(image, second, ExpectedHeaderImage(b));
        } else {
            ExpectTrackSectors(image, first, {});
            ExpectTrackSectors(image, second, b.isoBytes);
        }
        // The boot area: the data track's first 16 sectors after the pregap are IP.BIN.
        const WalkedTrack& data = layout.dataData ? first : second;
        for (int s = 0; s < 16; ++s)
            EXPECT_EQ(std::memcmp(image.data() + data.fileOffset + std::size_t(data.pregap + s) * 2336 + 8,
                                  b.folder.ipBin.data() + s * 2048, 2048),
                      0)
                << "boot sector " << s;
    }
}

// With Joliet the set holds a third descriptor, and its terminator moves to sector 18;
// the header session must still end the set.
TEST(Cdi4dc, DataDataHeaderKeepsTheWholeDescriptorSet) {
    const BuiltImage b = BuildCdi(kDataData, "game.cdi", {"-R", "-J", "-l"});
    ASSERT_EQ(b.run.status, 0) << b.run.err;
    const std::vector<std::uint8_t> image = ReadFile(b.cdi);
    const CdiWalk walk = WalkCdi(image);
    ASSERT_EQ(walk.sessions.size(), 2u);
    const WalkedTrack& second = walk.sessions[1].tracks[0];
    std::vector<std::uint8_t> header;
    for (std::int32_t s = 0; s < second.length - 2; ++s) {
        const std::uint8_t* user = image.data() + second.fileOffset + std::size_t(second.pregap + s) * 2336 + 8;
        header.insert(header.end(), user, user + 2048);
    }
    EXPECT_EQ(wk::test::DescriptorTypes(header), (std::vector<int>{1, 2, 255}));
    ExpectTrackSectors(image, second, ExpectedHeaderImage(b));
}

// The sector check would pass anything if its equations were vacuous: each check must
// catch a change to the bytes it covers.
TEST(Cdi4dc, SectorCheckCatchesDamage) {
    const WalkedImage w = BuildAndWalk(kAudioData);
    const std::vector<std::uint8_t>& image = w.image;
    const WalkedTrack data = w.walk.sessions.at(1).tracks.at(0);
    const std::vector<std::uint8_t> good(image.begin() + std::ptrdiff_t(data.fileOffset + 160 * 2336),
                                         image.begin() + std::ptrdiff_t(data.fileOffset + 161 * 2336));
    ASSERT_TRUE(EdcHolds(good.data()) && PParityHolds(good.data()) && QParityHolds(good.data()));
    struct Damage {
        std::size_t at;
        bool edc, p, q;  // which checks still hold afterwards
    } const cases[] = {
        {3, false, false, false},    // subheader
        {1000, false, false, false},  // user data
        {2057, false, false, false},  // EDC
        {2100, true, false, false},   // P parity, which Q covers as well
        {2300, true, true, false},    // Q parity
    };
    for (const Damage& d : cases) {
        std::vector<std::uint8_t> unit = good;
        unit[d.at] ^= 0x5A;
        EXPECT_EQ(EdcHolds(unit.data()), d.edc) << d.at;
        EXPECT_EQ(PParityHolds(unit.data()), d.p) << d.at;
        EXPECT_EQ(QParityHolds(unit.data()), d.q) << d.at;
    }
}

std::string IsoListing(const fs::path& iso, std::uint32_t start) {
    const RunResult r = RunProgram("/usr/bin/isoinfo", {"-N", std::to_string(start), "-l", "-i", iso.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

void ExpectFolderFiles(const fs::path& iso, std::uint32_t start, const SelfbootFolder& folder) {
    const std::string listing = IsoListing(iso, start);
    for (const char* name : {"1ST_READ.BIN;1", "IP.BIN;1", "DATA", "LEVEL1.DAT;1"})
        EXPECT_NE(listing.find(name), std::string::npos) << name << " in\n" << listing;
    const RunResult extracted =
        RunProgram("/usr/bin/isoinfo", {"-N", std::to_string(start), "-x", "/1ST_READ.BIN;1", "-i", iso.string()});
    EXPECT_EQ(std::vector<std::uint8_t>(extracted.out.begin(), extracted.out.end()), folder.mainBinary);
}

// iat finds the data track by its own signature scan; isoinfo then reads the folder's
// files from it at the layout's start sector.
TEST(Cdi4dc, IatAndIsoinfoFindTheFolder) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const BuiltImage b = BuildCdi(layout);
        ASSERT_EQ(b.run.status, 0) << b.run.err;
        const fs::path found = *b.dir / "found.iso";
        const RunResult iat = RunProgram("/usr/bin/iat", {b.cdi.string(), found.string()});
        ASSERT_EQ(iat.status, 0) << iat.err;
        const std::vector<std::uint8_t> payload = ReadFile(found);
        ASSERT_GE(payload.size(), b.isoBytes.size());
        EXPECT_TRUE(std::equal(b.isoBytes.begin(), b.isoBytes.end(), payload.begin()));
        ExpectFolderFiles(found, layout.isoStart, b.folder);
    }
}

TEST(Cdi4dc, ReplacesAnEarlierImage) {
    const BuiltImage b = BuildCdi(kAudioData);
    ASSERT_EQ(b.run.status, 0) << b.run.err;
    const std::vector<std::uint8_t> first = ReadFile(b.cdi);
    WriteFile(b.cdi, std::vector<std::uint8_t>(first.size() * 2, 0xEE));
    ASSERT_EQ(RunProgram(Tool("cdi4dc"), {b.iso.string(), b.cdi.string()}).status, 0);
    EXPECT_EQ(ReadFile(b.cdi), first);
}

TEST(Cdi4dc, UsageAndFailures) {
    TempDir dir;
    const SelfbootFolder folder = MakeSelfbootFolder(dir.path());
    const std::string iso = MakeIso(folder, dir / "data.iso", 0).string();
    WriteFile(dir / "empty.iso", {});
    WriteFile(dir / "odd.iso", std::vector<std::uint8_t>(2049, 1));
    WriteFile(dir / "short.iso", std::vector<std::uint8_t>(17 * 2048, 1));
    std::vector<std::uint8_t> unended(300 * 2048, 0);  // descriptors to its end, no terminator
    for (std::size_t at = 16 * 2048; at < unended.size(); at += 2048) {
        unended[at] = 1;
        std::memcpy(unended.data() + at + 1, "CD001", 5);
    }
    WriteFile(dir / "unended.iso", unended);
    const std::string out = (dir / "out.cdi").string();
    const std::string usage = "usage: cdi4dc ISO OUTPUT [-d]\n";
    const ToolCase cases[] = {
        {{}, 2, usage},
        {{iso}, 2, usage},
        {{iso, out, "extra"}, 2, usage},
        {{"-x", iso, out}, 2, "cdi4dc: unknown option '-x'\n" + usage},
        {{(dir / "missing.iso").string(), out}, 1,
         "cdi4dc: cannot open '" + (dir / "missing.iso").string() + "': No such file or directory\n"},
        {{dir.path().string(), out}, 1, "cdi4dc: '" + dir.path().string() + "' is not a file\n"},
        {{(dir / "empty.iso").string(), out}, 1, "~is empty"},
        {{(dir / "odd.iso").string(), out}, 1, "~is not a whole number of 2048-byte sectors"},
        {{(dir / "short.iso").string(), out, "-d"}, 1, "~is too short for a Data/Data image"},
        {{(dir / "unended.iso").string(), out, "-d"}, 1,
         "cdi4dc: '" + (dir / "unended.iso").string() +
             "' has no volume descriptor set terminator within its first 300 sectors\n"},
        {{iso, (dir / "no" / "out.cdi").string()}, 1, "~cannot create '"},
        {{iso, (dir / "selfboot").string()}, 1, "~: Is a directory"},
    };
    const std::vector<std::string> before = Listing(dir.path());
    for (const ToolCase& c : cases) {
        const RunResult r = RunProgram(Tool("cdi4dc"), c.args);
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ExpectOutcome(r, c);
        EXPECT_EQ(Listing(dir.path()), before) << "no output and no temporary file left";
    }
    // A write that fails half-way, as on a full disk.
    const RunResult full = RunWithFileSizeLimit(300000, Tool("cdi4dc"), {iso, out});
    ExpectOutcome(full, {{}, 1, "cdi4dc: cannot write '" + out + "': File too large\n"});
    EXPECT_EQ(Listing(dir.path()), before) << "no output and no temporary file left";

    const RunResult help = RunProgram(Tool("cdi4dc"), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, usage);
}

// Closing the console window or pressing Ctrl+C ends the run: the temporary file goes
// with it and no image is left.
TEST(Cdi4dc, InterruptedRunLeavesNothing) {
    TempDir dir;
    const fs::path iso = dir / "big.iso", out = dir / "out.cdi";
    WriteFile(iso, {});
    fs::resize_file(iso, 400ull << 20);  // sparse: quick to make, long enough to interrupt
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        const int pid = StartProcess(Tool("cdi4dc"), {iso.string(), out.string()});
        ASSERT_GT(pid, 0);
        // Once the temporary file is there, the image is being written.
        for (int waited = 0; waited < 10000 && Listing(dir.path()).size() < 2; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(Listing(dir.path()).size(), 2u) << "no temporary file seen";
        kill(pid, sig);
        // The safe write removes its temporary file, then the signal ends the run.
        EXPECT_EQ(WaitForProcess(pid), -1);
        EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"big.iso"});
    }
}

fs::path Trackweld() { return Tool("trackweld"); }

// trackweld turns the image into Nero images of both layouts; iat and isoinfo, which
// know nothing of CDI, find the folder in them.
TEST(Cdi4dc, TrackweldMakesNrgImagesTheReadersAccept) {
    if (!fs::exists(Trackweld())) GTEST_SKIP() << "trackweld is not built in " << Trackweld();
    for (const Layout& layout : kLayouts) {
        const BuiltImage b = BuildCdi(layout);
        ASSERT_EQ(b.run.status, 0) << b.run.err;
        for (const char* digit : {"1", "2"}) {
            SCOPED_TRACE(std::string(layout.name) + ", NRG layout " + digit);
            const fs::path nrg = *b.dir / (std::string("game") + digit + ".nrg");
            const RunResult converted = RunProgram(Trackweld(), {b.cdi.string(), digit, nrg.string()});
            ASSERT_TRUE(fs::exists(nrg)) << converted.out << converted.err;
            const std::vector<std::uint8_t> bytes = ReadFile(nrg);
            ASSERT_GE(bytes.size(), 8u);
            EXPECT_EQ(std::string(bytes.end() - 8, bytes.end() - 4), "NERO");
            const fs::path found = *b.dir / "found.iso";
            ASSERT_EQ(RunProgram("/usr/bin/iat", {nrg.string(), found.string()}).status, 0);
            const std::vector<std::uint8_t> payload = ReadFile(found);
            ASSERT_GE(payload.size(), b.isoBytes.size());
            EXPECT_TRUE(std::equal(b.isoBytes.begin(), b.isoBytes.end(), payload.begin()));
            ExpectFolderFiles(found, layout.isoStart, b.folder);
        }
    }
}

}  // namespace
}  // namespace cditest
