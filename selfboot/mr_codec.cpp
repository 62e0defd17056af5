#include "selfboot/mr_codec.h"

#include "formats/byte_order.h"

#include <algorithm>

namespace wk::mr {
namespace {

// The caller has checked that the four bytes are there.
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t offset) { return formats::Le32(bytes.data() + offset); }

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(std::uint8_t(value >> shift));
}

std::string Hex(std::uint8_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 0xF];
}

// The limits both directions share.
void CheckLimits(std::uint32_t width, std::uint32_t height, std::uint32_t colours) {
    if (width < 1 || width > kMaxWidth)
        throw FormatError("The logo is " + std::to_string(width) + " pixels wide; an MR logo is 1 to 320 pixels wide.");
    if (height < 1 || height > kMaxHeight)
        throw FormatError("The logo is " + std::to_string(height) + " pixels high; an MR logo is 1 to 90 pixels high.");
    if (colours < 1 || colours > kMaxColours)
        throw FormatError("The logo has " + std::to_string(colours) + " colours; an MR logo has 1 to 128 colours.");
}

void PutRun(std::vector<std::uint8_t>& out, std::uint8_t index, std::uint32_t run) {
    if (run == 1) {
        out.push_back(index);
    } else if (run < 128) {
        out.push_back(std::uint8_t(0x80 | run));
    } else if (run < 256) {
        out.push_back(0x81);
        out.push_back(std::uint8_t(run));
    } else {
        out.push_back(0x82);
        out.push_back(std::uint8_t(0x80 | (run - 256)));
    }
    if (run > 1) out.push_back(index);
}

}  // namespace

Image Decode(std::span<const std::uint8_t> file) {
    if (file.size() < kHeaderSize || file[0] != 'M' || file[1] != 'R')
        throw FormatError("This is not an MR logo: it does not begin with the letters MR and a 30-byte header.");
    if (file.size() >= kSizeLimit)
        throw FormatError("The logo file has " + std::to_string(file.size()) +
                          " bytes; it must be smaller than 8,192 bytes to fit IP.BIN.");
    const std::uint32_t declared = ReadU32(file, 2);
    if (declared != file.size())
        throw FormatError("The header gives a file size of " + std::to_string(declared) + " bytes, but the file has " +
                          std::to_string(file.size()) + ".");
    Image image;
    image.width = ReadU32(file, 14);
    image.height = ReadU32(file, 18);
    const std::uint32_t colours = ReadU32(file, 26);
    CheckLimits(image.width, image.height, colours);
    const std::uint32_t dataOffset = ReadU32(file, 10);
    const std::size_t expectedOffset = kHeaderSize + 4 * std::size_t(colours);
    if (dataOffset != expectedOffset)
        throw FormatError("The header puts the pixel data at byte " + std::to_string(dataOffset) + "; after " +
                          std::to_string(colours) + " palette colours it begins at byte " +
                          std::to_string(expectedOffset) + ".");
    if (expectedOffset > file.size()) throw FormatError("The file ends inside the palette.");
    for (std::size_t at = kHeaderSize; at < expectedOffset; at += 4)
        image.palette.push_back(Colour{file[at + 2], file[at + 1], file[at]});

    const std::size_t total = std::size_t(image.width) * image.height;
    image.pixels.reserve(total);
    std::size_t at = expectedOffset;
    const auto next = [&](std::size_t tokenStart) {
        if (at >= file.size())
            throw FormatError("The pixel data ends inside the run that begins at byte " + std::to_string(tokenStart) + ".");
        return file[at++];
    };
    while (image.pixels.size() < total) {
        if (at >= file.size())
            throw FormatError("The pixel data ends after " + std::to_string(image.pixels.size()) + " of " +
                              std::to_string(total) + " pixels.");
        const std::size_t tokenStart = at;
        const std::uint8_t lead = file[at++];
        std::uint32_t run = 1;
        std::uint8_t index = lead;
        if (lead == 0x80) {
            throw FormatError("Byte " + std::to_string(tokenStart) + " is 0x80, a run of no pixels.");
        } else if (lead == 0x81) {
            run = next(tokenStart);
            if (run == 0) throw FormatError("The run at byte " + std::to_string(tokenStart) + " has no pixels.");
            index = next(tokenStart);
        } else if (lead == 0x82) {
            const std::uint8_t second = next(tokenStart);
            if (second & 0x80) {
                run = 256 + (second & 0x7F);
                index = next(tokenStart);
            } else {
                run = 2;
                index = second;
            }
        } else if (lead > 0x82) {
            run = lead & 0x7F;
            index = next(tokenStart);
        }
        if (index >= colours)
            throw FormatError("The run at byte " + std::to_string(tokenStart) + " uses colour " + Hex(index) +
                              ", but the palette has " + std::to_string(colours) + " colours.");
        if (run > total - image.pixels.size())
            throw FormatError("The run at byte " + std::to_string(tokenStart) + " goes past the last of the " +
                              std::to_string(total) + " pixels.");
        image.pixels.insert(image.pixels.end(), run, index);
    }
    if (at != file.size())
        throw FormatError("The file goes on for " + std::to_string(file.size() - at) + " bytes after the last pixel.");
    return image;
}

Image DecodeLogoArea(std::span<const std::uint8_t> area) {
    if (area.size() < kHeaderSize || area[0] != 'M' || area[1] != 'R')
        throw FormatError("The logo area holds no MR logo.");
    const std::uint32_t declared = ReadU32(area, 2);
    if (declared > area.size())
        throw FormatError("The logo's header gives a size of " + std::to_string(declared) +
                          " bytes, more than the logo area holds.");
    return Decode(area.first(declared));
}

std::vector<std::uint8_t> Encode(const Image& image) {
    const std::uint32_t colours = std::uint32_t(std::min<std::size_t>(image.palette.size(), 0xFFFFFFFFu));
    CheckLimits(image.width, image.height, colours);
    if (image.pixels.size() != std::size_t(image.width) * image.height)
        throw FormatError("The picture has " + std::to_string(image.pixels.size()) + " pixels for " +
                          std::to_string(image.width) + " x " + std::to_string(image.height) + ".");
    if (const auto bad = std::find_if(image.pixels.begin(), image.pixels.end(),
                                      [&](std::uint8_t index) { return index >= colours; });
        bad != image.pixels.end())
        throw FormatError("A pixel uses colour " + Hex(*bad) + ", but the palette has " + std::to_string(colours) +
                          " colours.");

    const std::uint32_t dataOffset = std::uint32_t(kHeaderSize + 4 * colours);
    std::vector<std::uint8_t> out{'M', 'R'};
    PutU32(out, 0);  // the file size, filled in at the end
    PutU32(out, 0);
    PutU32(out, dataOffset);
    PutU32(out, image.width);
    PutU32(out, image.height);
    PutU32(out, 0);
    PutU32(out, colours);
    for (const Colour& colour : image.palette) out.insert(out.end(), {colour.b, colour.g, colour.r, 0});
    for (std::size_t at = 0; at < image.pixels.size();) {
        const std::uint8_t index = image.pixels[at];
        std::size_t end = at + 1;
        while (end < image.pixels.size() && image.pixels[end] == index && end - at < kMaxRun) ++end;
        PutRun(out, index, std::uint32_t(end - at));
        at = end;
    }
    const std::uint32_t size = std::uint32_t(out.size());
    for (int i = 0; i < 4; ++i) out[2 + i] = std::uint8_t(size >> (8 * i));
    return out;
}

}  // namespace wk::mr
