/*
 * Opens a disc image by its extension and describes it as open files plus a list of tracks, so
 * that callers can read a sector by its disc address whatever the format. OpenDiscImage picks the
 * opener; the opener fills the disc's files and then its tracks, and a track's file index points
 * into those files. ReadUserSector relies on that pairing: it finds the track that covers an
 * address and works out the byte offset from the track's fields. What the format parsers throw as
 * FormatError is turned into ImageError here, mostly with texts that begin with "it" or "its" and
 * speak of the image.
 */
#include "check/disc_image.h"

#include <cerrno>

#include "fileio/regular_file.h"
#include "formats/blob.h"
#include "formats/cd_sector.h"
#include "formats/cdi_reader.h"
#include "formats/cue_sheet.h"
#include "formats/gdi.h"
#include "formats/nrg_reader.h"
#include "formats/wave.h"
#include "selfboot/file_io.h"
#include "services/text.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace wk::check {
namespace {

namespace fs = std::filesystem;
using formats::TrackExtent;
using formats::TrackKind;

std::string LowerExtension(const std::string& path) {
    return LowerCase(fs::path(path).extension().string());
}

// A CDI track as a disc track.
TrackExtent FromCdi(const formats::cdi::CdiTrack& t, int session) {
    TrackExtent e;
    e.session = session;
    e.number = t.trackNumber;
    // Mode 0 is audio and 1 is Mode 1; whatever other value the descriptor holds counts as Mode 2.
    e.kind = t.mode == 0 ? TrackKind::Audio : t.mode == 1 ? TrackKind::Mode1 : TrackKind::Mode2;
    e.pregap = t.pregap;
    e.length = t.length;
    e.startLba = formats::cdi::TrackStartLba(t);
    // ReadUserSector counts sectors from this byte, so it must be where the sector at startLba
    // begins.
    e.dataOffset = static_cast<std::uint64_t>(formats::cdi::TrackProperOffset(t));
    e.sectorSize = t.sectorSize;
    e.userOffset = formats::cdi::UserDataOffset(t);
    return e;
}

void OpenCdi(DiscImage& disc, const std::string& path) {
    namespace cdi = formats::cdi;
    disc.files.push_back(OpenFileSource(path));
    try {
        cdi::CdiImage image = cdi::OpenCdiImage(*disc.files[0], path);
        cdi::ReadSessionCount(image);
        for (const cdi::CdiSession& session : cdi::ReadCdiSessions(image))
            for (const cdi::CdiTrack& track : session.tracks) {
                // ReadUserSector takes startLba + length as the track's end, so a negative length
                // would give a track that covers no address at all.
                if (track.length < 0) throw ImageError("a track has a negative length");
                // The descriptor at the end may have been kept while the data before it
                // was cut away; trackweld and cdirip fail on such an image, so does this.
                const std::int64_t end = track.dataOffset + std::int64_t{track.totalLength} * track.sectorSize;
                // Ending exactly at the end of the file is fine: 1000 sectors of 2352 bytes from
                // offset 0 end at 2352000, which a file of that size passes and one a byte shorter
                // does not. The length is widened to 64 bits before the multiplication, so a large
                // count cannot overflow an int.
                if (end > image.fileLength) throw ImageError("the image is cut short: track " +
                                                             std::to_string(track.trackNumber) +
                                                             " runs past the end of the file");
                disc.tracks.push_back(FromCdi(track, session.number));
            }
    } catch (const formats::FormatError& error) {
        // Only a malformed descriptor has its detail passed on; the other kinds of error share one
        // general sentence.
        throw ImageError(error.kind == formats::ErrorKind::Malformed ? "its descriptor is malformed (" + error.text + ")"
                                                                     : "it ends early or cannot be read");
    }
}

void OpenNrg(DiscImage& disc, const std::string& path) {
    disc.files.push_back(OpenFileSource(path));
    try {
        const formats::nrg::NrgImage image = formats::nrg::ReadNrg(*disc.files[0]);
        disc.tracks = image.tracks;
    } catch (const formats::FormatError& error) {
        throw ImageError(std::string("it is not a Nero image that Wyvernkiln reads (") + error.what() + ")");
    }
}

void OpenIso(DiscImage& disc, const std::string& path) {
    disc.files.push_back(OpenFileSource(path));
    TrackExtent e;
    e.kind = TrackKind::Mode1;  // the ISO burn writes one Mode 1 data track
    e.sectorSize = formats::iso9660::kSectorSize;
    // The division drops an incomplete last sector: 5000 bytes make 2 sectors of 2048. An empty
    // file still yields a track, of length 0, so OpenDiscImage does not report it as having none.
    e.length = static_cast<std::int64_t>(disc.files[0]->Size() / e.sectorSize);
    disc.tracks.push_back(e);
}

std::string ReadText(const std::string& path) {
    const std::unique_ptr<formats::BlobReader> blob = OpenFileSource(path);
    // The size is checked before the buffer is made, so a huge file misnamed as a sheet is refused
    // without being loaded.
    if (blob->Size() > formats::cue::kLargestSheet) throw ImageError("it is too large for a CUE sheet");
    std::string text(static_cast<std::size_t>(blob->Size()), '\0');
    const formats::ReadResult read = blob->ReadAt(0, text.data(), text.size());
    if (read.error != 0) throw ImageError("it cannot be read (" + fileio::ErrorText(path, read.error) + ")");
    // A read may return less than was asked for without an error; cutting the text keeps the
    // unread zero bytes away from the parser.
    text.resize(read.count);
    return text;
}

void OpenCue(DiscImage& disc, const std::string& path) {
    CueImage cue = ReadCueImage(path);
    disc.cueSmallWord = cue.sheet.smallWord;
    // The order of the files must be kept, because the tracks refer to them by index.
    disc.files = std::move(cue.files);
    disc.tracks = std::move(cue.tracks);
    disc.audioProblems = std::move(cue.audioProblems);
}

// A GD-ROM's .gdi: the low-density tracks as session 1, the high-density ones (from
// sector 45000) as session 2, each in its own file from its first sector on.
void OpenGdi(DiscImage& disc, const std::string& path) {
    // ReadText applies the CUE sheet's limit to this sheet as well, so the smaller of the two
    // limits holds.
    constexpr std::uintmax_t kLargestSheet = 64 * 1024;
    std::error_code ec;
    // A pipe or a device has no size here; ReadText refuses it by its kind.
    if (const std::uintmax_t size = fs::file_size(path, ec); !ec && size > kLargestSheet)
        throw ImageError("it is too large to be a GDI sheet");
    std::vector<formats::gdi::Track> tracks;
    try {
        tracks = formats::gdi::ParseGdi(ReadText(path));
    } catch (const formats::FormatError& error) {
        throw ImageError(std::string("it is not a GDI sheet that Wyvernkiln reads (") + error.what() + ")");
    }
    const fs::path folder = fs::path(path).parent_path();
    for (const formats::gdi::Track& t : tracks) {
        const std::string file = (folder / t.file).string();
        if (fileio::KindAt(file, true) == fileio::FileKind::Missing)
            throw ImageError("the file " + t.file + " it names is missing");
        disc.files.push_back(OpenFileSource(file));
        TrackExtent e;
        // A track starting at sector 44999 is still in session 1, one at 45000 is in session 2.
        e.session = t.startLba >= formats::gdi::kHighDensityStart ? 2 : 1;
        e.number = t.number;
        e.kind = t.type == formats::gdi::TrackType::Audio ? TrackKind::Audio : TrackKind::Mode1;
        e.startLba = t.startLba;
        e.sectorSize = t.sectorSize;
        e.length = static_cast<std::int64_t>(disc.files.back()->Size() / t.sectorSize);
        // A raw Mode 1 sector has 12 sync bytes and a 4-byte header before its user data, which
        // must be skipped. In tracks of any other sector size the offset keeps its default.
        if (e.kind == TrackKind::Mode1 && t.sectorSize == formats::kRawSectorSize)
            e.userOffset = formats::Layout(formats::SectorLayout::Mode1).userOffset;
        // One file is opened per track, so the track's file is the one just added.
        e.file = static_cast<int>(disc.files.size() - 1);
        disc.tracks.push_back(e);
    }
}

// The CUE sheet of a .bin: the one of the same name, else one beside it that names it.
std::string SheetOf(const std::string& bin) {
    const fs::path p(bin);
    // A bare file name has an empty parent path, which cannot be listed; "." stands for the
    // current folder.
    const std::string folder = p.parent_path().empty() ? "." : p.parent_path().string();
    // A sheet of the same name is taken as it is, without looking whether it names the .bin; only
    // the search below checks that.
    if (std::string same = selfboot::FindIgnoringCase(folder, p.stem().string() + ".cue"); !same.empty()) return same;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (LowerExtension(it->path().string()) != ".cue") continue;
        // Another sheet in the folder that cannot be read or parsed must not end the search, so
        // its error is dropped and the next entry is tried.
        try {
            for (const formats::cue::CueFile& file : formats::cue::ParseCue(ReadText(it->path().string())).files)
                if (EqualIgnoringCase(file.name, p.filename().string())) return it->path().string();
        } catch (const std::exception&) {
        }
    }
    return {};
}

}  // namespace

