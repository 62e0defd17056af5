// Writes the seed corpus of the MR fuzz target: small logos with every token form, and
// a few broken ones that stop in each check. Run: make_mr_seeds <folder>.
#include "selfboot/mr_codec.h"
#include "tests/fuzz/seeds.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Write(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes) {
    fuzzseeds::Write(folder, name + ".mr", bytes);
}

wk::mr::Image Picture(std::uint32_t width, std::uint32_t height, std::uint32_t colours) {
    wk::mr::Image image{width, height, {}, std::vector<std::uint8_t>(std::size_t(width) * height)};
    for (std::uint32_t i = 0; i < colours; ++i) image.palette.push_back({std::uint8_t(i), std::uint8_t(255 - i), 0xC0});
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder;
    if (!fuzzseeds::Folder(argc, argv, folder)) return 2;

    // Runs of 1, 2, 3..127, 128..255 and 256..383 pixels, across rows.
    wk::mr::Image runs = Picture(40, 30, 5);
    std::size_t at = 0;
    for (std::uint32_t run : {1u, 2u, 3u, 100u, 127u, 128u, 200u, 255u, 256u, 300u, 383u}) {
        for (std::uint32_t k = 0; k < run && at < runs.pixels.size(); ++k) runs.pixels[at++] = std::uint8_t(run % 5);
    }
    const Bytes good = wk::mr::Encode(runs);
    Write(folder, "runs", good);

    wk::mr::Image wide = Picture(320, 90, 127);
    for (std::size_t i = 0; i < wide.pixels.size(); ++i) wide.pixels[i] = std::uint8_t((i / 320 * 3 + i % 320 / 40) % 127);
    Write(folder, "largest", wk::mr::Encode(wide));
    Write(folder, "one-pixel", wk::mr::Encode(Picture(1, 1, 1)));

    Bytes area = good;
    area.resize(8192, 0);
    Write(folder, "logo-area", area);

    Bytes truncated(good.begin(), good.end() - 1);
    truncated[2] = std::uint8_t(truncated.size());
    truncated[3] = std::uint8_t(truncated.size() >> 8);
    Write(folder, "truncated", truncated);
    Bytes zeroRun = good;
    zeroRun[30 + 4 * 5] = 0x80;
    Write(folder, "zero-run", zeroRun);
    Bytes badIndex = good;
    badIndex[30 + 4 * 5] = 0x7F;
    Write(folder, "bad-index", badIndex);
    Bytes badOffset = good;
    badOffset[10] = 30;
    Write(folder, "bad-offset", badOffset);
    return 0;
}
