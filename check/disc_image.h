// An image file opened as a disc: its tracks where the disc would have them, and the
// 2048 user bytes of any data sector by its disc address. One opener per kind of image;
// all of them only read.
#pragma once

#include "formats/blob.h"
#include "formats/cue_sheet.h"
#include "formats/disc_layout.h"
#include "formats/iso9660.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace wk::check {

enum class ImageKind { DiscJuggler, Nero, Iso, CueSheet, GdRom };

// A WAVE file of a CUE sheet that is not CD audio (44.1 kHz, 16-bit, stereo).
struct AudioFileProblem {
    int track = 0;
    std::string file;
    int channels = 0;
    int sampleRate = 0;
    int bits = 0;
};

struct DiscImage {
    ImageKind kind = ImageKind::Iso;
    std::vector<formats::TrackExtent> tracks;
    std::vector<std::unique_ptr<formats::BlobReader>> files;  // TrackExtent::file indexes these
    std::vector<AudioFileProblem> audioProblems;
    std::optional<formats::cue::SmallWord> cueSmallWord;  // a CUE sheet's first word the recorder cannot read

    // The user data of the data sector at `lba`; false outside every data track.
    bool ReadUserSector(std::int64_t lba, std::span<std::uint8_t, formats::iso9660::kSectorSize> sector) const;
    formats::iso9660::SectorReader Reader() const;
    int Sessions() const { return tracks.empty() ? 0 : tracks.back().session; }
};

// Why an image could not be opened; what() is a short phrase for a sentence.
class ImageError : public std::runtime_error {
public:
    explicit ImageError(const std::string& what, bool notAFile = false)
        : std::runtime_error(what), notAFile(notAFile) {}
    // The image, or a file it names, is a folder, a pipe, a device or a socket: nothing
    // can read it as an image, and a recorder given it might wait on it for ever.
    bool notAFile = false;
};

// A CUE sheet as the check reads it: the sheet, each of its files open with where its
// sector data lies (a WAVE file's samples), and its tracks laid out on the disc. Throws
// ImageError.
struct CueImage {
    formats::cue::CueSheet sheet;
    std::vector<std::string> paths;  // each file's path, as found beside the sheet
    std::vector<std::unique_ptr<formats::BlobReader>> files;
    std::vector<std::uint64_t> starts, bytes;  // each file's sector data
    std::vector<formats::TrackExtent> tracks;
    std::vector<AudioFileProblem> audioProblems;
};
CueImage ReadCueImage(const std::string& path);

// Opens by extension, in any letter case: .cdi, .nrg, .iso, .cue, a .bin that has a
// .cue of the same name beside it, or a GD-ROM's .gdi. Throws ImageError.
DiscImage OpenDiscImage(const std::string& path);

// A file of the system opened for reading by offset; throws ImageError.
std::unique_ptr<formats::BlobReader> OpenFileSource(const std::string& path);

}  // namespace wk::check
