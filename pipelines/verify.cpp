#include "pipelines/verify.h"

#include "check/disc_image.h"
#include "formats/cd_geometry.h"
#include "formats/cd_sector.h"
#include "formats/cue_sheet.h"
#include "formats/wave.h"
#include "services/commands.h"
#include "services/interaction.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>

namespace wk {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSectorBytes = 2048;
constexpr std::size_t kShownBytes = 16;
constexpr std::size_t kWaveHeadBytes = 65536;  // where a WAVE file's header chunks are looked for
// The pregap the recorder gives a track whose kind of sectors differs from its
// predecessor's when the sheet gives it none (wodim's setpregaps).
constexpr std::int64_t kChangedModePregap = 255;

std::vector<char> Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sectors of `size` bytes that hold `bytes`, the last one perhaps in part.
std::uint64_t SectorsFor(std::uint64_t bytes, std::uint64_t size) { return (bytes + size - 1) / size; }

// The bytes of sound the recorder takes from a track file: a WAVE file's samples, any
// other file whole.
std::uint64_t SoundBytes(const formats::BlobReader& file) {
    std::vector<std::uint8_t> head(std::size_t(std::min<std::uint64_t>(file.Size(), kWaveHeadBytes)));
    try {
        if (formats::ReadExactly(file, 0, head.data(), head.size())) {
            const formats::wave::WaveFormat format = formats::wave::ParseWaveHeader(head);
            return std::min(format.dataSize, file.Size() - std::min(file.Size(), format.dataOffset));
        }
    } catch (const formats::FormatError&) {
        // Not a WAVE file: the recorder writes it whole.
    }
    return file.Size();
}

// The pregap that the recorder (wodim, reading a sheet for -dao) puts before a track after
// the first: `inFile`, the last sectors of the track before, or `added`, sectors of its own.
struct RecorderPregap {
    std::int64_t inFile = 0;
    std::int64_t added = 0;
};
// The recorder keeps a PREGAP for every later track, and an INDEX 00 for every later
// track without one of its own (its pregap then runs from that INDEX 00). A track for
// which the sheet gives neither gets the standard pregap from the track before, or 255
// sectors of its own when its kind of sectors differs from that track's.
std::vector<RecorderPregap> RecorderPregaps(const formats::cue::CueSheet& sheet) {
    std::vector<RecorderPregap> pregaps(sheet.tracks.size());
    std::int64_t pregap = 0, index0 = -1;
    for (std::size_t k = 0; k < sheet.tracks.size(); ++k) {
        const formats::cue::CueTrack& t = sheet.tracks[k];
        if (t.pregap > 0) pregap = t.pregap;
        if (t.index0 >= 0) index0 = t.index0;
        if (k == 0) continue;
        if (pregap > 0) pregaps[k].added = pregap;
        else if (index0 >= 0) pregaps[k].inFile = t.index1 - index0;
        else if (t.kind != sheet.tracks[k - 1].kind) pregaps[k].added = kChangedModePregap;
        else pregaps[k].inFile = formats::kPregapSectors;
    }
    return pregaps;
}

// A CUE sheet of one file, as the recorder takes it, its tracks laid out in that file;
// or `why` not.
struct LaidOutSheet {
    formats::cue::CueSheet sheet;
    std::string file;
    std::vector<formats::TrackExtent> tracks;
    std::string why;
};
LaidOutSheet LayOutSheet(const std::string& sheetPath) {
    check::CueImage cue;
    try {
        cue = check::ReadCueImage(sheetPath);
    } catch (const check::ImageError& error) {
        return {{}, {}, {}, std::string("its CUE sheet cannot be read: ") + error.what()};
    }
    // The recorder writes one file's tracks, as one session.
    if (cue.sheet.files.size() != 1) return {{}, {}, {}, "its CUE sheet names more than one file"};
    if (cue.sheet.tracks.back().session != 1) return {{}, {}, {}, "its CUE sheet holds more than one session"};
    if (cue.sheet.tracks[0].pregap != 0) return {{}, {}, {}, "its first track has a PREGAP"};
    if (cue.sheet.tracks[0].index1 != 0) return {{}, {}, {}, "its first track does not begin at the start of its file"};
    // The recorder pads the last track's part of a sector to a whole one.
    formats::TrackExtent& last = cue.tracks.back();
    last.length = std::int64_t(SectorsFor(cue.starts[0] + cue.bytes[0] - last.dataOffset, last.sectorSize));
    return {std::move(cue.sheet), cue.paths[0], std::move(cue.tracks), {}};
}

// How many sectors of a data track are read back in one run: a whole disc is never held
// in memory, and each run costs the recorder's start.
constexpr std::int64_t kSectorsAtOnce = 32768;  // 64 MiB

// The data track's sectors in its source: `sectors` of them from its offset, or all to
// the file's end when that is 0.
std::int64_t SourceSectorCount(const PlannedTrack& track) {
    if (track.sectors > 0) return track.sectors;
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(track.source, ec);
    if (ec || size <= track.sourceOffset) return 0;
    return std::int64_t(SectorsFor(size - track.sourceOffset, kSectorBytes));
}

// `count` sectors of the data track's source from its sector `first`; fewer where the
// file ends first.
std::vector<char> SourceSectors(const PlannedTrack& track, std::int64_t first, std::int64_t count) {
    std::ifstream in(track.source, std::ios::binary);
    in.seekg(std::streamoff(track.sourceOffset + std::uint64_t(first) * kSectorBytes));
    std::vector<char> bytes(std::size_t(count) * kSectorBytes);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(std::size_t(std::max<std::streamsize>(0, in.gcount())));
    return bytes;
}

std::string Hex(const std::vector<char>& bytes, std::size_t from) {
    std::string text;
    for (std::size_t k = from; k < bytes.size() && k < from + kShownBytes; ++k) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02X", unsigned(static_cast<unsigned char>(bytes[k])));
        text += (text.empty() ? "" : " ") + std::string(byte);
    }
    return text.empty() ? "nothing" : text;
}

