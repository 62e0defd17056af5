// The MR codec: the token forms of the format as bytes, round trips over pictures with
// every run length class, and the refusals of broken files.
#include "selfboot/mr_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace wk::mr {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

// An .mr file laid out by hand from the format's table: header, palette (B, G, R, 0),
// then the given run data. Colour i is R = i, G = 5i, B = 7, as Flat makes it. sizeField and offsetField replace the true values when set.
Bytes HandMade(std::uint32_t width, std::uint32_t height, std::uint32_t colours, const Bytes& data,
               long sizeField = -1, long offsetField = -1) {
    Bytes out{'M', 'R'};
    const std::uint32_t size = 30 + 4 * colours + std::uint32_t(data.size());
    Put32(out, sizeField < 0 ? size : std::uint32_t(sizeField));
    Put32(out, 0);
    Put32(out, offsetField < 0 ? 30 + 4 * colours : std::uint32_t(offsetField));
    Put32(out, width);
    Put32(out, height);
    Put32(out, 0);
    Put32(out, colours);
    for (std::uint32_t i = 0; i < colours; ++i) out.insert(out.end(), {7, std::uint8_t(5 * i), std::uint8_t(i), 0});
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes DataOf(const Bytes& file) {
    const std::uint32_t offset = file[10] | file[11] << 8;
    return Bytes(file.begin() + offset, file.end());
}

Image Flat(std::uint32_t width, std::uint32_t height, std::uint32_t colours, std::uint8_t index) {
    Image image{width, height, std::vector<Colour>(colours), std::vector<std::uint8_t>(std::size_t(width) * height, index)};
    for (std::uint32_t i = 0; i < colours; ++i) image.palette[i] = Colour{std::uint8_t(i), std::uint8_t(i * 5), 7};
    return image;
}

// A picture whose first run pixels have the index and whose other pixels have index 0;
// tokens are the whole pixel data that the format gives for it.
struct RunCase {
    std::uint32_t width, height, run;
    std::uint8_t index;
    Bytes tokens;
};

TEST(MrCodec, RunsAreWrittenAndReadInTheirShortestForm) {
    const RunCase cases[] = {
        {300, 1, 300, 7, {0x82, 0xAC, 0x07}},
        {5, 1, 5, 3, {0x85, 0x03}},
        {2, 1, 2, 9, {0x82, 0x09}},
        {200, 1, 200, 1, {0x81, 0xC8, 0x01}},
        {1, 1, 1, 0x7F, {0x7F}},
        {127, 1, 127, 4, {0xFF, 0x04}},
        {128, 1, 128, 4, {0x81, 0x80, 0x04}},
        {255, 1, 255, 4, {0x81, 0xFF, 0x04}},
        {256, 1, 256, 4, {0x82, 0x80, 0x04}},
        {320, 2, 383, 4, {0x82, 0xFF, 0x04, 0x82, 0x81, 0x00}},
        {192, 2, 384, 4, {0x82, 0xFF, 0x04, 0x04}},
        {53, 11, 583, 4, {0x82, 0xFF, 0x04, 0x81, 0xC8, 0x04}},
        {150, 2, 300, 7, {0x82, 0xAC, 0x07}},  // a run goes on across rows
        {4, 1, 3, 5, {0x83, 0x05, 0x00}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE("run of " + std::to_string(c.run) + " in " + std::to_string(c.width) + " x " + std::to_string(c.height));
        Image image = Flat(c.width, c.height, 128, 0);
        std::fill_n(image.pixels.begin(), c.run, c.index);
        EXPECT_EQ(DataOf(Encode(image)), c.tokens);
        EXPECT_EQ(Decode(HandMade(c.width, c.height, 128, c.tokens)), image);
    }
}

TEST(MrCodec, HeaderAndPaletteFollowTheLayout) {
    Image image = Flat(3, 2, 2, 1);
    image.palette = {Colour{0x11, 0x22, 0x33}, kTransparent};
    image.pixels = {0, 1, 1, 0, 0, 0};
    const Bytes expected = {'M', 'R', 43, 0, 0, 0, 0, 0, 0, 0, 38, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                            2, 0, 0, 0, 0x33, 0x22, 0x11, 0, 0xC0, 0xC0, 0xC0, 0, 0x00, 0x82, 0x01, 0x83, 0x00};
    EXPECT_EQ(Encode(image), expected);
    EXPECT_EQ(Decode(expected), image);
}

// Pictures with runs of every length class, one colour and 127, at the largest size.
TEST(MrCodec, RoundTripsGeneratedPictures) {
    std::vector<Image> pictures;
    pictures.push_back(Flat(320, 90, 1, 0));
    Image classes = Flat(320, 90, 127, 0);
    const std::uint32_t lengths[] = {1, 2, 3, 126, 127, 128, 129, 254, 255, 256, 257, 382, 383, 384, 767, 1000};
    std::size_t at = 0;
    for (std::size_t i = 0; at < classes.pixels.size(); ++i) {
        const std::uint32_t run = lengths[i % std::size(lengths)];
        for (std::uint32_t k = 0; k < run && at < classes.pixels.size(); ++k) classes.pixels[at++] = std::uint8_t(i % 127);
    }
    pictures.push_back(classes);
    Image noise = Flat(97, 13, 127, 0);
    std::uint32_t state = 12345;
    for (std::uint8_t& pixel : noise.pixels) {
        state = state * 1103515245 + 12345;
        pixel = std::uint8_t((state >> 16) % 127);
    }
    pictures.push_back(noise);
    pictures.push_back(Flat(1, 1, 128, 127));
    for (const Image& picture : pictures) {
        SCOPED_TRACE(std::to_string(picture.width) + " x " + std::to_string(picture.height));
        const Bytes file = Encode(picture);
        EXPECT_EQ(file[2] | file[3] << 8 | file[4] << 16, int(file.size()));
        ASSERT_LT(file.size(), kSizeLimit);
        EXPECT_EQ(Decode(file), picture);
    }
}

TEST(MrCodec, LogoAreaIgnoresTheZerosAfterTheLogo) {
    const Image image = Flat(100, 50, 3, 2);
    Bytes area = Encode(image);
    area.resize(8192, 0);
    EXPECT_EQ(DecodeLogoArea(area), image);
    EXPECT_THROW(DecodeLogoArea(Bytes(8192, 0)), FormatError);
}

struct Refusal {
    const char* name;
    Bytes file;
    std::string says;  // a piece of the message
};

TEST(MrCodec, BrokenFilesAreRefusedWithTheReason) {
    Bytes badMagic = HandMade(2, 1, 1, {0x82, 0x00});
    badMagic[1] = 'X';
    Bytes tooLarge = HandMade(320, 90, 1, Bytes(8192, 0x00));
    const Refusal cases[] = {
        {"short", {'M', 'R', 0}, "not an MR logo"},
        {"magic", badMagic, "not an MR logo"},
        {"size field", HandMade(2, 1, 1, {0x82, 0x00}, 41), "file size of 41 bytes, but the file has 36"},
        {"data offset", HandMade(2, 1, 1, {0x82, 0x00}, -1, 30), "pixel data at byte 30"},
        {"zero width", HandMade(0, 1, 1, {}), "0 pixels wide"},
        {"too wide", HandMade(321, 1, 1, {0x81, 0xFF, 0, 0x82, 0xC2, 0}), "321 pixels wide"},
        {"too high", HandMade(1, 91, 1, {0xDB, 0}), "91 pixels high"},
        {"no colours", HandMade(1, 1, 0, {0}), "0 colours"},
        {"129 colours", HandMade(1, 1, 129, {0}), "129 colours"},
        {"too large", tooLarge, "smaller than 8,192 bytes"},
        {"run of 0x80", HandMade(2, 1, 1, {0x80, 0x00}), "0x80, a run of no pixels"},
        {"0x81 of zero", HandMade(2, 1, 1, {0x81, 0x00, 0x00}), "has no pixels"},
        {"index outside palette", HandMade(2, 1, 2, {0x00, 0x02}), "colour 0x02, but the palette has 2"},
        {"run index outside palette", HandMade(3, 1, 2, {0x83, 0x05}), "colour 0x05"},
        {"index with bit 7", HandMade(300, 1, 128, {0x82, 0xAC, 0x80}), "colour 0x80"},
        {"ends inside a token", HandMade(5, 1, 1, {0x85}), "ends inside the run that begins at byte 34"},
        {"ends inside a long run", HandMade(300, 1, 1, {0x82, 0xAC}), "ends inside the run"},
        {"too few pixels", HandMade(4, 1, 1, {0x83, 0x00}), "ends after 3 of 4 pixels"},
        {"run past the end", HandMade(4, 1, 1, {0x85, 0x00}), "goes past the last of the 4 pixels"},
        {"data after the pixels", HandMade(2, 1, 1, {0x82, 0x00, 0x00}), "goes on for 1 bytes"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Decode(c.file);
            ADD_FAILURE() << "decoded";
        } catch (const FormatError& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}

TEST(MrCodec, EncoderRefusesPicturesTheFormatCannotHold) {
    Image wrongCount = Flat(4, 4, 2, 0);
    wrongCount.pixels.pop_back();
    Image badIndex = Flat(4, 4, 2, 0);
    badIndex.pixels[5] = 2;
    for (const Image& image : {Flat(321, 1, 1, 0), Flat(1, 91, 1, 0), Flat(1, 1, 129, 0), Flat(1, 1, 0, 0), wrongCount, badIndex})
        EXPECT_THROW(Encode(image), FormatError);
}

}  // namespace
}  // namespace wk::mr
