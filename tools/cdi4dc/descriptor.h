// The descriptor of a DiscJuggler image, version 3.5: the session and track list that
// follows the track data and ends the file with the version word and its own length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cdi4dc {

enum TrackMode : std::uint32_t { kAudio = 0, kMode1 = 1, kMode2 = 2 };
enum ReadMode : std::uint32_t { kSector2048 = 0, kSector2336 = 1, kSector2352 = 2 };

struct Track {
    TrackMode mode = kAudio;
    ReadMode readMode = kSector2352;
    std::int32_t pregap = 0;  // sectors stored before index 1
    std::int32_t length = 0;  // sectors from index 1 on
    std::uint32_t start = 0;  // start of the pregap, counted from 00:00:00
    std::int32_t Total() const { return pregap + length; }
};

struct Session {
    std::vector<Track> tracks;
};

struct Disc {
    std::vector<Session> sessions;
    std::string name;      // shown by readers as the image's name; at most 255 bytes
    std::string volumeId;  // the data track's ISO 9660 volume identifier, or empty
};

inline constexpr std::int32_t kPregap = 150;
inline constexpr std::int32_t kRunOut = 2;  // run-out blocks of a track-at-once recording

// The sessions of the two Dreamcast layouts for an ISO of `isoSectors` sectors.
// Audio/Data: 302 sectors of audio, then the ISO as a data session at 11702.
// Data/Data: the ISO from sector 0, then the 300-sector header image as a second session.
std::vector<Session> AudioDataSessions(std::uint32_t isoSectors);
std::vector<Session> DataDataSessions(std::uint32_t isoSectors);

// The descriptor bytes, trailer included.
std::vector<std::uint8_t> BuildDescriptor(const Disc& disc);

}  // namespace cdi4dc
