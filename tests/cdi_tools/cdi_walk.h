// A walk of a DiscJuggler v3.5 descriptor that applies what the independent readers
// (libMirage, Aaru, lxdream) require of it, from the format notes, and records every
// rule an image breaks. It shares no code with the builder or with trackweld's reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cditest {

struct WalkedTrack {
    std::uint32_t mode = 0, readMode = 0, ctl = 0;
    std::uint32_t sessionField = 0, trackField = 0;  // both 0-based
    std::uint32_t start = 0;
    std::int32_t pregap = 0, length = 0, total = 0;
    std::uint32_t sectorSize = 0;
    std::uint64_t fileOffset = 0;  // of the first pregap sector
    std::string name;
};

struct WalkedSession {
    std::vector<WalkedTrack> tracks;
    std::uint8_t type = 0xFF;  // from the session end
};

struct CdiWalk {
    std::vector<WalkedSession> sessions;
    std::uint64_t descriptorStart = 0;
    std::uint64_t trackDataEnd = 0;  // where the tracks' sectors end by the descriptor's sums
    std::string volumeId;
    std::vector<std::string> problems;  // "<reader>: <rule broken>"
};

CdiWalk WalkCdi(const std::vector<std::uint8_t>& image);

}  // namespace cditest
