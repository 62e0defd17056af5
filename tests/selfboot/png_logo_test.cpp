// Pictures drawn here, saved as PNG and made into MR logos: transparency, colours,
// scaling, the size budget with its colour reduction, and the refusals. The logos are
// judged by decoding them and comparing with the pictures drawn.
#include "selfboot/mr_codec.h"
#include "selfboot/png/png_logo.h"
#include "tests/support/noise_picture.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace wk::logo {
namespace {

class PngLogo : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Saves the picture as PNG and imports it from there.
    Imported Import(const QImage& picture) {
        const QString path = dir.filePath("picture.png");
        EXPECT_TRUE(picture.save(path, "PNG"));
        return FromPictureFile(path.toStdString());
    }
    QTemporaryDir dir;
};

mr::Colour At(const mr::Image& image, int x, int y) { return image.palette.at(image.pixels.at(std::size_t(y) * image.width + std::size_t(x))); }

int Distance(mr::Colour a, QRgb b) {
    return std::abs(a.r - qRed(b)) + std::abs(a.g - qGreen(b)) + std::abs(a.b - qBlue(b));
}

// Columns: transparent, half-transparent red, opaque C0 C0 C0, blue, a green gradient.
TEST_F(PngLogo, TransparencyAndFewColoursComeThroughExactly) {
    QImage picture(60, 20, QImage::Format_ARGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            QRgb pixel = qRgba(10, 20, 30, 0);
            if (x >= 10 && x < 20) pixel = qRgba(255, 0, 0, 128);
            if (x >= 20 && x < 30) pixel = qRgb(0xC0, 0xC0, 0xC0);
            if (x >= 30 && x < 40) pixel = qRgb(0, 0, 255);
            if (x >= 40) pixel = qRgb(0, 100 + 5 * (x - 40), 0);
            picture.setPixel(x, y, pixel);
        }
    const Imported logo = Import(picture);
    const mr::Image decoded = mr::Decode(logo.file);
    EXPECT_EQ(decoded, logo.image);
    EXPECT_EQ(decoded.width, 60u);
    EXPECT_EQ(decoded.height, 20u);
    EXPECT_TRUE(logo.notes.empty());
    // 1 transparent + red blend + grey + blue + 20 greens: all kept as they are.
    EXPECT_EQ(decoded.palette.size(), 24u);
    EXPECT_EQ(At(decoded, 3, 5), mr::kTransparent);
    // Half-transparent red over the licence screen's white.
    const mr::Colour blend = At(decoded, 15, 5);
    EXPECT_EQ(blend.r, 255);
    EXPECT_NEAR(blend.g, 127, 1);
    EXPECT_NEAR(blend.b, 127, 1);
    // An opaque pixel never turns transparent, even in the transparent colour.
    EXPECT_NE(At(decoded, 25, 5), mr::kTransparent);
    EXPECT_LE(Distance(At(decoded, 25, 5), qRgb(0xC0, 0xC0, 0xC0)), 1);
    EXPECT_EQ(At(decoded, 35, 19), (mr::Colour{0, 0, 255}));
    for (int x = 40; x < 60; ++x) EXPECT_EQ(At(decoded, x, 0), (mr::Colour{0, std::uint8_t(100 + 5 * (x - 40)), 0}));
    // Only fully transparent pixels use the transparent colour.
    for (int y = 0; y < 20; ++y)
        for (int x = 10; x < 60; ++x) ASSERT_NE(At(decoded, x, y), mr::kTransparent) << x << "," << y;
}

// A photo-like picture: smooth gradients in two directions with a little grain. It
// needs fewer colours to fit, and the picture stays close to what was drawn.
TEST_F(PngLogo, GradientIsReducedUntilItFitsAndStaysClose) {
    QImage picture(320, 90, QImage::Format_RGB32);
    std::uint32_t state = 7;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 320; ++x) {
            state = state * 1664525 + 1013904223;
            const int grain = int(state >> 27) - 16;
            picture.setPixel(x, y, qRgb(std::clamp(x * 255 / 319 + grain, 0, 255), std::clamp(y * 255 / 89 + grain, 0, 255),
                                        std::clamp(255 - x * 200 / 319, 0, 255)));
        }
    const Imported logo = Import(picture);
    ASSERT_LT(logo.file.size(), 8192u);
    const mr::Image decoded = mr::Decode(logo.file);
    EXPECT_LT(decoded.palette.size(), 127u);
    ASSERT_EQ(logo.notes.size(), 1u) << logo.file.size();
    EXPECT_NE(logo.notes[0].find("reduced from 127 to " + std::to_string(decoded.palette.size()) + " colours"),
              std::string::npos)
        << logo.notes[0];
    long total = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 320; ++x) total += Distance(At(decoded, x, y), picture.pixel(x, y));
    // Far from one colour for all (about 60), near the grain itself (8).
    EXPECT_LT(double(total) / (320 * 90 * 3), 24.0) << logo.notes[0];  // mean error per channel
}

struct ScaleCase {
    int width, height;
    std::uint32_t fittedWidth, fittedHeight;
};

