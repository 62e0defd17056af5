/*
 * Turns fault text into settings, keeps the simulated disc's session and track layout in a small
 * text file, and answers address questions about that layout. ParseFaults comes first, because
 * LoadDisc takes the kind and size of a blank from its result. The address methods then work
 * purely on the loaded sessions, and SaveDisc writes the same records that LoadDisc parses, so the
 * two must change together.
 */
#include "disc.h"

#include "formats/cd_geometry.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vdrive {
namespace {

namespace cd = formats::cd;

// The last possible lead-out start of an 80-minute CD-R, as its ATIP gives it: 79:59:74.
constexpr std::int64_t kEightyMinuteLeadOut = cd::kEightyMinuteSectors - formats::kPregapSectors - 1;

// These words are stored in `state`, so changing one makes folders saved earlier unreadable.
const char* ModeName(TrackMode mode) {
    switch (mode) {
    case TrackMode::Audio: return "audio";
    case TrackMode::Mode1: return "mode1";
    case TrackMode::Mode2Form1: return "mode2form1";
    }
    return "";
}

// Inverts ModeName by trying each mode in the list; a mode added to the enum must be added here
// too, or SaveDisc would write a name that cannot be loaded.
TrackMode ParseMode(const std::string& name) {
    for (TrackMode m : {TrackMode::Audio, TrackMode::Mode1, TrackMode::Mode2Form1})
        if (name == ModeName(m)) return m;
    throw std::runtime_error("virtual drive: unknown track mode " + name);
}

std::int64_t Number(const std::string& text, const std::string& fault) {
    std::size_t used = 0;
    long long value = -1;
    try {
        value = std::stoll(text, &used);
    } catch (const std::exception&) {
    }
    // The -1 survives when stoll throws, so an empty or overflowing number ends here, as does a
    // negative one. Trailing characters are caught by the length: "12x" uses 2 of 3.
    if (used != text.size() || value < 0) throw std::invalid_argument("virtual drive: bad number in fault " + fault);
    return value;
}

}  // namespace

std::int64_t SectorBytes(TrackMode mode) { return mode == TrackMode::Audio ? 2352 : 2048; }

Faults ParseFaults(const std::string& text) {
    Faults f;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        // Stray commas are harmless: "cdrw,,small:1000" gives two faults.
        if (item.empty()) continue;
        const auto colon = item.find(':');
        const std::string name = item.substr(0, colon);
        // A fault that needs a number but has no colon gets an empty value, which Number rejects.
        const std::string value = colon == std::string::npos ? "" : item.substr(colon + 1);
        if (name == "nodisc") f.noDisc = true;
        else if (name == "cdrw") f.rewritable = true;
        else if (name == "small") f.capacity = Number(value, item);
        else if (name == "write-error") f.writeError = Number(value, item);
        else if (name == "corrupt") f.corrupt = Number(value, item);
        else if (name == "min-speed") f.minSpeed = int(Number(value, item));
        else if (name == "short-track") f.shortTrack = int(Number(value, item));
        else throw std::invalid_argument("virtual drive: unknown fault " + item);
    }
    return f;
}

// With a first session whose lead-out starts at 302, a gap of 11250 and a pregap of 150, the next
// session starts at 11702.
std::int64_t Disc::NextSessionStart() const {
    // Searches backwards, so an open last session is skipped; SessionGap takes the session's
    // number counted from 1.
    for (std::size_t k = sessions.size(); k-- > 0;)
        if (sessions[k].closed) return sessions[k].leadOut + cd::SessionGap(int(k) + 1) + formats::kPregapSectors;
    return 0;
}

std::optional<std::int64_t> Disc::NextWritable() const {
    if (Complete()) return std::nullopt;
    if (!LastSessionOpen()) return NextSessionStart();
    // Relies on an open session already holding a track. With 150 pregap sectors, a track at 0
    // with 100 sectors gives 100 while open, and 100 + 2 + 150 = 252 once closed with a run-out of
    // 2.
    const Track& last = sessions.back().tracks.back();
    // A track-at-once track closed in this session is followed by the next one's pregap.
    return last.open ? last.start + last.sectors : last.End() + formats::kPregapSectors;
}

// Pregaps and run-outs belong to no track here, so they give null. The pointer refers into
// `sessions` and is valid only while those vectors stay unchanged.
const Track* Disc::TrackAt(std::int64_t lba) const {
    for (const Session& s : sessions)
        for (const Track& t : s.tracks)
            if (lba >= t.start && lba < t.start + t.sectors) return &t;
    return nullptr;
}

int Disc::LastTrackNumber() const {
    for (auto s = sessions.rbegin(); s != sessions.rend(); ++s)
        if (!s->tracks.empty()) return s->tracks.back().number;
    return 0;
}

// `state`, one record a line:
//   disc cdr|cdrw CAPACITY EJECTIONS
//   session CLOSED NEXT_ALLOWED XA LEAD_OUT
//   track NUMBER MODE START SECTORS PREGAP RUN_OUT OPEN     (of the session above it)
Disc LoadDisc(const std::filesystem::path& folder, const Faults& faults) {
    Disc disc;
    disc.folder = folder;
    disc.rewritable = faults.rewritable;
    // Only a default: a `disc` line in `state` replaces both kind and capacity.
    disc.capacity = faults.capacity.value_or(kEightyMinuteLeadOut);
    std::ifstream in;
    // If nothing is opened, the first getline fails and the disc stays blank.
    if (!folder.empty()) in.open(folder / "state");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind.empty()) continue;
        if (kind == "disc") {
            std::string type;
            words >> type >> disc.capacity >> disc.ejections;
            disc.rewritable = type == "cdrw";
        } else if (kind == "session") {
            Session s;
            words >> s.closed >> s.nextAllowed >> s.xa >> s.leadOut;
            disc.sessions.push_back(s);
        } else if (kind == "track" && !disc.sessions.empty()) {
            Track t;
            std::string mode;
            words >> t.number >> mode >> t.start >> t.sectors >> t.pregap >> t.runOut >> t.open;
            t.mode = ParseMode(mode);
            disc.sessions.back().tracks.push_back(t);
        }
        // Catches a missing or malformed field in any record read above; a line of unknown kind
        // passes, since only its first word was extracted.
        if (!words) throw std::runtime_error("virtual drive: bad line in " + (folder / "state").string() + ": " + line);
    }
    return disc;
}

void SaveDisc(const Disc& disc) {
    std::filesystem::create_directories(disc.folder);
    const auto temporary = disc.folder / "state.new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "disc " << (disc.rewritable ? "cdrw" : "cdr") << ' ' << disc.capacity << ' ' << disc.ejections << '\n';
        for (const Session& s : disc.sessions) {
            out << "session " << s.closed << ' ' << s.nextAllowed << ' ' << s.xa << ' ' << s.leadOut << '\n';
            for (const Track& t : s.tracks)
                out << "track " << t.number << ' ' << ModeName(t.mode) << ' ' << t.start << ' ' << t.sectors << ' '
                    << t.pregap << ' ' << t.runOut << ' ' << t.open << '\n';
        }
        // Throwing before the rename leaves the previous `state` untouched.
        if (!out.flush()) throw std::runtime_error("virtual drive: cannot write " + temporary.string());
    }
    // The inner block has closed the stream by now, so the complete file replaces the old one in a
    // single step.
    std::filesystem::rename(temporary, disc.folder / "state");
}

}  // namespace vdrive
