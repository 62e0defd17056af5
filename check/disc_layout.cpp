/*
 * Turns a list of tracks into the coloured areas of a disc bar, and finds the area under a sector.
 * LayOutDisc walks the tracks once, carrying the end of what it has laid so far, and closes with
 * free space or overflow. AreaAt depends on the order this leaves, with overflow last.
 */
#include "check/disc_layout.h"

#include "formats/cd_geometry.h"

#include <algorithm>

namespace wk::check {

namespace cd = formats::cd;

namespace {
// Capacity counts from the start of the first pregap, while sector 0 comes after it, hence the
// subtraction.
constexpr std::int64_t kEightyMinuteEnd = cd::kEightyMinuteSectors - formats::kPregapSectors;
}

bool EndsAtEightyMinutes(const DiscLayout& layout) { return layout.capacityEnd == kEightyMinuteEnd; }

DiscLayout LayOutDisc(const std::vector<LaidTrack>& tracks, std::int64_t capacityEnd) {
    DiscLayout layout;
    layout.first = -formats::kPregapSectors - cd::kLeadIn;
    layout.capacityEnd = capacityEnd != 0 ? capacityEnd : kEightyMinuteEnd;
    // With no tracks this stays at the bar's left end, so free space fills the whole bar.
    std::int64_t end = layout.first;  // after the last area laid so far
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const LaidTrack& t = tracks[i];
        // Only neighbours are compared, so the tracks of a session must stand together.
        const bool firstOfSession = i == 0 || tracks[i - 1].session != t.session;
        const bool lastOfSession = i + 1 == tracks.size() || tracks[i + 1].session != t.session;
        if (firstOfSession)
            layout.areas.push_back({AreaKind::LeadIn, t.pregapStart - cd::kLeadIn, cd::kLeadIn, t.session, 0, ""});
        // A pregap of 150 from -150 puts the start, and so the label, at 0; the area itself still
        // begins at -150.
        const std::int64_t start = t.pregapStart + t.pregap;
        layout.areas.push_back({t.audio ? AreaKind::AudioTrack : AreaKind::DataTrack, t.pregapStart,
                                t.pregap + t.length, t.session, t.number, std::to_string(start)});
        end = start + t.length;
        if (lastOfSession) {
            const std::int64_t leadOut = t.session == 1 ? cd::kFirstLeadOut : cd::kLaterLeadOut;
            layout.areas.push_back({AreaKind::LeadOut, end, leadOut, t.session, 0, ""});
            end += leadOut;
        }
    }
    if (end < layout.capacityEnd) layout.areas.push_back({AreaKind::Free, end, layout.capacityEnd - end, 0, 0, ""});
    if (end > layout.capacityEnd)
        layout.areas.push_back({AreaKind::Overflow, layout.capacityEnd, end - layout.capacityEnd, 0, 0, ""});
    layout.end = std::max(end, layout.capacityEnd);
    return layout;
}

const Area* AreaAt(const DiscLayout& layout, std::int64_t sector) {
    // Overflow lies over the areas that run past the end; it is what the picture shows there.
    const Area* found = nullptr;
    // No early exit: the last match wins, which lets overflow hide the track or lead-out beneath
    // it.
    for (const Area& area : layout.areas)
        if (sector >= area.first && sector < area.first + area.count) found = &area;
    return found;
}

}  // namespace wk::check
