// Pictures (PNG and whatever else Qt's image reader knows) made into MR logos, and MR
// logos made into pictures for the preview.
//
// A picture larger than 320 x 90 is scaled down to fit, keeping its aspect ratio.
// Fully transparent pixels become the transparent colour C0 C0 C0; partly transparent
// ones are blended over the licence screen's white. The colours are reduced to at
// most 127 by median cut, without dithering (dither noise breaks the runs that keep a
// logo small). When the file comes out at 8,192 bytes or more, fewer colours are tried
// step by step until it fits.
#pragma once

#include "selfboot/mr_codec.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace wk::logo {

// The licence screen's background, which transparent pixels show.
inline constexpr mr::Colour kLicenceBackground{0xFF, 0xFF, 0xFF};

struct Imported {
    mr::Image image;
    std::vector<std::uint8_t> file;  // the .mr file, smaller than 8,192 bytes
    // What was done to the picture, one sentence each, for the user (scaling, colours).
    std::vector<std::string> notes;
};

// Makes the picture into a logo. Throws mr::FormatError with the reason when nothing
// fits in 8,192 bytes.
Imported FromPicture(const QImage& picture);
// Reads the file with Qt's image reader, then as FromPicture. Throws mr::FormatError
// when the file cannot be read as a picture.
Imported FromPictureFile(const std::string& path);

// The logo as a picture: transparent pixels have alpha 0.
QImage ToPicture(const mr::Image& image);

// Saves the logo into the folder as name + ".mr" (".mr" is not doubled) through a
// temporary file, and returns the path. Throws mr::FormatError for a name that is
// empty or holds a folder separator.
std::string SaveLogo(const std::string& folder, const std::string& name, const std::vector<std::uint8_t>& file);

}  // namespace wk::logo