CueImage ReadCueImage(const std::string& path) {
    CueImage cue;
    formats::cue::CueSheet& sheet = cue.sheet;
    try {
        sheet = formats::cue::ParseCue(ReadText(path));
    } catch (const formats::FormatError& error) {
        throw ImageError(std::string("it is not a CUE sheet that Wyvernkiln reads (") + error.what() + ")");
    }
    const std::string folder = fs::path(path).parent_path().string();
    // A pass either throws or adds one entry each to paths, files, bytes and starts, so index i
    // means the same file in all of them. LayOut and the tracks' file numbers depend on this.
    for (std::size_t i = 0; i < sheet.files.size(); ++i) {
        const formats::cue::CueFile& file = sheet.files[i];
        std::string filePath = (fs::path(folder) / file.name).string();
        std::error_code ec;
        // The name as written is tried first; failing that, a sheet that says GAME.BIN still finds
        // game.bin on a file system that tells case apart.
        if (!fs::exists(filePath, ec)) filePath = selfboot::FindIgnoringCase(folder.empty() ? "." : folder, file.name);
        if (filePath.empty()) throw ImageError("the file " + file.name + " it names is missing");
        cue.paths.push_back(filePath);
        cue.files.push_back(OpenFileSource(filePath));
        const formats::BlobReader& source = *cue.files.back();
        std::uint64_t start = 0, size = source.Size();
        if (file.type == formats::cue::FileType::Wave) {
            std::uint8_t head[4096] = {};
            // The header is parsed from the first 4096 bytes at most; a shorter file is read
            // whole, since ReadExactly would fail if asked for more than there is.
            const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof head));
            try {
                if (!formats::ReadExactly(source, 0, head, got)) throw formats::FormatError("unreadable");
                const formats::wave::WaveFormat format = formats::wave::ParseWaveHeader(std::span(head, got));
                start = format.dataOffset;
                // The header may claim more data than the file holds: with 1000 bytes, a start of
                // 44 and a claimed 5000, 956 remain. The inner min keeps the unsigned subtraction
                // from wrapping when the start lies beyond the end.
                size = std::min(format.dataSize, size - std::min(size, start));
                // The wrong audio format does not stop the reading; it is noted for every track
                // that uses this file, and the caller decides what to make of it.
                if (!format.IsCdAudio())
                    for (const formats::cue::CueTrack& t : sheet.tracks)
                        if (t.file == static_cast<int>(i))
                            cue.audioProblems.push_back({t.number, file.name, format.channels,
                                                          static_cast<int>(format.sampleRate), format.bitsPerSample});
            } catch (const formats::FormatError&) {
                throw ImageError("its file " + file.name + " is not a WAVE file");
            }
        } else if (file.type != formats::cue::FileType::Binary) {
            throw ImageError("its file " + file.name + " is neither raw sectors nor WAVE");
        }
        cue.bytes.push_back(size);
        cue.starts.push_back(start);
    }
    try {
        cue.tracks = formats::cue::LayOut(sheet, cue.bytes, cue.starts);
    } catch (const formats::FormatError& error) {
        throw ImageError(std::string("its tracks do not fit its files (") + error.what() + ")");
    }
    return cue;
}

