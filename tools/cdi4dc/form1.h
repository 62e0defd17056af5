// XA Mode 2 Form 1 sectors as a DiscJuggler image stores them in 2336-byte units: the
// raw sector without its 12-byte sync and 4-byte header. A unit is the 8-byte subheader,
// 2048 bytes of user data, the EDC and the P and Q parity of the CD-ROM error correction.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/cd_sector.h"

namespace cdi4dc {

inline constexpr std::size_t kUserSize = formats::kUserDataSize;
inline constexpr std::size_t kUnitSize = formats::kMode2UnitSize;

// File 0, channel 0, submode "data", coding 0, written twice.
inline constexpr std::uint8_t kDataSubheader[formats::kSubheaderSize] = {0x00, 0x00, formats::kSubmodeData, 0x00,
                                                                         0x00, 0x00, formats::kSubmodeData, 0x00};

// Fills `unit` (kUnitSize bytes) from `user` (kUserSize bytes) with the data subheader,
// computing EDC and ECC; a null `user` stands for zero user data.
void EncodeForm1Unit(const std::uint8_t* user, std::uint8_t* unit);
void EncodeForm1Units(const std::uint8_t* user, std::size_t count, std::uint8_t* units);

// The same for a unit whose user data is already in place, at byte 8.
void CompleteForm1Unit(std::uint8_t* unit);

// Threads worth using on this machine: the processors this process may run on.
unsigned UsableThreads();

}  // namespace cdi4dc
