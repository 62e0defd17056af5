// Median-cut colour quantisation: splits the picture's colours, counted by how often
// they occur, into at most n boxes along the widest channel at the median, and takes
// each box's weighted mean as its palette colour.
#pragma once

#include "selfboot/mr_codec.h"

#include <cstdint>
#include <vector>

namespace wk::logo {

// A palette of at most n colours (fewer when the picture has fewer) for the colours;
// n >= 1 and the colours are not empty.
std::vector<mr::Colour> MedianCut(const std::vector<mr::Colour>& colours, std::uint32_t n);

// The index of the palette colour nearest to the colour (squared RGB distance).
std::uint8_t Nearest(const std::vector<mr::Colour>& palette, mr::Colour colour);

}  // namespace wk::logo