std::unique_ptr<formats::BlobReader> OpenFileSource(const std::string& path) {
    formats::OpenedBlob opened = formats::OpenFileBlob(path);
    // The second argument is true when the path is a folder or something else that is not a
    // regular file, which sets that case apart from a failed read.
    if (!opened.blob)
        throw ImageError("it cannot be read (" + fileio::ErrorText(path, opened.error) + ")",
                         opened.error == fileio::kNotRegular || opened.error == EISDIR);
    return std::move(opened.blob);
}

bool DiscImage::ReadUserSector(std::int64_t lba, std::span<std::uint8_t, formats::iso9660::kSectorSize> sector) const {
    for (const TrackExtent& t : tracks) {
        // Audio tracks hold no user data, so an address inside one is passed over, as is one
        // between tracks; both end in false.
        if (t.kind == TrackKind::Audio || lba < t.startLba || lba >= t.startLba + t.length) continue;
        // The check above makes lba - startLba non-negative, so the cast is sound. For a track at
        // 45000 with 2352-byte sectors, data offset 0 and user offset 16, address 45010 is at byte
        // 10 * 2352 + 16 = 23536.
        const std::uint64_t offset = t.dataOffset + static_cast<std::uint64_t>(lba - t.startLba) * t.sectorSize + t.userOffset;
        return formats::ReadExactly(*files[static_cast<std::size_t>(t.file)], offset, sector.data(), sector.size());
    }
    return false;
}

