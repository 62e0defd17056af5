// The CUE sheet reader: a multisession sheet laid out on the disc, and sheets it refuses.
#include "formats/cue_sheet.h"

#include <gtest/gtest.h>

namespace {

using namespace formats::cue;
using formats::TrackKind;

TEST(CueSheet, LaysOutAnAudioDataSheetOfTwoFiles) {
    const CueSheet sheet = ParseCue(
        "\xEF\xBB\xBF" "CATALOG 0000000000000\r\n"
        "FILE \"track 01.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE \"x\"\r\n    INDEX 01 00:00:00\r\n"
        "REM SESSION 02\r\nFILE data.bin BINARY\r\n  TRACK 02 MODE2/2352\r\n    INDEX 00 00:00:00\r\n    INDEX 01 00:02:00\r\n");
    ASSERT_EQ(sheet.files.size(), 2u);
    EXPECT_EQ(sheet.files[0].name, "track 01.wav");
    EXPECT_EQ(sheet.files[0].type, FileType::Wave);
    ASSERT_EQ(sheet.tracks.size(), 2u);
    EXPECT_EQ(sheet.tracks[1].session, 2);
    // The WAVE's samples are 302 sectors; the data file holds a stored pregap and 1000 sectors.
    const std::uint64_t bytes[] = {302 * 2352, 1150 * 2352}, starts[] = {44, 0};
    const auto tracks = LayOut(sheet, bytes, starts);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].startLba, 0);
    EXPECT_EQ(tracks[0].length, 302);
    EXPECT_EQ(tracks[0].dataOffset, 44u);
    // After session 1: lead-out 6750 and lead-in 4500, then the 150-sector pregap.
    EXPECT_EQ(tracks[1].startLba, 11702);
    EXPECT_EQ(tracks[1].pregap, 150);
    EXPECT_EQ(tracks[1].length, 1000);
    EXPECT_EQ(tracks[1].kind, TrackKind::Mode2);
    EXPECT_EQ(tracks[1].userOffset, 24u);
    EXPECT_EQ(tracks[1].dataOffset, 150u * 2352);
    EXPECT_EQ(tracks[1].file, 1);
}

TEST(CueSheet, TracksOfOneFileEndWhereTheNextBegins) {
    const CueSheet sheet = ParseCue("FILE disc.bin BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"
                                    "TRACK 02 AUDIO\nPREGAP 00:02:00\nINDEX 01 00:10:00\n");
    // Track 2's samples start at 750 sectors of 2048 bytes into the file.
    const std::uint64_t bytes[] = {750 * 2048 + 100 * 2352}, starts[] = {0};
    const auto tracks = LayOut(sheet, bytes, starts);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].length, 750);
    // A PREGAP is not in the file but takes its place on the disc.
    EXPECT_EQ(tracks[1].startLba, 750 + 150);
    EXPECT_EQ(tracks[1].pregap, 150);
    // Its sectors are 2352 bytes, after 750 of 2048: the file's last 100.
    EXPECT_EQ(tracks[1].dataOffset, 750u * 2048);
    EXPECT_EQ(tracks[1].length, 100);
}

TEST(CueSheet, RefusesWhatItCannotLayOut) {
    const char* bad[] = {
        "TRACK 01 AUDIO\nINDEX 01 00:00:00\n",                              // no FILE
        "FILE a.bin BINARY\nTRACK 01 CDG\nINDEX 01 00:00:00\n",             // unknown mode
        "FILE a.bin BINARY\nTRACK 01 AUDIO\n",                              // no INDEX 01
        "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n",           // 75 frames
        "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 00 00:03:00\nINDEX 01 00:02:00\n",
        "FILE a.bin BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\nINDEX 01 00:01:00\n",
        "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:05:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n",
        "FILE \"a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",         // unclosed quote
        "REM only a comment\n",
    };
    for (const char* text : bad) EXPECT_THROW(ParseCue(text), formats::FormatError) << text;
    // A track that starts past the end of its file.
    const CueSheet sheet = ParseCue("FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:10:00\n");
    const std::uint64_t bytes[] = {100 * 2352}, starts[] = {0};
    EXPECT_THROW(LayOut(sheet, bytes, starts), formats::FormatError);
}

}  // namespace