// The first sector where the read-back differs from the source; nothing when they match.
std::optional<SectorDifference> FirstDifference(const std::vector<char>& disc, const std::vector<char>& source,
                                                std::int64_t start) {
    for (std::size_t at = 0; at < source.size(); at += kSectorBytes) {
        const std::size_t end = std::min(at + kSectorBytes, source.size());
        const bool short_ = disc.size() < end;
        if (!short_ && std::equal(source.begin() + std::ptrdiff_t(at), source.begin() + std::ptrdiff_t(end),
                                  disc.begin() + std::ptrdiff_t(at)))
            continue;
        std::size_t k = at;
        while (k < end && k < disc.size() && disc[k] == source[k]) ++k;
        const std::size_t shown = k - (k - at) % kShownBytes;
        return SectorDifference{start + std::int64_t(at / kSectorBytes), short_ ? "nothing" : Hex(disc, shown),
                                Hex(source, shown)};
    }
    return std::nullopt;
}

// What the table of contents says against the plan, or "" when it is what was meant.
std::string TocMismatch(const std::vector<TocTrack>& toc, const PlannedDisc& plan) {
    if (toc.size() != plan.tracks.size())
        return "it holds " + std::to_string(toc.size()) + " tracks where " + std::to_string(plan.tracks.size()) +
               " were written";
    for (std::size_t k = 0; k < toc.size(); ++k) {
        const PlannedTrack& want = plan.tracks[k];
        const std::string track = "track " + std::to_string(toc[k].number);
        if (toc[k].data == want.audio) return track + " is " + (toc[k].data ? "data" : "audio");
        if (want.start >= 0 && toc[k].start != want.start)
            return track + " starts at sector " + std::to_string(toc[k].start) + ", but it was built for sector " +
                   std::to_string(want.start);
    }
    return {};
}

