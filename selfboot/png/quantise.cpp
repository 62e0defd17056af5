#include "selfboot/png/quantise.h"

#include <algorithm>
#include <array>
#include <map>

namespace wk::logo {
namespace {

struct Weighted {
    std::array<int, 3> rgb;
    std::uint64_t count;
};

struct Box {
    std::vector<Weighted> colours;
    int channel = 0;  // the widest channel
    int range = 0;    // its range
    std::uint64_t count = 0;
};

Box MakeBox(std::vector<Weighted> colours) {
    Box box{std::move(colours)};
    for (int c = 0; c < 3; ++c) {
        const auto [low, high] = std::minmax_element(box.colours.begin(), box.colours.end(),
                                                     [c](const Weighted& a, const Weighted& b) { return a.rgb[c] < b.rgb[c]; });
        if (high->rgb[c] - low->rgb[c] > box.range || c == 0) {
            box.range = high->rgb[c] - low->rgb[c];
            box.channel = c;
        }
    }
    for (const Weighted& w : box.colours) box.count += w.count;
    return box;
}

mr::Colour Mean(const Box& box) {
    std::array<std::uint64_t, 3> sum{};
    for (const Weighted& w : box.colours)
        for (int c = 0; c < 3; ++c) sum[c] += std::uint64_t(w.rgb[c]) * w.count;
    const auto channel = [&](int c) { return std::uint8_t((sum[c] + box.count / 2) / box.count); };
    return mr::Colour{channel(0), channel(1), channel(2)};
}

}  // namespace

std::vector<mr::Colour> MedianCut(const std::vector<mr::Colour>& colours, std::uint32_t n) {
    std::map<std::array<int, 3>, std::uint64_t> histogram;
    for (const mr::Colour& colour : colours) ++histogram[{colour.r, colour.g, colour.b}];
    std::vector<Weighted> all;
    for (const auto& [rgb, count] : histogram) all.push_back({rgb, count});

    std::vector<Box> boxes{MakeBox(std::move(all))};
    while (boxes.size() < n) {
        // The box to split: the widest, and of equally wide ones the most used.
        const auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return a.range != b.range ? a.range < b.range : a.count < b.count;
        });
        if (widest->range == 0) break;  // every box holds one colour
        Box box = std::move(*widest);
        boxes.erase(widest);
        const int c = box.channel;
        std::sort(box.colours.begin(), box.colours.end(),
                  [c](const Weighted& a, const Weighted& b) { return a.rgb[c] < b.rgb[c]; });
        // Split after the weighted median, keeping at least one colour on each side.
        std::uint64_t seen = 0;
        std::size_t cut = 1;
        for (; cut < box.colours.size() - 1; ++cut) {
            seen += box.colours[cut - 1].count;
            if (seen * 2 >= box.count) break;
        }
        std::vector<Weighted> upper(box.colours.begin() + std::ptrdiff_t(cut), box.colours.end());
        box.colours.resize(cut);
        boxes.push_back(MakeBox(std::move(box.colours)));
        boxes.push_back(MakeBox(std::move(upper)));
    }
    std::vector<mr::Colour> palette;
    for (const Box& box : boxes) palette.push_back(Mean(box));
    return palette;
}

std::uint8_t Nearest(const std::vector<mr::Colour>& palette, mr::Colour colour) {
    std::size_t best = 0;
    int bestDistance = 1 << 30;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const int dr = palette[i].r - colour.r, dg = palette[i].g - colour.g, db = palette[i].b - colour.b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return std::uint8_t(best);
}

}  // namespace wk::logo
