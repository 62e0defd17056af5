#include "services/field_checks.h"

namespace wk {

std::string LabelProblem(std::string_view label) {
    if (label.size() <= kMaxLabelLength) return {};
    return "The CD label \"" + std::string(label) + "\" has " + std::to_string(label.size()) +
           " characters, but the ISO builder takes at most " + std::to_string(kMaxLabelLength) +
           " for a volume ID. Please enter a shorter CD label.";
}

std::string SpeedProblem(std::string_view speed) {
    if (speed.empty()) return {};
    const std::string quoted = "The burn speed \"" + std::string(speed) + "\"";
    const std::string please = " Please enter a speed such as 8, or leave it empty for the drive's own choice.";
    const bool digits = speed.find_first_not_of("0123456789") == std::string_view::npos;
    if (!digits || speed.find_first_not_of('0') == std::string_view::npos)
        return quoted + " is not a whole number of 1 or more." + please;
    // The recorder reads a number that begins with 0 in octal ("010" is 8x), or not at all ("08").
    if (speed.front() == '0')
        return quoted + " begins with 0: the recorder would read it as another speed, or refuse it." + please;
    if (speed.size() > kMaxSpeedDigits)
        return quoted + " is faster than any drive writes (" + std::string(kMaxSpeedDigits, '9') + "x at most)." + please;
    return {};
}

}  // namespace wk
