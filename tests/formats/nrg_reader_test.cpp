// The NRG reader against the worked example of the Nero layout, in both layouts, and
// against chunk areas spoilt one way each.
#include "formats/nrg_reader.h"
#include "nrg_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using formats::TrackKind;
using formats::nrg::ReadNrg;
using nrgfixture::Image;

TEST(NrgReader, ReadsTheDiscAtOnceLayout) {
    const Image image(nrgfixture::kDaoDataArea, nrgfixture::DaoExample());
    const auto nrg = ReadNrg(image);
    ASSERT_EQ(nrg.tracks.size(), 2u);
    EXPECT_EQ(nrg.sessions, 1);
    const auto& audio = nrg.tracks[0];
    EXPECT_EQ(audio.kind, TrackKind::Audio);
    EXPECT_EQ(audio.sectorSize, 2352u);
    EXPECT_EQ(audio.pregap, 150);
    EXPECT_EQ(audio.length, 1000);
    EXPECT_EQ(audio.startLba, 0);  // index 1 at 00:02:00
    EXPECT_EQ(audio.dataOffset, 352800u);
    const auto& data = nrg.tracks[1];
    EXPECT_EQ(data.kind, TrackKind::Mode2);
    EXPECT_EQ(data.sectorSize, 2336u);
    EXPECT_EQ(data.userOffset, 8u);
    EXPECT_EQ(data.pregap, 150);
    EXPECT_EQ(data.length, 5000);
    EXPECT_EQ(data.startLba, 1152);  // index 1 at 00:17:27
    EXPECT_EQ(data.dataOffset, 3055200u);
}

TEST(NrgReader, ReadsTheTrackAtOnceLayout) {
    const Image image(nrgfixture::kTaoDataArea, nrgfixture::TaoExample());
    const auto nrg = ReadNrg(image);
    ASSERT_EQ(nrg.tracks.size(), 2u);
    EXPECT_EQ(nrg.tracks[0].kind, TrackKind::Audio);
    EXPECT_EQ(nrg.tracks[0].length, 1000);
    EXPECT_EQ(nrg.tracks[0].dataOffset, 0u);
    EXPECT_EQ(nrg.tracks[1].kind, TrackKind::Mode2);
    EXPECT_EQ(nrg.tracks[1].length, 5000);
    EXPECT_EQ(nrg.tracks[1].startLba, 1152);
    EXPECT_EQ(nrg.tracks[1].dataOffset, 2352000u);
}

TEST(NrgReader, ASecondSessionFollowsItsSinf) {
    nrgfixture::Chunks chunks = nrgfixture::TaoExample();
    chunks.Text("ETNF");
    chunks.Be(20, 4);
    for (const std::uint32_t v : {2352000u, 2336u * 300, 3u, 11702u, 0u}) chunks.Be(v, 4);
    chunks.Text("SINF");
    chunks.Be(4, 4);
    chunks.Be(1, 4);
    const auto nrg = ReadNrg(Image(nrgfixture::kTaoDataArea, chunks));
    ASSERT_EQ(nrg.tracks.size(), 3u);
    EXPECT_EQ(nrg.sessions, 2);
    EXPECT_EQ(nrg.tracks[2].session, 2);
    EXPECT_EQ(nrg.tracks[2].number, 3);
    EXPECT_EQ(nrg.tracks[2].startLba, 11702);
}

struct Spoilt {
    const char* name;
    std::function<void(std::vector<std::uint8_t>& tail)> spoil;  // the chunk area, END!, footer
};

class NrgRefuses : public testing::TestWithParam<Spoilt> {};

TEST_P(NrgRefuses, WithAFormatError) {
    Image image(nrgfixture::kTaoDataArea, nrgfixture::TaoExample());
    GetParam().spoil(image.tail());
    EXPECT_THROW(ReadNrg(image), formats::FormatError);
}

// Offsets into the TAO chunk area: ETNF at 0 (entries from 8), SINF at 48, END! at 60,
// the footer at 68.
const Spoilt kSpoilt[] = {
    {"NoFooter", [](auto& t) { t[68] = 'X'; }},
    {"Footer64",
     [](auto& t) {
         t.resize(t.size() - 8);
         t.insert(t.end(), {'N', 'E', 'R', '5', 0, 0, 0, 0, 0x00, 0xD6, 0x1C, 0x80});
     }},
    {"ChunkAreaPastTheFile", [](auto& t) { t[72] = 0x7F; }},
    {"ChunkRunsPastTheArea", [](auto& t) { t[4] = 0x10; }},
    {"NoEnd", [](auto& t) { t[60] = 'X'; }},
    {"SinfCountDiffers", [](auto& t) { t[59] = 3; }},
    {"UnknownMode", [](auto& t) { t[8 + 8 + 3] = 9; }},
    {"LengthNotWholeSectors", [](auto& t) { t[8 + 4 + 3] += 1; }},
    {"PayloadPastTheDataArea", [](auto& t) { t[8 + 20 + 0] = 0x10; }},
    {"EtnfOfABadSize", [](auto& t) { t[7] = 39; }},
};

INSTANTIATE_TEST_SUITE_P(Table, NrgRefuses, testing::ValuesIn(kSpoilt),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NrgReader, RefusesDaoiOffsetsThatSplitASector) {
    Image image(nrgfixture::kDaoDataArea, nrgfixture::DaoExample());
    // CUES is 56 bytes; DAOI's first entry starts at 56 + 8 + 22 and its index-1 offset at +22.
    image.tail()[56 + 8 + 22 + 22 + 3] += 1;
    EXPECT_THROW(ReadNrg(image), formats::FormatError);
    // A last track number past 99, which no disc has.
    Image numbered(nrgfixture::kDaoDataArea, nrgfixture::DaoExample());
    numbered.tail()[56 + 8 + 21] = 144;
    EXPECT_THROW(ReadNrg(numbered), formats::FormatError);
}

}  // namespace
