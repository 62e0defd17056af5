// The disc in the virtual drive: its sessions and tracks as a CD-R recorder lays them
// out, the faults it was set up with, and the folder that keeps it from one program run
// to the next (WK_VIRTUAL_DISC).
//
// The folder holds `state` (a few text lines, see disc.cpp) and `sectors`, the written
// sectors at LBA x 2352 bytes: 2352 bytes of an audio sector, or the 2048 bytes of user
// data of a data sector at the start of its slot. A folder without `state` is a blank.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vdrive {

enum class TrackMode { Audio, Mode1, Mode2Form1 };
enum class WriteType { TrackAtOnce, SessionAtOnce };

struct Track {
    int number = 0;
    TrackMode mode = TrackMode::Audio;
    std::int64_t start = 0;    // LBA of index 1
    std::int64_t sectors = 0;  // written after `start`
    std::int64_t pregap = 0;   // before `start`
    std::int64_t runOut = 0;   // after the data, 2 when the track was closed track-at-once
    bool open = false;         // still being written
    std::int64_t End() const { return start + sectors + runOut; }
};

struct Session {
    std::vector<Track> tracks;
    bool closed = false;
    bool nextAllowed = false;  // closed with a pointer to a next session (wodim -multi)
    bool xa = false;           // CD-ROM XA session format
    std::int64_t leadOut = 0;  // LBA where its lead-out starts, once closed
};

// The faults of WK_VIRTUAL_FAULT, comma-separated: nodisc, cdrw, small:SECTORS,
// write-error:SECTOR, corrupt:SECTOR, min-speed:X, short-track:N. cdrw and small describe
// the blank; a written disc's state keeps its kind and size.
struct Faults {
    bool noDisc = false;
    bool rewritable = false;
    std::optional<std::int64_t> capacity;
    std::optional<std::int64_t> writeError;
    std::optional<std::int64_t> corrupt;
    int minSpeed = 4;
    std::optional<int> shortTrack;  // track N loses its last kShortTrackLoss sectors
};

// What short-track:N takes from the end of track N when its session is closed; the
// tracks after it and the lead-out move up as far.
inline constexpr std::int64_t kShortTrackLoss = 10;

// Throws std::invalid_argument naming a fault it does not know.
Faults ParseFaults(const std::string& text);

struct Disc {
    std::filesystem::path folder;
    bool rewritable = false;
    std::int64_t capacity = 0;  // the last possible lead-out start of the blank
    std::vector<Session> sessions;
    int ejections = 0;

    bool Blank() const { return sessions.empty(); }
    // Closed without a pointer to a next session: nothing more can be written.
    bool Complete() const { return !sessions.empty() && sessions.back().closed && !sessions.back().nextAllowed; }
    bool LastSessionOpen() const { return !sessions.empty() && !sessions.back().closed; }
    // Where the next session's first track starts: after the last closed session's
    // lead-out, the next lead-in and the first pregap.
    std::int64_t NextSessionStart() const;
    // The next writable address: in the open session after its last track, else the
    // next session's start; none on a complete disc.
    std::optional<std::int64_t> NextWritable() const;
    const Track* TrackAt(std::int64_t lba) const;
    int LastTrackNumber() const;
    std::filesystem::path SectorFile() const { return folder / "sectors"; }
};

// The disc of `folder`; a blank of the faults' kind and size when it has none yet.
Disc LoadDisc(const std::filesystem::path& folder, const Faults& faults);
// Writes `state` anew; throws std::runtime_error when it cannot.
void SaveDisc(const Disc& disc);

std::int64_t SectorBytes(TrackMode mode);

}  // namespace vdrive
