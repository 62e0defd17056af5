#include "check/before_job.h"

#include <algorithm>

namespace wk::check {
namespace {

// Faults that no answer mends: part of the folder would be left off the disc, or the
// image is no file that can be read.
bool Unmendable(const Finding& finding) {
    return finding.severity == Severity::Fault &&
           (finding.topic == Topic::FileUnreadable || finding.topic == Topic::LinkOutside ||
            finding.topic == Topic::LinkLoop || finding.topic == Topic::ImageNotAFile);
}

std::string Sentences(const Report& report, Severity severity) {
    std::string text;
    for (const Finding& f : report.findings)
        if (f.severity == severity) text += "\r\n" + f.text;
    return text;
}

std::string MakeAnywayQuestion(const Report& report) {
    return report.Verdict() + "\r\n" + Sentences(report, Severity::Fault) + "\r\n\r\nMake it anyway?";
}

}  // namespace

bool GoOnAfterCheck(UserInteraction& ui, const Report& report) {
    if (std::any_of(report.findings.begin(), report.findings.end(), Unmendable)) {
        ui.message(MessageKind::Error, report.Verdict() + "\r\n" + Sentences(report, Severity::Fault));
        return false;
    }
    if (!report.Boots() && !ui.ask(MessageKind::Warning, MakeAnywayQuestion(report), DefaultButton::No)) return false;
    if (const std::string warnings = Sentences(report, Severity::Warning); !warnings.empty())
        ui.message(MessageKind::Warning, warnings.substr(2));
    return true;
}

}  // namespace wk::check
