// The disc check of images: ours in every kind and layout must pass; each image of the
// table has one known fault and must give its finding.
#include "check/disc_check.h"
#include "fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

using namespace checktest;
using cditest::WriteFile;
using wk::check::AreaKind;
using wk::check::CheckImage;
using wk::check::Report;
using wk::check::Severity;
using wk::check::Topic;


// A sector count as the sentences write it, with thousands separators.
std::string Grouped(std::int64_t n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), 1, ',');
    return digits;
}

std::vector<std::string> TrackLines(const Report& r) {
    std::vector<std::string> lines;
    for (const auto& f : r.findings)
        if (f.topic == Topic::Track) lines.push_back(f.text);
    return lines;
}

struct Kind {
    const char* name;
    bool dataData;
    int nrgLayout;  // 0: the CDI itself
};

class OwnImages : public testing::TestWithParam<Kind> {};

// The layouts come from the CDI notes: Audio/Data puts the 302-sector audio track at 0 and
// the data at 11702; Data/Data puts the data at 0 and the 300-sector header session
// (with its run-out) 11,400 sectors after the data track's end.
TEST_P(OwnImages, ShouldBoot) {
    const Kind& k = GetParam();
    TempDir dir;
    const fs::path folder = GoodFolder(dir.path());
    const fs::path iso = Iso(folder, dir / "data.iso", k.dataData ? 0 : 11702);
    fs::path image = Cdi(iso, dir / "game.cdi", k.dataData);
    if (k.nrgLayout) image = Nrg(image, dir / "game.nrg", k.nrgLayout);
    const Report r = CheckImage(image.string());
    EXPECT_TRUE(r.Boots()) << Texts(r);
    EXPECT_TRUE(r.Has(Topic::MainBinaryScrambled)) << Texts(r);
    const std::int64_t isoSectors = static_cast<std::int64_t>(fs::file_size(iso) / 2048);
    // The second session of a Nero DAO image leaves the run-out of its data track out.
    const std::int64_t dataLength = isoSectors + (k.nrgLayout == 1 && !k.dataData ? 0 : 2);
    std::vector<std::string> expected;
    if (k.dataData) {
        expected = {"Session 1, track 1: Mode 2 data, from sector 0, " + Grouped(isoSectors + 2) + " sectors.",
                    "Session 2, track 2: Mode 2 data, from sector " + Grouped(isoSectors + 2 + 11400) + ", " +
                        std::to_string(k.nrgLayout == 1 ? 300 : 302) + " sectors."};
    } else {
        expected = {"Session 1, track 1: audio, from sector 0, 302 sectors.",
                    "Session 2, track 2: Mode 2 data, from sector 11,702, " + Grouped(dataLength) + " sectors."};
    }
    EXPECT_EQ(TrackLines(r), expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OwnImages,
                         testing::Values(Kind{"CdiAudioData", false, 0}, Kind{"CdiDataData", true, 0},
                                         Kind{"NrgDaoAudioData", false, 1}, Kind{"NrgTaoAudioData", false, 2},
                                         Kind{"NrgDaoDataData", true, 1}, Kind{"NrgTaoDataData", true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageCheck, ACueSheetWithAWaveAndRawMode2SectorsShouldBoot) {
    TempDir dir;
    // The 11700 layout: a 300-sector audio track written at once, no run-out blocks.
    const fs::path iso = Iso(GoodFolder(dir.path()), dir / "data.iso", 11700);
    WriteWave(dir / "audio.wav", 300);
    WriteRawMode2(iso, dir / "data.bin", 11700);
    std::ofstream(dir / "disc.cue") << "FILE \"audio.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                       "REM SESSION 02\nFILE \"data.bin\" BINARY\n  TRACK 02 MODE2/2352\n    INDEX 01 00:00:00\n";
    const Report r = CheckImage((dir / "disc.cue").string());
    EXPECT_TRUE(r.Boots()) << Texts(r);
    ASSERT_EQ(TrackLines(r).size(), 2u);
    EXPECT_EQ(TrackLines(r)[1].substr(0, 50), "Session 2, track 2: Mode 2 data, from sector 11,70");
    EXPECT_EQ(TrackLines(r)[1].substr(0, 52), "Session 2, track 2: Mode 2 data, from sector 11,700,");
    // Its .bin leads to the same sheet.
    EXPECT_TRUE(CheckImage((dir / "data.bin").string()).Boots());
}

struct ImageCase {
    const char* name;
    std::function<fs::path(const fs::path& dir)> make;
    Topic topic;
    const char* words;
};

class ImageFaults : public testing::TestWithParam<ImageCase> {};

TEST_P(ImageFaults, GiveTheirFinding) {
    const ImageCase& c = GetParam();
    TempDir dir;
    const Report r = CheckImage(c.make(dir.path()).string());
    const auto* finding = Find(r, c.topic);
    ASSERT_NE(finding, nullptr) << Texts(r);
    EXPECT_EQ(finding->severity, Severity::Fault);
    EXPECT_NE(finding->text.find(c.words), std::string::npos) << finding->text;
    EXPECT_FALSE(r.Boots());
    EXPECT_EQ(r.Verdict().rfind("This disc will not boot: ", 0), 0u) << r.Verdict();
}

fs::path AudioDataCdi(const fs::path& dir, const fs::path& folder) {
    return Cdi(Iso(folder, dir / "data.iso", 11702), dir / "game.cdi", false);
}

const ImageCase kImageCases[] = {
    {"IsoBuiltForSectorZeroPlacedAt11702",
     [](const fs::path& d) { return Cdi(Iso(GoodFolder(d), d / "data.iso", 0), d / "game.cdi", false); },
     Topic::FileSystemElsewhere, "built for a track at sector 0, but its track starts at sector 11,702"},
    {"UnscrambledKosBinary",
     [](const fs::path& d) {
         const fs::path f = GoodFolder(d);
         WriteFile(f / "1ST_READ.BIN", KosStyleBinary());
         return AudioDataCdi(d, f);
     },
     Topic::MainBinaryUnscrambled, "1ST_READ.BIN is not scrambled"},
    {"BootFileMissing",
     [](const fs::path& d) {
         const fs::path f = GoodFolder(d);
         WriteFile(f / "IP.BIN", IpBin("GAME.BIN"));
         return AudioDataCdi(d, f);
     },
     Topic::BootFileMissing, "\"GAME.BIN\", which is not in the disc's root folder"},
    {"NoIpBin",
     [](const fs::path& d) {
         const fs::path f = GoodFolder(d);
         WriteFile(f / "IP.BIN", std::vector<std::uint8_t>(32768, 0));
         return AudioDataCdi(d, f);
     },
     Topic::IpBinMissing, "hold no IP.BIN"},
    {"PlainIso", [](const fs::path& d) { return Iso(GoodFolder(d), d / "game.iso", 0); }, Topic::SingleSession,
     "one Mode 1 session"},
    {"MonoAudioTrack",
     [](const fs::path& d) {
         const fs::path iso = Iso(GoodFolder(d), d / "data.iso", 11700);
         WriteWave(d / "audio.wav", 300, 1);
         WriteRawMode2(iso, d / "data.bin", 11700);
         std::ofstream(d / "disc.cue") << "FILE audio.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                          "REM SESSION 02\nFILE data.bin BINARY\nTRACK 02 MODE2/2352\nINDEX 01 00:00:00\n";
         return d / "disc.cue";
     },
     Topic::AudioTrackFormat, "\"audio.wav\" is mono, 44100 Hz, 16-bit"},
    {"Mode1DataSession",
     [](const fs::path& d) {
         const fs::path iso = Iso(GoodFolder(d), d / "data.iso", 11700);
         WriteWave(d / "audio.wav", 300);
         std::ofstream(d / "disc.cue") << "FILE audio.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                          "REM SESSION 02\nFILE data.iso BINARY\nTRACK 02 MODE1/2048\nINDEX 01 00:00:00\n";
         return d / "disc.cue";
     },
     Topic::DataTrackNotXa, "Mode 1"},
    {"CueNamesAMissingFile",
     [](const fs::path& d) {
         std::ofstream(d / "disc.cue") << "FILE gone.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n";
         return d / "disc.cue";
     },
     Topic::ImageUnreadable, "gone.bin"},
    {"TruncatedCdi",
     [](const fs::path& d) {
         const fs::path cdi = AudioDataCdi(d, GoodFolder(d));
         fs::resize_file(cdi, fs::file_size(cdi) - 100);
         return cdi;
     },
     Topic::ImageUnreadable, "game.cdi cannot be checked"},
};

INSTANTIATE_TEST_SUITE_P(Table, ImageFaults, testing::ValuesIn(kImageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The layout of the picture: lead-in and lead-out around each session, the tracks, and
// the free space to the 80-minute end (MSF 80:00:00 = sector 359,850).
TEST(ImageCheck, LaysOutTheDiscForThePicture) {
    TempDir dir;
    const Report r = CheckImage(AudioDataCdi(dir.path(), GoodFolder(dir.path())).string());
    const auto& a = r.layout.areas;
    ASSERT_EQ(a.size(), 7u);
    EXPECT_EQ(r.layout.first, -4650);
    EXPECT_EQ(r.layout.capacityEnd, 359850);
    EXPECT_EQ(a[0].kind, AreaKind::LeadIn);
    EXPECT_EQ(a[0].first, -4650);
    EXPECT_EQ(a[1].kind, AreaKind::AudioTrack);
    EXPECT_EQ(a[1].first, -150);
    EXPECT_EQ(a[1].count, 452);
    EXPECT_EQ(a[1].label, "0");
    EXPECT_EQ(a[2].kind, AreaKind::LeadOut);
    EXPECT_EQ(a[2].first, 302);
    EXPECT_EQ(a[2].count, 6750);
    EXPECT_EQ(a[3].kind, AreaKind::LeadIn);
    EXPECT_EQ(a[3].first, 7052);
    EXPECT_EQ(a[4].kind, AreaKind::DataTrack);
    EXPECT_EQ(a[4].first, 11552);
    EXPECT_EQ(a[4].label, "11702");
    EXPECT_EQ(a[5].kind, AreaKind::LeadOut);
    EXPECT_EQ(a[5].count, 2250);
    EXPECT_EQ(a[6].kind, AreaKind::Free);
    EXPECT_EQ(a[6].first + a[6].count, 359850);
}

}  // namespace