TEST_F(PngLogo, LargePicturesAreScaledDownKeepingTheirShape) {
    const ScaleCase cases[] = {{1280, 240, 320, 60}, {100, 900, 10, 90}, {640, 180, 320, 90}, {320, 91, 316, 90}};
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        QImage picture(c.width, c.height, QImage::Format_ARGB32);
        picture.fill(qRgba(0, 0, 0, 0));
        for (int y = c.height / 4; y < c.height * 3 / 4; ++y)
            for (int x = c.width / 4; x < c.width * 3 / 4; ++x) picture.setPixel(x, y, qRgb(200, 30, 40));
        const Imported logo = Import(picture);
        const mr::Image decoded = mr::Decode(logo.file);
        EXPECT_EQ(decoded.width, c.fittedWidth);
        EXPECT_EQ(decoded.height, c.fittedHeight);
        ASSERT_EQ(logo.notes.size(), 1u);
        EXPECT_NE(logo.notes[0].find("scaled down from " + std::to_string(c.width) + " x " + std::to_string(c.height)),
                  std::string::npos);
        // The corners were transparent and stay so; the middle is the red drawn.
        EXPECT_EQ(At(decoded, 0, 0), mr::kTransparent);
        EXPECT_LE(Distance(At(decoded, int(c.fittedWidth / 2), int(c.fittedHeight / 2)), qRgb(200, 30, 40)), 6);
    }
}

std::uint32_t Crc32(const QByteArray& bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= std::uint8_t(byte);
        for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

void PutBig32(QByteArray& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.append(char(value >> shift));
}

void PutChunk(QByteArray& png, const char* type, const QByteArray& data) {
    PutBig32(png, std::uint32_t(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    png += typed;
    PutBig32(png, Crc32(typed));
}

// An opaque 8-bit RGB PNG, written chunk by chunk from the PNG layout: the left half
// of every row red, the right half blue. Rows after the first use the "up" filter, so
// that the pixel data is nearly all zeros and compresses to little.
QByteArray StripesPng(std::uint32_t width, std::uint32_t height) {
    QByteArray header;
    PutBig32(header, width);
    PutBig32(header, height);
    header.append("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter choice, no interlace
    const qsizetype row = 1 + 3 * qsizetype(width);
    QByteArray raw(row * qsizetype(height), '\0');
    for (std::uint32_t x = 0; x < width; ++x) raw[1 + 3 * x + (x < width / 2 ? 0 : 2)] = char(0xFF);
    for (std::uint32_t y = 1; y < height; ++y) raw[row * y] = 2;
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", qCompress(raw, 1).mid(4));  // qCompress puts the length before the zlib stream
    PutChunk(png, "IEND", {});
    return png;
}

// A camera's photo, 6,000 x 6,000, takes 144 MB as Qt's picture, more than Qt reads
// by default.
TEST_F(PngLogo, CameraSizedPictureIsReadAtTheLogosSize) {
    const QString path = dir.filePath("camera.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.write(StripesPng(6000, 6000)) > 0);
    file.close();
    const Imported logo = FromPictureFile(path.toStdString());
    EXPECT_EQ(logo.image.width, 90u);
    EXPECT_EQ(logo.image.height, 90u);
    ASSERT_FALSE(logo.notes.empty());
    EXPECT_NE(logo.notes[0].find("scaled down from 6000 x 6000 to 90 x 90"), std::string::npos) << logo.notes[0];
    EXPECT_LE(Distance(At(logo.image, 20, 45), qRgb(255, 0, 0)), 6);
    EXPECT_LE(Distance(At(logo.image, 70, 45), qRgb(0, 0, 255)), 6);
}

TEST_F(PngLogo, PicturesThatCannotFitOrBeReadAreRefused) {
    try {
        Import(test::NoisePicture(320, 90, 1));
        ADD_FAILURE() << "imported";
    } catch (const mr::FormatError& error) {
        EXPECT_NE(std::string(error.what()).find("even with 2 colours it takes"), std::string::npos) << error.what();
    }

    const QString text = dir.filePath("not-a-picture.png");
    std::ofstream(text.toStdString()) << "hello";
    try {
        FromPictureFile(text.toStdString());
        ADD_FAILURE() << "imported";
    } catch (const mr::FormatError& error) {
        EXPECT_NE(std::string(error.what()).find("cannot be read"), std::string::npos) << error.what();
    }
}

TEST_F(PngLogo, SavedUnderTheGivenNameInTheFolder) {
    const std::vector<std::uint8_t> bytes{'M', 'R', 1, 2, 3};
    EXPECT_EQ(SaveLogo(dir.path().toStdString(), "my logo", bytes), dir.filePath("my logo.mr").toStdString());
    EXPECT_EQ(SaveLogo(dir.path().toStdString(), "Other.MR", bytes), dir.filePath("Other.MR").toStdString());
    QFile saved(dir.filePath("my logo.mr"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("MR\1\2\3"));
    for (const char* bad : {"", "../escape", "a/b", ".."}) EXPECT_THROW(SaveLogo(dir.path().toStdString(), bad, bytes), mr::FormatError) << bad;
    EXPECT_FALSE(QFile::exists(dir.filePath("../escape.mr")));
}

TEST_F(PngLogo, PreviewPictureShowsTransparencyAsAlpha) {
    const mr::Image image{2, 1, {mr::kTransparent, {1, 2, 3}}, {0, 1}};
    const QImage picture = ToPicture(image);
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    EXPECT_EQ(picture.pixel(1, 0), qRgb(1, 2, 3));
}

// The logo the build draws into the application folder: a valid MR logo that fills the
// area's 320 x 90 with a transparent ground.
TEST(DefaultLogo, ShippedLogoDecodes) {
    QFile file(WK_TEST_APP_DIR "iplogos/Wyvernkiln.mr");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const mr::Image logo = mr::Decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
    EXPECT_EQ(logo.width, 320u);
    EXPECT_EQ(logo.height, 90u);
    EXPECT_EQ(At(logo, 0, 0), mr::kTransparent);
    EXPECT_EQ(At(logo, 319, 89), mr::kTransparent);
    const auto drawn = std::count_if(logo.pixels.begin(), logo.pixels.end(),
                                     [&](std::uint8_t index) { return logo.palette[index] != mr::kTransparent; });
    EXPECT_GT(drawn, 320 * 90 / 10);
}

}  // namespace
}  // namespace wk::logo
