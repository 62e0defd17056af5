// The MR picture format of the licence-screen logo: a 30-byte little-endian header, a
// palette of B, G, R, A entries, then run-length coded palette indices, row by row
// from the top. A logo must fit the 8,192-byte logo area of IP.BIN with room to spare
// (the whole file under 8,192 bytes), be at most 320 x 90 pixels and use at most 128
// colours; the colour C0 C0 C0 is transparent and shows the licence screen behind it.
//
// Runs: an index byte 0x00..0x7F is one pixel; 0x80|N, I is N pixels (2 <= N <= 127);
// 0x81, N, I is N pixels (128 <= N <= 255); 0x82, 0x80|(N-256), I is N pixels
// (256 <= N <= 383). The codec needs nothing but the standard library and the header-
// only formats/byte_order.h, so that the fuzz target and the tools can build it alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace wk::mr {

inline constexpr std::uint32_t kMaxWidth = 320;
inline constexpr std::uint32_t kMaxHeight = 90;
inline constexpr std::uint32_t kMaxColours = 128;
// The most colours that every reader of the format accepts; what the importer makes.
inline constexpr std::uint32_t kImportColours = 127;
// A file must be smaller than this to fit the logo area.
inline constexpr std::size_t kSizeLimit = 8192;
inline constexpr std::size_t kHeaderSize = 30;
inline constexpr std::uint32_t kMaxRun = 383;

struct Colour {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr Colour kTransparent{0xC0, 0xC0, 0xC0};

// A decoded logo: width x height palette indices, row-major from the top row.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<Colour> palette;
    std::vector<std::uint8_t> pixels;
    friend bool operator==(const Image&, const Image&) = default;
};

// Why a file is not a valid MR logo, or why a picture cannot be written as one; what()
// is a sentence for the user.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes a whole .mr file. Checks the magic, the header's file size against the
// length, the data offset against the palette, the limits, every token and index, and
// that exactly width x height pixels come out with no data after them. Throws
// FormatError.
Image Decode(std::span<const std::uint8_t> file);

// Decodes the logo held in IP.BIN's logo area: the file that the area begins with,
// as long as its header says, the zeros after it ignored. Throws FormatError.
Image DecodeLogoArea(std::span<const std::uint8_t> area);

// Encodes with the shortest tokens (runs longer than 383 are split). Throws FormatError
// when the picture breaks the limits of dimensions or colours, its pixel count is not
// width x height, or an index is outside the palette. The result may still be too large
// for the logo area: check it against kSizeLimit.
std::vector<std::uint8_t> Encode(const Image& image);

}  // namespace wk::mr