// Where track k's successor (or the lead-out) should start after its audio, by how the
// recorder wrote them.
std::int64_t ExpectedDistance(const PlannedDisc& plan, std::size_t k) {
    const PlannedTrack& track = plan.tracks[k];
    if (plan.written == WriteMode::SessionAtOnce)
        return track.sectors + (k + 1 < plan.tracks.size() ? plan.tracks[k + 1].pregap : 0);
    std::int64_t distance = track.sectors + formats::kRunOutSectors;
    if (k + 1 == plan.tracks.size()) return distance;
    distance += formats::kPregapSectors;
    if (plan.tracks[k + 1].session != track.session) distance += formats::cd::SessionGap(track.session);
    return distance;
}

// The first audio track whose length on the disc is not that of its file, or "".
std::string LengthMismatch(const std::vector<TocTrack>& toc, std::int64_t leadOut, const PlannedDisc& plan) {
    for (std::size_t k = 0; k < toc.size(); ++k) {
        const PlannedTrack& want = plan.tracks[k];
        if (!want.audio || want.sectors <= 0) continue;
        const std::int64_t next = k + 1 < toc.size() ? toc[k + 1].start : leadOut;
        if (next < 0) continue;
        const std::int64_t sectors = want.sectors + (next - toc[k].start - ExpectedDistance(plan, k));
        if (sectors != want.sectors)
            return "track " + std::to_string(toc[k].number) + " holds " + std::to_string(sectors) +
                   " sectors of audio where " +
                   (plan.written == WriteMode::SessionAtOnce ? "the CUE sheet gives it " : "its file has ") +
                   std::to_string(want.sectors);
    }
    return {};
}

void Differs(JobContext& ctx, const std::string& what) {
    ctx.ui.message(MessageKind::Error, "The disc does not match the image: " + what + ".");
}

}  // namespace

std::vector<TocTrack> ReadToc(const std::string& tocText) {
    static const std::regex kTrack(R"(^track: *(\d+) lba: *(\d+) .*control: *(\d+))");
    std::vector<TocTrack> tracks;
    std::istringstream lines(tocText);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, kTrack))
            tracks.push_back({std::stoi(m[1].str()), std::stoll(m[2].str()), (std::stoi(m[3].str()) & 4) != 0});
    }
    return tracks;
}

std::int64_t ReadLeadOut(const std::string& tocText) {
    static const std::regex kLeadOut(R"(track: *lout lba: *(\d+))");
    std::smatch m;
    return std::regex_search(tocText, m, kLeadOut) ? std::stoll(m[1].str()) : -1;
}

std::int64_t AudioTrackSectors(const std::string& file) {
    std::uint64_t samples = 0;
    try {
        samples = SoundBytes(*check::OpenFileSource(file));
    } catch (const check::ImageError&) {
        // Nothing to measure it by: its length is not checked.
    }
    return std::int64_t(SectorsFor(samples, formats::kRawSectorSize));
}

BurnPlan PlanCueSheetDisc(const std::string& sheetPath, bool closed) {
    namespace cue = formats::cue;
    const LaidOutSheet laidOut = LayOutSheet(sheetPath);
    if (!laidOut.why.empty()) return {{}, laidOut.why};
    const cue::CueSheet& sheet = laidOut.sheet;
    const std::vector<RecorderPregap> pregaps = RecorderPregaps(sheet);
    PlannedDisc plan{{}, closed, WriteMode::SessionAtOnce};
    for (std::size_t k = 0; k < laidOut.tracks.size(); ++k) {
        const formats::TrackExtent& t = laidOut.tracks[k];
        const cue::CueTrack& written = sheet.tracks[k];
        const std::string name = "its track " + std::to_string(written.number);
        const bool audio = t.kind == formats::TrackKind::Audio;
        if (!audio && (t.kind != formats::TrackKind::Mode1 || t.sectorSize != kSectorBytes))
            return {{}, name + " is not of 2048-byte Mode 1 sectors, the only data sectors that are read back"};
        if (!audio && sheet.files[0].type != cue::FileType::Binary) return {{}, name + " is data in a sound file"};
        // The recorder writes a track from its index 1 to the next one's, the next one's
        // pregap in the file (the last sectors) included.
        const bool last = k + 1 == laidOut.tracks.size();
        const std::int64_t sectors = last ? t.length : sheet.tracks[k + 1].index1 - written.index1;
        const std::int64_t nextInFile = last ? 0 : pregaps[k + 1].inFile;
        if (nextInFile > sectors)
            return {{}, "the recorder would begin the pregap of its track " + std::to_string(sheet.tracks[k + 1].number) +
                            " before " + name};
        // An audio track is as long as the sheet gives it, to the next track's INDEX 00
        // where it has one; the rest of the span up to the next index 1 is that track's pregap.
        const std::int64_t sheetGap =
            k == 0 ? 0 : written.index1 - sheet.tracks[k - 1].index1 - laidOut.tracks[k - 1].length;
        plan.tracks.push_back({audio, k == 0 ? 0 : -1, audio ? "" : laidOut.file, 1, audio ? t.length : sectors - nextInFile,
                               audio ? 0 : t.dataOffset, pregaps[k].added + sheetGap});
    }
    return {plan, {}};
}

