// A picture of black and white pixels at random, the same for the same seed: the worst
// case for the MR logo's run-length coding, which no number of colours makes fit.
#pragma once

#include <QImage>

#include <cstdint>

namespace wk::test {

inline QImage NoisePicture(int width, int height, std::uint32_t seed) {
    QImage noise(width, height, QImage::Format_RGB32);
    std::uint32_t state = seed;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525 + 1013904223;
            noise.setPixel(x, y, state >> 31 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    return noise;
}

}  // namespace wk::test
