// What decides most failed burns, added to the report before a burn: the blank, the
// speed chosen and the speeds the drive offers, and the consoles that do not read CD-Rs
// at all. Warnings, never refusals; a CD-RW puts the boot in doubt ("This disc may not
// boot: ...").
#include "check/disc_check.h"

#include <regex>

namespace wk::check {
namespace {

// Above this speed the written pits are the least readable for the console's drive.
constexpr int kHighSpeed = 8;

void Add(Report& r, Severity s, Topic t, std::string text, std::string reason = {}) {
    r.findings.push_back({s, t, std::move(text), std::move(reason)});
}

// The speed findings: the one chosen, and what the drive offers. A drive burns no slower
// than its slowest speed, whatever is chosen below it.
void AddSpeedFindings(Report& report, const BurnSetup& setup) {
    const int speed = setup.speed;
    if (speed == 0 || speed > kHighSpeed)
        Add(report, Severity::Warning, Topic::SpeedHigh,
            (speed == 0 ? std::string("The drive burns at its own, likely highest, speed")
                        : "The speed " + std::to_string(speed) + "x is high") +
                ": slow speeds (4x to 8x) burn the discs that consoles read best.");
    if (setup.driveSpeeds.empty() || setup.driveSpeeds.front() <= kHighSpeed) return;
    const std::string slowest = std::to_string(setup.driveSpeeds.front()) + "x";
    Add(report, Severity::Warning, Topic::DriveSpeedHigh,
        "This drive writes no slower than " + slowest +
            (speed > 0 && speed < setup.driveSpeeds.front()
                 ? ", so it burns at " + slowest + " and not at the " + std::to_string(speed) + "x chosen"
                 : std::string()) +
            ": consoles read discs burned at 4x to 8x best, so if this disc does not start, burn it again "
            "in a drive that writes that slowly.");
}

}  // namespace

void AddBurnFindings(Report& report, const BurnSetup& setup) {
    const std::string& atipOutput = setup.atipOutput;
    // The recorder's answer to -atip says "Is erasable" for a rewritable blank and
    // "Is not erasable" for a CD-R.
    if (atipOutput.find("Is not erasable") != std::string::npos)
        Add(report, Severity::Info, Topic::Blank, "The blank in the drive is a CD-R, which the console reads best.");
    else if (atipOutput.find("Is erasable") != std::string::npos)
        Add(report, Severity::Warning, Topic::BlankRewritable,
            "The blank in the drive is a CD-RW, which most consoles do not read: use a CD-R.",
            "the blank in the drive is a CD-RW, which most consoles do not read");
    else
        Add(report, Severity::Warning, Topic::Blank,
            "The drive did not say what blank it holds: make sure it is a CD-R, not a CD-RW.");
    AddSpeedFindings(report, setup);
    Add(report, Severity::Warning, Topic::LateConsoles,
        "Consoles made late in production do not boot CD-R discs at all: if this disc does not start, try another console.");
}

std::optional<std::int64_t> LeadOutOfBlank(const std::string& atipOutput) {
    static const std::regex kLeadOut(R"(ATIP start of lead out:\s*(\d+))");
    std::smatch match;
    if (!std::regex_search(atipOutput, match, kLeadOut) || match[1].length() > 9) return std::nullopt;
    return std::stoll(match[1].str());
}

}  // namespace wk::check
