// The picture of a disc as data: a bar from the start of the first lead-in to the end of
// an 80-minute CD-R, its areas drawn to scale and coloured by kind. Addresses are
// logical sectors (LBA 0 = MSF 00:02:00), so the bar starts 4650 sectors before 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wk::check {

enum class AreaKind { LeadIn, LeadOut, AudioTrack, DataTrack, Free, Overflow };

struct Area {
    AreaKind kind = AreaKind::Free;
    std::int64_t first = 0;  // first sector
    std::int64_t count = 0;  // sectors
    int session = 0;         // 0 for free space
    int track = 0;           // 0 unless a track
    std::string label;       // a track's start sector, as written under it
};

struct DiscLayout {
    std::int64_t first = 0;  // the bar's left end
    std::int64_t end = 0;    // its right end: the 80-minute end, or further for an oversized disc
    std::int64_t capacityEnd = 0;  // the 80-minute end
    std::vector<Area> areas;
};

// Whether the layout's capacity is a CD's 80 minutes (else a GD-ROM's high-density area).
bool EndsAtEightyMinutes(const DiscLayout& layout);

// One track as the layout needs it: its session, number, kind, where its pregap starts
// and its whole length with the pregap.
struct LaidTrack {
    int session = 1;
    int number = 1;
    bool audio = false;
    std::int64_t pregapStart = 0;
    std::int64_t pregap = 0;
    std::int64_t length = 0;  // after the pregap
};

// Lead-in before each session's first track, lead-out after its last, the tracks, the
// free space to the disc's end and what runs past it. The end is an 80-minute CD-R's
// unless `capacityEnd` gives another (a GD-ROM's).
DiscLayout LayOutDisc(const std::vector<LaidTrack>& tracks, std::int64_t capacityEnd = 0);

// The area under a sector, or nullptr outside the bar.
const Area* AreaAt(const DiscLayout& layout, std::int64_t sector);

}  // namespace wk::check
