#include "formats/cue_sheet.h"

#include "formats/cd_geometry.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace formats::cue {
namespace {

struct ModeName {
    const char* name;
    TrackKind kind;
    std::uint32_t sectorSize;
    std::uint32_t userOffset;
};
// The CUE sheet's track modes: sector layout in the file and where user data starts.
constexpr ModeName kModes[] = {
    {"AUDIO", TrackKind::Audio, 2352, 0},      {"MODE1/2048", TrackKind::Mode1, 2048, 0},
    {"MODE1/2352", TrackKind::Mode1, 2352, 16}, {"MODE2/2048", TrackKind::Mode2, 2048, 0},
    {"MODE2/2336", TrackKind::Mode2, 2336, 8},  {"MODE2/2352", TrackKind::Mode2, 2352, 24},
};

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Splits a line into words; a double-quoted word may hold blanks.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i == line.size()) break;
        if (line[i] == '"') {
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) throw FormatError("unclosed quote");
            words.emplace_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            std::size_t end = i;
            while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
            words.emplace_back(line.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

int Number(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        throw FormatError("bad number in CUE sheet");
    return value;
}

}  // namespace

std::int64_t ParseMsf(std::string_view text) {
    if (text.size() < 8 || text[text.size() - 3] != ':' || text[text.size() - 6] != ':') throw FormatError("bad time");
    const int minutes = Number(text.substr(0, text.size() - 6), 0, 999);
    const int seconds = Number(text.substr(text.size() - 5, 2), 0, 59);
    const int frames = Number(text.substr(text.size() - 2, 2), 0, 74);
    return (std::int64_t{minutes} * 60 + seconds) * kFramesPerSecond + frames;
}

CueSheet ParseCue(std::string_view text) {
    CueSheet sheet;
    int session = 1;
    int line = 0;
    // The recorder takes these words as they stand: "file" or "binary" is unknown to it.
    const auto inCapitals = [&](const std::string& word) {
        if (!sheet.smallWord && word != Upper(word)) sheet.smallWord = SmallWord{line, word};
    };
    std::size_t start = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") start = 3;  // a UTF-8 byte-order mark
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::vector<std::string> words = Words(text.substr(start, end - start));
        start = end + 1;
        ++line;
        if (words.empty()) continue;
        const std::string keyword = Upper(words[0]);
        if (keyword == "FILE" || keyword == "TRACK" || keyword == "INDEX" || keyword == "PREGAP") inCapitals(words[0]);
        if (keyword == "FILE") {
            if (words.size() != 3) throw FormatError("FILE needs a name and a type");
            inCapitals(words[2]);
            const std::string type = Upper(words[2]);
            sheet.files.push_back({words[1], type == "BINARY"     ? FileType::Binary
                                             : type == "MOTOROLA" ? FileType::Motorola
                                             : type == "WAVE"     ? FileType::Wave
                                                                  : FileType::Other});
        } else if (keyword == "TRACK") {
            if (words.size() != 3 || sheet.files.empty()) throw FormatError("TRACK outside a FILE");
            if (sheet.tracks.size() >= 99) throw FormatError("more than 99 tracks");
            inCapitals(words[2]);
            const std::string mode = Upper(words[2]);
            const auto* found = std::find_if(std::begin(kModes), std::end(kModes),
                                             [&](const ModeName& m) { return mode == m.name; });
            if (found == std::end(kModes)) throw FormatError("unknown track mode " + words[2]);
            CueTrack track;
            track.number = Number(words[1], 1, 99);
            track.session = session;
            track.file = static_cast<int>(sheet.files.size()) - 1;
            track.kind = found->kind;
            track.sectorSize = found->sectorSize;
            track.userOffset = found->userOffset;
            sheet.tracks.push_back(track);
        } else if (keyword == "INDEX") {
            if (words.size() != 3 || sheet.tracks.empty()) throw FormatError("INDEX outside a TRACK");
            CueTrack& track = sheet.tracks.back();
            if (track.file != static_cast<int>(sheet.files.size()) - 1 && Number(words[1], 0, 99) <= 1)
                throw FormatError("INDEX 00 or 01 in another FILE than its TRACK");
            const int index = Number(words[1], 0, 99);
            const std::int64_t at = ParseMsf(words[2]);
            if (index == 0) track.index0 = at;
            if (index == 1) track.index1 = at;
        } else if (keyword == "PREGAP") {
            if (words.size() != 2 || sheet.tracks.empty()) throw FormatError("PREGAP outside a TRACK");
            sheet.tracks.back().pregap = ParseMsf(words[1]);
        } else if (keyword == "REM") {
            if (words.size() >= 3 && Upper(words[1]) == "SESSION") session = Number(words[2], 1, 99);
        }
        // CATALOG, TITLE, PERFORMER, FLAGS, ISRC, POSTGAP, SONGWRITER: nothing for the layout.
    }
    if (sheet.tracks.empty()) throw FormatError("no tracks");
    for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
        const CueTrack& t = sheet.tracks[i];
        if (t.index1 < 0) throw FormatError("track without INDEX 01");
        if (t.index0 > t.index1) throw FormatError("INDEX 00 after INDEX 01");
        if (i > 0) {
            const CueTrack& before = sheet.tracks[i - 1];
            if (t.session < before.session || t.number <= before.number) throw FormatError("tracks out of order");
            if (t.file == before.file && (t.index0 >= 0 ? t.index0 : t.index1) < before.index1)
                throw FormatError("index before the previous track's");
        }
    }
    return sheet;
}