std::vector<PlannedTrack> TracksOnDisc(JobContext& ctx, const std::string& device) {
    std::vector<PlannedTrack> tracks;
    for (const TocTrack& t : ReadToc(ctx.run(TocQuery(ctx.tools, device), Captured(ConsoleWindow::Hidden)).output))
        tracks.push_back({!t.data, t.start, {}});
    return tracks;
}

bool VerifyDisc(JobContext& ctx, const std::string& device, const PlannedDisc& plan) {
    const std::string tocText = ctx.run(TocQuery(ctx.tools, device), Captured(ConsoleWindow::Hidden)).output;
    const std::vector<TocTrack> toc = ReadToc(tocText);
    if (const std::string wrong = TocMismatch(toc, plan); !wrong.empty()) {
        Differs(ctx, "its table of contents says " + wrong);
        return false;
    }
    if (const std::string wrong = LengthMismatch(toc, ReadLeadOut(tocText), plan); !wrong.empty()) {
        Differs(ctx, wrong);
        return false;
    }
    const std::string answer = ctx.run(MultisessionQuery(ctx.tools, device), Captured(ConsoleWindow::Hidden)).output;
    const bool closed = answer.find("Cannot read first writable address") != std::string::npos;
    if (closed != plan.closed) {
        Differs(ctx, closed ? "its last session is closed, but it was to be left open"
                            : "its last session is open, but it was to be closed");
        return false;
    }
    std::int64_t total = 0;
    for (const PlannedTrack& track : plan.tracks)
        if (!track.audio && !track.source.empty()) total += SourceSectorCount(track);
    const std::string readBack = ctx.workFile("verify.bin");
    ctx.addWorkFile(readBack);
    std::int64_t done = 0;
    for (std::size_t k = 0; k < plan.tracks.size(); ++k) {
        const PlannedTrack& track = plan.tracks[k];
        if (track.audio || track.source.empty()) continue;
        const std::int64_t sectors = SourceSectorCount(track);
        for (std::int64_t first = 0; first < sectors; first += kSectorsAtOnce) {
            const std::vector<char> source = SourceSectors(track, first, std::min(kSectorsAtOnce, sectors - first));
            const std::int64_t at = toc[k].start + first;
            const RunResult read = ctx.run(
                SectorRead(ctx.tools, device, at, std::int64_t(SectorsFor(source.size(), kSectorBytes)), readBack),
                Captured(ConsoleWindow::Hidden));
            const std::vector<char> disc = read.succeeded() ? Contents(readBack) : std::vector<char>{};
            if (const auto difference = FirstDifference(disc, source, at)) {
                Differs(ctx, "sector " + std::to_string(difference->sector) + " holds " + difference->holds +
                                 " where the image has " + difference->expected);
                ctx.removeWorkFile(readBack);
                return false;
            }
            done += std::int64_t(SectorsFor(source.size(), kSectorBytes));
            ctx.events.progress(100.0 * double(done) / double(total));
        }
    }
    ctx.removeWorkFile(readBack);
    ctx.ui.message(MessageKind::Information, "The disc was verified: it matches the image.");
    return true;
}

}  // namespace wk