formats::iso9660::SectorReader DiscImage::Reader() const {
    // The reader keeps a pointer to this DiscImage, which must outlive it and must not be moved
    // while the reader is in use.
    return [this](std::uint32_t lba, std::span<std::uint8_t, formats::iso9660::kSectorSize> sector) {
        return ReadUserSector(lba, sector);
    };
}

DiscImage OpenDiscImage(const std::string& path) {
    std::error_code ec;
    // A link that loops is there, though it cannot be followed; it is let through so that the code
    // below reports it instead of calling it absent.
    if (!fs::exists(path, ec) && ec.value() != ELOOP) throw ImageError("it is not there");
    DiscImage disc;
    const std::string ext = LowerExtension(path);
    if (ext == ".cdi") {
        disc.kind = ImageKind::DiscJuggler;
        OpenCdi(disc, path);
    } else if (ext == ".nrg") {
        disc.kind = ImageKind::Nero;
        OpenNrg(disc, path);
    } else if (ext == ".iso") {
        disc.kind = ImageKind::Iso;
        OpenIso(disc, path);
    } else if (ext == ".cue" || ext == ".bin") {
        disc.kind = ImageKind::CueSheet;
        std::string cue = path;
        if (ext == ".bin") {
            // From here on the sheet stands for the .bin, so the disc gets all the files and
            // tracks the sheet names, not just this one.
            cue = SheetOf(path);
            if (cue.empty()) throw ImageError("a .bin file is burned through its .cue sheet, and there is none beside it");
        }
        OpenCue(disc, cue);
    } else if (ext == ".gdi") {
        disc.kind = ImageKind::GdRom;
        OpenGdi(disc, path);
    } else {
        throw ImageError("Wyvernkiln checks .cdi, .nrg, .iso, .cue and .gdi images only");
    }
    // Callers can count on at least one track in a disc that is returned.
    if (disc.tracks.empty()) throw ImageError("it holds no tracks");
    return disc;
}

}  // namespace wk::check
