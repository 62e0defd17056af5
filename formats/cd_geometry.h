// Sizes of the areas of a recordable CD, in sectors of 1/75 second.
#pragma once

#include <cstdint>

namespace formats::cd {

inline constexpr std::int64_t kSectorsPerSecond = 75;
// An 80-minute CD-R: MSF 80:00:00, counted from 00:00:00 (150 sectors before LBA 0).
inline constexpr std::int64_t kEightyMinuteSectors = 80 * 60 * kSectorsPerSecond;
inline constexpr std::int64_t kFirstPregap = 150;  // the pregap before LBA 0
inline constexpr std::int64_t kLeadIn = 4500;
inline constexpr std::int64_t kFirstLeadOut = 6750;
inline constexpr std::int64_t kLaterLeadOut = 2250;
inline constexpr std::int64_t kRunOut = 2;  // blocks a recorder adds after a track-at-once track
// An Audio/Data selfboot: the 300-sector audio track written track-at-once, its two
// run-out blocks, lead-out, lead-in and pregap put the data session's first sector here.
inline constexpr std::int64_t kAudioDataStart = 300 + kRunOut + kFirstLeadOut + kLeadIn + kFirstPregap;
static_assert(kAudioDataStart == 11702);

// The sectors between the end of session s (from 1) and the pregap of the next one.
constexpr std::int64_t SessionGap(int session) {
    return (session == 1 ? kFirstLeadOut : kLaterLeadOut) + kLeadIn;
}

}  // namespace formats::cd
