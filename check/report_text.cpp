// The report as the CLI prints it: plain text, and JSON for scripts.
#include "check/disc_check.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace wk::check {
namespace {

// Names of the topics in JSON, in the order of the enumeration.
constexpr const char* kTopicNames[] = {
    "ip-bin-missing", "ip-bin-size", "ip-bin-hardware-id", "boot-file-empty", "boot-file-missing", "boot-file-renamed",
    "main-binary-elf", "main-binary-unscrambled", "main-binary-scrambled", "main-binary-unknown", "main-binary-too-large",
    "mr-logo", "regions", "vga", "names-changed", "folders-too-deep", "disc-size", "disc-too-large",
    "file-unreadable", "link-outside", "link-loop", "dummy-leftover",
    "image-unreadable", "image-not-a-file", "track", "single-session", "data-track-missing", "data-track-not-xa", "volume-descriptor-missing",
    "file-system-elsewhere", "audio-track-format", "cue-small-letters",
    "blank", "blank-rewritable", "speed-high", "drive-speed-high", "late-consoles",
};
static_assert(std::size(kTopicNames) == static_cast<std::size_t>(Topic::LateConsoles) + 1);

constexpr const char* kAreaNames[] = {"lead-in", "lead-out", "audio", "data", "free", "overflow"};

const char* SeverityName(Severity s) {
    switch (s) {
    case Severity::Info: return "info";
    case Severity::Warning: return "warning";
    case Severity::Fault: return "fault";
    }
    return "";
}

// A text field of the report: a JSON string when the text is UTF-8. A name in another
// encoding (a file of the folder named in Latin-1, say) is no valid JSON text, so the
// string then has U+FFFD for each byte that is not UTF-8, and `name + "Bytes"` gives the
// text's exact bytes in lower-case hexadecimal.
void PutText(QJsonObject& object, const QString& name, const std::string& text) {
    const QByteArray bytes = QByteArray::fromStdString(text);
    // Stateless, so that a sequence cut off at the text's end counts as an error too
    // rather than waiting for bytes that never come.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(bytes);
    object.insert(name, decoded);
    if (decoder.hasError()) object.insert(name + QStringLiteral("Bytes"), QString::fromLatin1(bytes.toHex()));
}

}  // namespace

std::string TopicName(Topic topic) { return kTopicNames[static_cast<std::size_t>(topic)]; }

std::string ReportText(const Report& report) {
    std::string text = report.subject + "\n" + report.Verdict() + "\n";
    for (const Finding& f : report.findings) {
        const char* mark = f.severity == Severity::Fault ? "  fault: " : f.severity == Severity::Warning ? "warning: " : "   info: ";
        text += mark + f.text + "\n";
    }
    return text;
}

std::string ReportJson(const Report& report) {
    QJsonObject json;
    PutText(json, QStringLiteral("subject"), report.subject);
    json.insert(QStringLiteral("boots"), report.Boots());
    PutText(json, QStringLiteral("verdict"), report.Verdict());
    QJsonArray findings;
    for (const Finding& f : report.findings) {
        QJsonObject finding;
        finding.insert(QStringLiteral("severity"), QString::fromLatin1(SeverityName(f.severity)));
        finding.insert(QStringLiteral("topic"), QString::fromStdString(TopicName(f.topic)));
        PutText(finding, QStringLiteral("text"), f.text);
        findings.append(finding);
    }
    json.insert(QStringLiteral("findings"), findings);
    QJsonArray areas;
    for (const Area& a : report.layout.areas)
        areas.append(QJsonObject{{QStringLiteral("kind"), QString::fromLatin1(kAreaNames[static_cast<std::size_t>(a.kind)])},
                                 {QStringLiteral("first"), qint64(a.first)},
                                 {QStringLiteral("count"), qint64(a.count)},
                                 {QStringLiteral("session"), a.session},
                                 {QStringLiteral("track"), a.track}});
    json.insert(QStringLiteral("disc"), QJsonObject{{QStringLiteral("first"), qint64(report.layout.first)},
                                                    {QStringLiteral("end"), qint64(report.layout.end)},
                                                    {QStringLiteral("capacityEnd"), qint64(report.layout.capacityEnd)},
                                                    {QStringLiteral("areas"), areas}});
    return QJsonDocument(json).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace wk::check
