// The sox adapter and the MP3 decoder with the conversion command lines Wyvernkiln uses
// for CDDA tracks, on real audio made here with Debian's sox and lame.
#include "tool_run.h"

#include <gtest/gtest.h>

using namespace tools_test;

namespace {

struct WavFormat {
    unsigned format = 0, channels = 0, rate = 0, bits = 0;
    std::uint32_t dataBytes = 0;
};

unsigned le(const std::vector<std::uint8_t>& b, std::size_t at, int width) {
    unsigned value = 0;
    for (int k = width - 1; k >= 0; --k) value = value << 8 | b.at(at + static_cast<std::size_t>(k));
    return value;
}

// Walks the RIFF chunks for "fmt " and "data".
WavFormat readWav(const std::filesystem::path& file) {
    const auto b = readFile(file);
    WavFormat wav;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), "WAVE");
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4));
        const unsigned size = le(b, at + 4, 4);
        if (id == "fmt ") {
            wav.format = le(b, at + 8, 2);
            wav.channels = le(b, at + 10, 2);
            wav.rate = le(b, at + 12, 4);
            wav.bits = le(b, at + 22, 2);
        } else if (id == "data") {
            wav.dataBytes = size;
        }
        at += 8 + size + (size & 1);
    }
    return wav;
}

}  // namespace

TEST(Sox, ConvertsAnotherRateAndLayoutToCdAudio) {
    TempDir dir;
    // 22,050 Hz mono, 8-bit unsigned: nothing in it matches CD audio.
    const RunResult made = run("/usr/bin/sox", {"-n", "-r", "22050", "-c", "1", "-b", "8", "-e", "unsigned-integer",
                                                (dir / "intro.WAV").string(), "synth", "0.5", "sine", "440"});
    ASSERT_EQ(made.status, 0) << made.err;
    const RunResult result = run(toolPath("sox"), {"-S", (dir / "intro.WAV").string(), "-s", "-w", "-r", "44100", "-c",
                                                   "2", (dir / "track01.wav").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    const WavFormat wav = readWav(dir / "track01.wav");
    EXPECT_EQ(wav.format, 1u);  // plain PCM (signed at 16 bits), the WAV form the recorder reads
    EXPECT_EQ(wav.channels, 2u);
    EXPECT_EQ(wav.rate, 44100u);
    EXPECT_EQ(wav.bits, 16u);
    EXPECT_EQ(wav.dataBytes, 22050u * 4);  // half a second of 44.1 kHz stereo 16-bit frames
}

TEST(Sox, PassesSoxErrorsAndStatusThrough) {
    TempDir dir;
    const RunResult missing =
        run(toolPath("sox"), {(dir / "none.wav").string(), "-s", "-w", (dir / "out.wav").string()});
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.err.find("none.wav"), std::string::npos) << missing.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));

    const RunResult bare = run(toolPath("sox"), {});
    EXPECT_EQ(bare.status, 2);
    EXPECT_EQ(bare.err.rfind("usage: sox ", 0), 0u) << bare.err;
}

// The CDDA command line gives CD audio whatever the MP3 holds: a mono MP3 comes out
// with two channels, as the recorder takes nothing else.
TEST(Mpg123, DecodesAnMp3WithTheCddaCommandLine) {
    const struct {
        const char* rate;
        const char* channels;
    } sources[] = {{"44100", "2"}, {"44100", "1"}, {"22050", "1"}};
    for (const auto& source : sources) {
        SCOPED_TRACE(std::string(source.rate) + " Hz, channels " + source.channels);
        TempDir dir;
        ASSERT_EQ(run("/usr/bin/sox", {"-n", "-r", source.rate, "-c", source.channels, "-b", "16",
                                       (dir / "song.wav").string(), "synth", "1", "sine", "440"})
                      .status,
                  0);
        const RunResult encoded =
            run("/usr/bin/lame", {"--quiet", (dir / "song.wav").string(), (dir / "song.mp3").string()});
        ASSERT_EQ(encoded.status, 0) << encoded.err;
        const RunResult result =
            run(toolPath("mpg123"), {"-r", "44100", "-w", (dir / "track00.wav").string(), (dir / "song.mp3").string()});
        ASSERT_EQ(result.status, 0) << result.err;
        const WavFormat wav = readWav(dir / "track00.wav");
        EXPECT_EQ(wav.format, 1u);
        EXPECT_EQ(wav.channels, 2u);
        EXPECT_EQ(wav.rate, 44100u);
        EXPECT_EQ(wav.bits, 16u);
        // One second, give or take the encoder's padding frames.
        EXPECT_NEAR(static_cast<double>(wav.dataBytes) / (44100 * 4), 1.0, 0.1);
    }
}

TEST(Mpg123, PassesErrorsAndStatusThrough) {
    TempDir dir;
    const RunResult missing =
        run(toolPath("mpg123"), {"-r", "44100", "-w", (dir / "out.wav").string(), (dir / "none.mp3").string()});
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.err.find("none.mp3"), std::string::npos) << missing.err;

    const RunResult bare = run(toolPath("mpg123"), {});
    EXPECT_EQ(bare.status, 2);
    EXPECT_EQ(bare.err.rfind("usage: mpg123 ", 0), 0u) << bare.err;
}
