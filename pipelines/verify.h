// The check after a burn: the disc's table of contents against what was meant, then its
// data sectors read back against their source.
#pragma once

#include "services/job.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wk {

// How the recorder wrote the tracks, which sets the sectors between one and the next:
// track at once, each with its two run-out blocks, the next after the standard pregap
// (and after the lead-out and lead-in of a session that ends); session at once (-dao),
// no run-out, each pregap the sheet's.
enum class WriteMode { TrackAtOnce, SessionAtOnce };

// One track as the disc should hold it.
struct PlannedTrack {
    bool audio = false;
    std::int64_t start = -1;  // its first sector; -1 where any start will do
    std::string source;       // a data track's file of 2048-byte sectors; "" is not read back
    int session = 1;          // its session, counted from 1
    // An audio track's length without its run-out, 0 not checked; a data track's sectors
    // read back, 0 for all of its source.
    std::int64_t sectors = 0;
    std::uint64_t sourceOffset = 0;  // where a data track's first sector lies in its source
    std::int64_t pregap = 0;         // session at once: sectors from where an audio predecessor ends to its start
};
struct PlannedDisc {
    std::vector<PlannedTrack> tracks;  // every track of the disc, in disc order
    bool closed = true;                // the last session closed, else left open
    WriteMode written = WriteMode::TrackAtOnce;
};

// A track of the recorder's table of contents ("track:   2 lba:     11702 ... control: 4").
struct TocTrack {
    int number = 0;
    std::int64_t start = 0;
    bool data = false;  // control bit 2
};
std::vector<TocTrack> ReadToc(const std::string& tocText);
// The lead-out's start ("track:lout lba: ..."), or -1 when the text has none.
std::int64_t ReadLeadOut(const std::string& tocText);

// The sectors the recorder writes for an audio track file with -pad: a WAVE file's
// samples, any other file whole, rounded up to whole 2352-byte sectors.
std::int64_t AudioTrackSectors(const std::string& file);

// What a burn puts on the disc, or without it, `why` that disc cannot be read back
// against its source ("its track 2 is not of ...").
struct BurnPlan {
    std::optional<PlannedDisc> disc;
    std::string why;
};
// What a session-at-once burn (-dao cuefile=) of the CUE sheet puts on a blank disc, as
// the recorder reads the sheet: each track's kind, each audio track's length, each data
// track's sectors in the sheet's file.
BurnPlan PlanCueSheetDisc(const std::string& sheet, bool closed);

// The tracks the disc in `device` holds now, as a plan for them that reads nothing back:
// the earlier sessions of a disc that gets one more.
std::vector<PlannedTrack> TracksOnDisc(JobContext& ctx, const std::string& device);

// What a disc read back and its source say of one data sector.
struct SectorDifference {
    std::int64_t sector = 0;  // on the disc
    std::string holds;        // the disc's first differing bytes, in hexadecimal
    std::string expected;     // the source's bytes there
};

// Reads the disc in options' drive back against `plan`: true after the message "The disc
// was verified: it matches the image."; false after an error message that names what
// differs (the table of contents, an audio track's length, or the first sector that
// differs and what it holds).
bool VerifyDisc(JobContext& ctx, const std::string& device, const PlannedDisc& plan);

}  // namespace wk
