// What state a main binary is in, as far as its bytes tell: a file that the console would
// run must be a flat binary stored scrambled.
#pragma once

#include "selfboot/main_binary.h"

#include <cstdint>
#include <span>

namespace wk::check {

enum class BinaryState { Elf, Unscrambled, Scrambled, Unknown };

struct BinaryVerdict {
    BinaryState state = BinaryState::Unknown;
    BinaryKind signature = BinaryKind::NoSignature;  // the banner or table that told
};

// Unscrambled when one of ScanBinary's signatures is readable as it stands; Scrambled
// when one becomes readable once the file is descrambled as the console does it.
BinaryVerdict ClassifyBinary(std::span<const std::uint8_t> bytes);

}  // namespace wk::check
