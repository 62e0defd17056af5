// The two values the user types for a job: the CD label and the burn speed. Each is
// checked when it is typed and again before a job, so that a value a tool would refuse
// never lets a job start writing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wk {

// The ISO builder takes at most 32 bytes for a volume ID.
inline constexpr std::size_t kMaxLabelLength = 32;

// "" when the label can be a volume ID, else the sentence that says why not. An empty
// label is the Process command's own question, not this check's.
std::string LabelProblem(std::string_view label);

// A speed has at most this many digits: no drive writes at 1000x, and a number this
// short is read the same by every part of the program and by the recorder.
inline constexpr std::size_t kMaxSpeedDigits = 3;

// "" when the speed is a whole number of 1 or more without a leading 0, of at most
// kMaxSpeedDigits digits, or empty (the drive's own choice); else the sentence that says
// why not.
std::string SpeedProblem(std::string_view speed);

}  // namespace wk
