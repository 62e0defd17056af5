// Reader of CUE sheets (the CDRWin text format): the files, the tracks with their modes
// and index points, and the "REM SESSION" lines of multisession sheets. Laying the
// tracks out on the disc needs the lengths of the files, which the caller supplies.
#pragma once

#include "formats/disc_layout.h"
#include "formats/format_error.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace formats::cue {

enum class FileType { Binary, Motorola, Wave, Other };

struct CueFile {
    std::string name;  // as written in the sheet, relative to the sheet's folder
    FileType type = FileType::Binary;
};

struct CueTrack {
    int number = 0;
    int session = 1;
    int file = 0;                 // index into CueSheet::files
    TrackKind kind = TrackKind::Audio;
    std::uint32_t sectorSize = 2352;
    std::uint32_t userOffset = 0;
    std::int64_t index0 = -1;     // sector in its file, or -1 when absent
    std::int64_t index1 = -1;     // sector in its file
    std::int64_t pregap = 0;      // PREGAP: sectors not stored in the file
};

// A CUE sheet is a few lines: a file larger than this is no CUE sheet, and is not read
// into memory.
inline constexpr std::uint64_t kLargestSheet = 1 << 20;

// A word of the sheet in small letters that the recorder reads only in capitals: a
// keyword (FILE, TRACK, INDEX, PREGAP), a file type or a track mode.
struct SmallWord {
    int line = 0;  // from 1
    std::string word;
};

struct CueSheet {
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks;
    std::optional<SmallWord> smallWord;  // the first one, when there is one
};

// Throws FormatError on a line it cannot read, a track mode it does not know, a track
// without INDEX 01 or an index that goes backwards.
CueSheet ParseCue(std::string_view text);

// Places the tracks on the disc. `fileBytes[i]` is the length of the sector data of file
// i (a WAVE file's sample data only) and `fileStarts[i]` where that data starts in the
// file. Sessions after the first begin after the lead-out and lead-in of the one before.
std::vector<TrackExtent> LayOut(const CueSheet& sheet, std::span<const std::uint64_t> fileBytes,
                                std::span<const std::uint64_t> fileStarts);

// "mm:ss:ff" as a count of sectors (75 a second).
std::int64_t ParseMsf(std::string_view text);

}  // namespace formats::cue