std::vector<TrackExtent> LayOut(const CueSheet& sheet, std::span<const std::uint64_t> fileBytes,
                                std::span<const std::uint64_t> fileStarts) {
    if (fileBytes.size() != sheet.files.size() || fileStarts.size() != sheet.files.size())
        throw FormatError("file lengths missing");
    std::vector<TrackExtent> tracks;
    std::int64_t fileLba = 0;       // disc address of the current file's first sector
    std::int64_t shift = 0;         // sectors not stored in the files: PREGAPs and session gaps
    std::int64_t sessionEnd = 0;    // disc address after the last track so far
    std::uint64_t index1Byte = 0;   // where the current track's index 1 lies in its file
    int file = 0;
    for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
        const CueTrack& t = sheet.tracks[i];
        const std::uint32_t size = t.sectorSize;
        if (t.file != file) {
            fileLba = sessionEnd - shift;
            file = t.file;
        }
        // A file's sectors take the size of the track they belong to: from one track's
        // index 1 to the next one's, the first track's sectors.
        if (i == 0 || t.file != sheet.tracks[i - 1].file)
            index1Byte = static_cast<std::uint64_t>(t.index1) * size;
        else
            index1Byte += static_cast<std::uint64_t>(t.index1 - sheet.tracks[i - 1].index1) * sheet.tracks[i - 1].sectorSize;
        if (i > 0 && t.session != sheet.tracks[i - 1].session) {
            // The gap goes to the next session's pregap; a sheet that stores no pregap for
            // that track gets the standard 150 sectors.
            shift += cd::SessionGap(sheet.tracks[i - 1].session);
            if (t.index0 < 0 && t.pregap == 0) shift += formats::kPregapSectors;
        }
        shift += t.pregap;
        TrackExtent e;
        e.session = t.session;
        e.number = static_cast<int>(i) + 1;
        e.kind = t.kind;
        e.sectorSize = size;
        e.userOffset = t.userOffset;
        e.file = t.file;
        e.startLba = fileLba + shift + t.index1;
        e.pregap = t.pregap + (t.index0 >= 0 ? t.index1 - t.index0 : 0);
        e.dataOffset = fileStarts[t.file] + index1Byte;
        // The track runs to the next track's first index in the same file, or to the file's end.
        if (i + 1 < sheet.tracks.size() && sheet.tracks[i + 1].file == t.file) {
            const CueTrack& next = sheet.tracks[i + 1];
            e.length = (next.index0 >= 0 ? next.index0 : next.index1) - t.index1;
        } else {
            if (index1Byte > fileBytes[t.file]) throw FormatError("track past the end of its file");
            e.length = static_cast<std::int64_t>((fileBytes[t.file] - index1Byte) / size);
        }
        sessionEnd = e.startLba + e.length;
        tracks.push_back(e);
    }
    return tracks;
}

}  // namespace formats::cue
