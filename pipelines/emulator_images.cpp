#include "pipelines/emulator_images.h"

#include "check/before_job.h"
#include "check/binary_kind.h"
#include "check/disc_image.h"
#include "check/ip_bin_check.h"
#include "check/disc_check.h"
#include "fileio/safe_file.h"
#include "formats/gdi.h"
#include "formats/iso9660.h"
#include "formats/scrambler.h"
#include "pipelines/folder_iso.h"
#include "pipelines/images.h"
#include "selfboot/file_io.h"
#include "selfboot/folder_restore.h"
#include "selfboot/ip_bin.h"
#include "services/dialogs.h"
#include "services/paths.h"
#include "services/text.h"

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

#include <unistd.h>

namespace wk {
namespace {

namespace fs = std::filesystem;
namespace gdi = formats::gdi;

constexpr std::uint32_t kUserSize = std::uint32_t(formats::kUserDataSize);
constexpr std::uint32_t kRawSize = std::uint32_t(formats::kRawSectorSize);
constexpr std::int64_t kSectorsAtOnce = 256;

// The outputs the job wrote, removed again unless it keeps them: when the job fails or is
// cancelled after writing some, none of a half-made image stays.
class Outputs {
public:
    Outputs() = default;
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;
    ~Outputs() {
        if (keep_) return;
        std::error_code ec;
        for (const std::string& path : paths_) fs::remove_all(path, ec);
    }
    void add(const std::string& path) { paths_.push_back(path); }
    void keep() { keep_ = true; }

private:
    std::vector<std::string> paths_;
    bool keep_ = false;
};

std::string FormatName(EmulatorFormat format) { return format == EmulatorFormat::Gdi ? "GDI" : "CHD"; }

[[noreturn]] void FailWrite(int error) { throw systemError(error); }

// Why a CD image cannot become a GD-ROM image; what() is a phrase for a sentence.
class ImageRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The scrambled boot file `bytes` as the console has it once loaded from a CD: written
// into the work folder, its path.
std::string DescrambledCopy(JobContext& ctx, std::span<const std::uint8_t> bytes) {
    const std::string plain = ctx.workFile("boot_file.plain");
    ctx.addWorkFile(plain);
    fileio::SafeFile file(plain);
    formats::scramble::descrambleImage(bytes, [&](std::span<const std::uint8_t> piece) { return file.write(piece) == 0; });
    const int error = file.error() != 0 ? file.error() : file.commit();
    if (error != 0) FailWrite(error);
    return plain;
}

// The boot file IP.BIN names, as the disc gets it: nothing when the folder's own can go
// on the disc (it is not scrambled), else its name in the folder and its descrambled copy
// in the work folder. Scrambled means: by this job's preparation, or as its bytes show.
std::optional<std::pair<std::string, std::string>> PlainBootFile(JobContext& ctx, const SessionOptions& options,
                                                                 const std::string& ipBin) {
    const std::string path = selfboot::FindIgnoringCase(options.selfbootFolder, ipbin::ReadBootFileName(ipBin));
    if (path.empty()) return std::nullopt;
    const std::vector<std::uint8_t> bytes = selfboot::ReadWholeFile(path);
    if (!options.mainBinaryScrambledByJob && check::ClassifyBinary(bytes).state != check::BinaryState::Scrambled)
        return std::nullopt;
    return std::pair{fs::path(path).filename().string(), DescrambledCopy(ctx, bytes)};
}

std::int64_t SectorsOf(const std::string& path) {
    return static_cast<std::int64_t>((fs::file_size(path) + kUserSize - 1) / kUserSize);
}

// Writes the ISO `iso` as a data track from `firstLba` to `target`: raw Mode 1 sectors,
// or the 2048-byte sectors as they stand, padded with zero sectors to `sectors`.
// `done` reports each piece's share of the whole job's writing.
void WriteDataTrack(JobContext& ctx, const std::string& iso, const std::string& target, std::int64_t firstLba,
                    std::uint32_t sectorSize, std::int64_t sectors, const std::function<void(std::int64_t)>& done) {
    std::ifstream in(iso, std::ios::binary);
    if (!in) throw programError(errFileNotFound);
    fileio::SafeFile out(target);
    if (out.error() != 0) FailWrite(out.error());
    std::vector<std::uint8_t> user(kSectorsAtOnce * kUserSize), raw(kSectorsAtOnce * kRawSize);
    for (std::int64_t at = 0; at < sectors; at += kSectorsAtOnce) {
        ctx.throwIfCancelled();
        const std::int64_t count = std::min(kSectorsAtOnce, sectors - at);
        std::fill(user.begin(), user.end(), 0);
        in.read(reinterpret_cast<char*>(user.data()), std::streamsize(count * kUserSize));
        if (in.bad()) FailWrite(EIO);
        in.clear();  // past the ISO's end: the padding's zero sectors
        if (sectorSize == kUserSize) {
            out.write(user.data(), std::size_t(count) * kUserSize);
        } else {
            for (std::int64_t s = 0; s < count; ++s)
                gdi::EncodeMode1Sector(firstLba + at + s, user.data() + s * kUserSize, raw.data() + s * kRawSize);
            out.write(raw.data(), std::size_t(count) * kRawSize);
        }
        if (out.error() != 0) FailWrite(out.error());
        done(count);
    }
    if (const int error = out.commit(); error != 0) FailWrite(error);
}

// The audio track: the stock track of the tools folder, whole sectors.
void WriteAudioTrack(JobContext& ctx, const std::string& target) {
    std::vector<std::uint8_t> audio = selfboot::ReadWholeFile(ctx.tools.path(DataFile::AudioTrack));
    audio.resize((audio.size() + kRawSize - 1) / kRawSize * kRawSize);
    if (const int error = fileio::WriteWholeFile(target, {audio}); error != 0) FailWrite(error);
}

// Where the low-density area's ISO comes from: a folder with a note for whoever puts the
// disc into a PC's drive, which reads only that area.
std::string LowDensityFolder(JobContext& ctx) {
    const std::string folder = ctx.workFile("low_density");
    ctx.addWorkFile(folder);
    fs::create_directories(folder);
    const std::string note =
        "This is a Dreamcast GD-ROM image made by Wyvernkiln.\r\n"
        "Its program lies in the high-density area, which a PC's CD drive cannot read.\r\n";
    const std::string path = folder + "/README.TXT";
    if (const int error = fileio::WriteWholeFile(path, {std::span(reinterpret_cast<const std::uint8_t*>(note.data()), note.size())});
        error != 0)
        FailWrite(error);
    return folder;
}

std::string WithoutExtension(const std::string& path) {
    const fs::path p(path);
    return (p.parent_path() / p.stem()).string();
}

// A name beside `path` for a file on its way there, unique to this run.
std::string Beside(const std::string& path) {
    const fs::path p(path);
    return (p.parent_path() / ("." + p.filename().string() + "." + std::to_string(::getpid()) + ".part")).string();
}

// Moves the finished files of the work folder to their names, as `replace` allows, as one
// set: each is first brought beside its name (across file systems a copy, which may run
// out of room), then every name is checked, and only then is each taken, in one rename.
// A set that cannot go whole thus leaves the files of an earlier image as they were. The
// names taken go into `made`.
void Deliver(const std::vector<std::string>& staged, const std::vector<std::string>& finals,
             const std::vector<fileio::Replace>& replace, Outputs& made) {
    Outputs onTheirWay;  // removed however this ends; a renamed one is no longer there
    std::vector<std::string> beside;
    for (std::size_t i = 0; i < staged.size(); ++i) {
        beside.push_back(Beside(finals[i]));
        if (const int error = fileio::MoveFile(staged[i], beside[i], fileio::Replace::Never))
            throw deliveryError(finals[i], error, replace[i]);
        onTheirWay.add(beside[i]);
    }
    for (std::size_t i = 0; i < finals.size(); ++i) {
        const fileio::FileKind kind = fileio::KindAt(finals[i], false);
        if (kind != fileio::FileKind::Missing && kind != fileio::FileKind::Regular && kind != fileio::FileKind::Link)
            throw deliveryError(finals[i], fileio::kNotRegular, replace[i]);
        if (replace[i] == fileio::Replace::Never && kind != fileio::FileKind::Missing)
            throw deliveryError(finals[i], EEXIST, replace[i]);
    }
    for (std::size_t i = 0; i < finals.size(); ++i) {
        if (const int error = fileio::MoveFile(beside[i], finals[i], replace[i]))
            throw deliveryError(finals[i], error, replace[i]);
        made.add(finals[i]);
    }
}

}  // namespace

bool HasEmulatorExtension(const std::string& output, EmulatorFormat format) {
    return EqualIgnoringCase(fs::path(output).extension().string(), format == EmulatorFormat::Gdi ? ".gdi" : ".chd");
}

std::string EmulatorOutputProblem(const std::string& output, EmulatorFormat format) {
    if (HasEmulatorExtension(output, format)) return {};
    return "a " + FormatName(format) + " image is written to a name ending in ." + (format == EmulatorFormat::Gdi ? "gdi" : "chd") +
           ", not " + fs::path(output).filename().string();
}

std::vector<std::string> GdiTrackFiles(const std::string& gdiPath, std::uint32_t sectorSize) {
    const std::string stem = WithoutExtension(gdiPath);
    const char* data = sectorSize == kUserSize ? ".iso" : ".bin";
    return {stem + "_track01" + data, stem + "_track02.raw", stem + "_track03" + data};
}

namespace {

constexpr const char* kIsoStep = "Building the ISO image";
constexpr const char* kLowDensityStep = "Building the low-density area";
constexpr const char* kTracksStep = "Writing the GD-ROM tracks";
constexpr const char* kCheckStep = "Checking the image";
constexpr const char* kChdStep = "Compressing to CHD";

// Both emulator jobs' steps after their first, which is their own.
void DeclareSteps(JobContext& ctx, const char* first, const EmulatorImage& image) {
    std::vector<std::string> steps = {first, kIsoStep, kLowDensityStep, kTracksStep, kCheckStep};
    if (image.format == EmulatorFormat::Chd) steps.push_back(kChdStep);
    ctx.declareSteps(std::move(steps));
}

// False after telling why `output` cannot take the image.
bool WrongExtensionTold(JobContext& ctx, const std::string& output, EmulatorFormat format) {
    const std::string problem = EmulatorOutputProblem(output, format);
    if (problem.empty()) return true;
    ctx.ui.message(MessageKind::Error, "Sorry, " + problem + ".");
    return false;
}

// Steps 2 on of both emulator jobs: the high-density area's ISO `high`, the low-density area, the tracks, the check and the CHD.
// `what` names the source in the message of a disc too large.
JobResult BuildGdRom(JobContext& ctx, IsoImage high, const std::string& output, const EmulatorImage& image,
                     const std::string& what) {
    const bool chd = image.format == EmulatorFormat::Chd;
    const std::uint32_t sectorSize = chd ? kRawSize : image.sectorSize;
    const std::string word = FormatName(image.format);
    Outputs made;
    // The image is made in the work folder and moved to its names only when it is
    // complete and checked, so that a cut image never stands there. A name taken now (the
    // user agreed to replace it) is replaced; one that another run takes meanwhile never is.
    std::vector<std::string> finals = chd ? std::vector<std::string>{} : GdiTrackFiles(output, sectorSize);
    finals.push_back(output);  // the GDI last, once its tracks are in place
    std::vector<fileio::Replace> replace;
    for (const std::string& name : finals)
        replace.push_back(fileio::NameTaken(name) ? fileio::Replace::Existing : fileio::Replace::Never);

    ctx.step(kIsoStep);
    if (!BuildIso(ctx, high)) return JobResult::Failed;
    const std::int64_t highSectors = SectorsOf(high.output);
    if (gdi::kHighDensityStart + highSectors > gdi::kHighDensityEnd) {
        ctx.ui.message(MessageKind::Error, "Sorry, " + what + " does not fit on a GD-ROM: its ISO image takes " +
                                               std::to_string(highSectors) + " sectors, and the high-density area holds " +
                                               std::to_string(gdi::kHighDensityEnd - gdi::kHighDensityStart) + ".");
        return JobResult::Failed;
    }

    ctx.step(kLowDensityStep);
    IsoImage low;
    low.label = high.label;
    low.output = ctx.workFile("low_density.iso");
    low.folder = LowDensityFolder(ctx);
    if (!BuildIso(ctx, low)) return JobResult::Failed;
    const std::int64_t lowSectors = std::max(gdi::kLowDensityDataSectors, SectorsOf(low.output));

    ctx.step(kTracksStep);
    // A GDI is staged under its own name, which its sheet gives the tracks.
    const std::string staging = ctx.workFile("image");
    ctx.addWorkFile(staging);
    fs::create_directories(staging);
    const std::string gdiPath = chd ? ctx.workFile("disc.gdi") : staging + "/" + fs::path(output).filename().string();
    const std::vector<std::string> files = GdiTrackFiles(gdiPath, sectorSize);
    for (const std::string& file : files) ctx.addWorkFile(file);
    ctx.addWorkFile(gdiPath);
    const std::int64_t total = lowSectors + highSectors;
    std::int64_t written = 0;
    auto done = [&](std::int64_t count) {
        written += count;
        ctx.events.progress(100.0 * double(written) / double(total));
    };
    WriteDataTrack(ctx, low.output, files[0], 0, sectorSize, lowSectors, done);
    const std::int64_t audioStart = lowSectors + formats::kPregapSectors;
    WriteAudioTrack(ctx, files[1]);
    if (sectorSize == kUserSize) {
        // The ISO is the track as it stands: moved, not copied.
        if (const int error = fileio::MoveFile(high.output, files[2], fileio::Replace::Existing))
            throw fileError(files[2], error);
        done(highSectors);
    } else {
        WriteDataTrack(ctx, high.output, files[2], gdi::kHighDensityStart, sectorSize, highSectors, done);
    }
    const std::vector<gdi::Track> tracks = {
        {1, 0, gdi::TrackType::Data, sectorSize, fs::path(files[0]).filename().string()},
        {2, audioStart, gdi::TrackType::Audio, kRawSize, fs::path(files[1]).filename().string()},
        {3, gdi::kHighDensityStart, gdi::TrackType::Data, sectorSize, fs::path(files[2]).filename().string()},
    };
    const std::string text = gdi::GdiText(tracks);
    if (const int error = fileio::WriteWholeFile(gdiPath, {std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())});
        error != 0)
        FailWrite(error);
    std::error_code ignored;
    fs::remove(high.output, ignored);
    fs::remove(low.output, ignored);

    ctx.step(kCheckStep);
    const check::Report report = check::CheckImage(gdiPath);
    if (!report.Boots()) {
        ctx.ui.message(MessageKind::Error, "Sorry, the " + word + " image was not kept. " + report.Verdict());
        return JobResult::Failed;
    }

    if (chd) {
        ctx.step(kChdStep);
        const std::string compressed = ctx.workFile("disc.chd");
        const FileRun run = ctx.runForFile(ChdFromGdi(ctx.tools, gdiPath, compressed), compressed, Output::WorkFile);
        if (!run) {
            ctx.ui.toolFailed("Sorry, there was an error creating the CHD image.", "chdman", run.output);
            return JobResult::Failed;
        }
        ctx.addWorkFile(compressed);  // gone with the work files if it cannot be moved
        Deliver({compressed}, finals, replace, made);
    } else {
        std::vector<std::string> staged = files;
        staged.push_back(gdiPath);
        Deliver(staged, finals, replace, made);
    }
    made.keep();
    ctx.ui.message(MessageKind::Information, "The " + word + " image was successfully created.");
    return JobResult::Succeeded;
}

}  // namespace

JobResult Create_Emulator_Image(JobContext& ctx, SessionOptions& options, const EmulatorImage& image) {
    return RunJob(ctx, "Create_Emulator_Image", "modEmulatorImage", [&] {
        DeclareSteps(ctx, "Preparing the selfboot folder", image);
        ctx.step("Preparing the selfboot folder");
        selfboot::FolderRestore restore(options.selfbootFolder, ctx.workFolder);
        if (auto end = PrepareSelfbootFolder(ctx, options)) return *end;
        check::FolderSettings settings = check::FolderSettingsOf(options);
        settings.gdRom = true;
        if (!check::GoOnAfterCheck(ctx.ui, check::CheckFolder(options.selfbootFolder, settings))) return JobResult::Failed;
        const std::string output = ShowSave(ctx.ui, kAllFilesFilter,
                                            image.format == EmulatorFormat::Chd ? saveChd : saveGdi, kOverwritePrompt,
                                            options.cdLabel);
        if (output.empty()) return JobResult::Ended;
        if (!WrongExtensionTold(ctx, output, image.format)) return JobResult::Failed;
        restore.ReleaseUnchanged();
        IsoImage high = FolderIsoImage(options, {FolderIsoUse::GdRom, ctx.workFile("high_density.iso"), {}, {}});
        if (const auto plain = PlainBootFile(ctx, options, high.bootArea)) high.replaced.push_back(*plain);
        const JobResult result = BuildGdRom(ctx, high, output, image, "the selfboot folder");
        if (result == JobResult::Succeeded) restore.Keep();
        return result;
    });
}

namespace {

namespace iso = formats::iso9660;

// What a CD image's boot track holds, taken out into the work folder.
struct ExtractedDisc {
    std::string ipBin;   // its first 16 sectors
    std::string tree;    // its files
    std::string label;   // its volume ID
    std::string bootFile;  // the name IP.BIN gives, "" when the tree lacks it
};

// Folders nest at most this deep on an ISO 9660 disc (ECMA-119 6.8.2.1).
constexpr int kDeepestFolder = 8;

void ExtractFolder(const check::DiscImage& disc, const iso::DirectoryRecord& folder, const fs::path& into, int depth) {
    if (depth > kDeepestFolder) throw ImageRefused("its folders nest deeper than ISO 9660 allows");
    fs::create_directories(into);
    std::array<std::uint8_t, iso::kSectorSize> sector;
    for (const iso::DirectoryRecord& entry : iso::ReadDirectory(disc.Reader(), folder)) {
        if (entry.name.size() == 1 && (entry.name[0] == '\0' || entry.name[0] == '\1')) continue;
        const std::string name = iso::PlainName(entry.name);
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
            throw ImageRefused("it names a file \"" + name + "\" that no folder can hold");
        if (entry.IsDirectory()) {
            ExtractFolder(disc, entry, into / name, depth + 1);
            continue;
        }
        fileio::SafeFile out((into / name).string());
        for (std::uint32_t done = 0; done < entry.size && out.error() == 0; done += iso::kSectorSize) {
            if (!disc.ReadUserSector(std::int64_t{entry.extent} + done / iso::kSectorSize, sector))
                throw ImageRefused("its file " + name + " lies outside the image");
            out.write(sector.data(), std::min<std::uint32_t>(iso::kSectorSize, entry.size - done));
        }
        const int error = out.error() != 0 ? out.error() : out.commit();
        if (error != 0) FailWrite(error);
    }
}

ExtractedDisc ExtractBootTrack(JobContext& ctx, const std::string& path) {
    check::DiscImage disc;
    try {
        disc = check::OpenDiscImage(path);
    } catch (const check::ImageError& error) {
        throw ImageRefused(error.what());
    }
    const formats::TrackExtent* boot = nullptr;
    for (const formats::TrackExtent& t : disc.tracks)
        if (t.session == disc.Sessions() && t.kind != formats::TrackKind::Audio) {
            boot = &t;
            break;
        }
    if (!boot) throw ImageRefused("its last session has no data track to boot from");
    std::vector<std::uint8_t> ip(ipbin::kFileSize);
    for (std::uint32_t s = 0; s < iso::kSystemAreaSectors; ++s)
        if (!disc.ReadUserSector(boot->startLba + s, std::span<std::uint8_t, iso::kSectorSize>(ip.data() + s * iso::kSectorSize, iso::kSectorSize)))
            throw ImageRefused("its boot track is shorter than IP.BIN");
    if (!check::LooksLikeIpBin(ip)) throw ImageRefused("its boot track holds no IP.BIN");
    std::array<std::uint8_t, iso::kSectorSize> sector;
    std::optional<iso::PrimaryVolume> volume;
    try {
        if (disc.ReadUserSector(boot->startLba + iso::kSystemAreaSectors, sector)) volume = iso::ParsePrimaryVolume(sector);
    } catch (const formats::FormatError&) {
    }
    if (!volume) throw ImageRefused("its boot track holds no ISO 9660 file system");

    ExtractedDisc extracted;
    extracted.ipBin = ctx.workFile("IP.BIN");
    ctx.addWorkFile(extracted.ipBin);
    if (const int error = fileio::WriteWholeFile(extracted.ipBin, {ip}); error != 0) FailWrite(error);
    extracted.tree = ctx.workFile("disc_files");
    ctx.addWorkFile(extracted.tree);
    try {
        ExtractFolder(disc, volume->root, extracted.tree, 1);
    } catch (const formats::FormatError& error) {
        throw ImageRefused(std::string("its file system cannot be read (") + error.what() + ")");
    }
    extracted.label = volume->volumeId;
    const std::string name(ipbin::TrimmedField(std::string_view(reinterpret_cast<const char*>(ip.data()) + ipbin::kBootFileName.offset,
                                                                ipbin::kBootFileName.width)));
    if (const std::string found = selfboot::FindIgnoringCase(extracted.tree, name); !found.empty())
        extracted.bootFile = fs::path(found).filename().string();
    return extracted;
}

}  // namespace

JobResult Convert_To_Emulator_Image(JobContext& ctx, const std::string& cdImage, const std::string& output,
                                    const EmulatorImage& image) {
    return RunJob(ctx, "Convert_To_Emulator_Image", "modEmulatorImage", [&] {
        DeclareSteps(ctx, "Reading the CD image", image);
        ctx.step("Reading the CD image");
        if (!WrongExtensionTold(ctx, output, image.format)) return JobResult::Failed;
        const std::string name = fs::path(cdImage).filename().string();
        for (const EmulatorFormat kind : {EmulatorFormat::Gdi, EmulatorFormat::Chd})
            if (HasEmulatorExtension(cdImage, kind)) {
                ctx.ui.message(MessageKind::Error, "Sorry, " + name + " is a GD-ROM image already; convert takes a CD image.");
                return JobResult::Failed;
            }
        ExtractedDisc disc;
        try {
            disc = ExtractBootTrack(ctx, cdImage);
        } catch (const ImageRefused& refused) {
            ctx.ui.message(MessageKind::Error, "Sorry, " + fs::path(cdImage).filename().string() +
                                                   " cannot be made into a GD-ROM image: " + refused.what() + ".");
            return JobResult::Failed;
        }
        if (disc.bootFile.empty()) {
            ctx.ui.message(MessageKind::Error, "Sorry, " + fs::path(cdImage).filename().string() +
                                                   " cannot be made into a GD-ROM image: the boot file its IP.BIN names is not on it.");
            return JobResult::Failed;
        }
        // A CD's boot file is stored scrambled, since the boot ROM descrambles it when it loads
        // from a CD; one whose bytes show it plain (a disc that would not boot as a CD) stays so.
        const std::vector<std::uint8_t> boot = selfboot::ReadWholeFile(disc.tree + "/" + disc.bootFile);
        const bool plainAlready = check::ClassifyBinary(boot).state == check::BinaryState::Unscrambled;
        IsoImage high;
        high.sessionOffset = "0," + std::to_string(gdi::kHighDensityStart);
        high.output = ctx.workFile("high_density.iso");
        high.bootArea = disc.ipBin;
        high.label = disc.label;
        high.folder = disc.tree;
        if (!plainAlready) high.replaced.push_back({disc.bootFile, DescrambledCopy(ctx, boot)});
        return BuildGdRom(ctx, high, output, image, name);
    });
}

check::Report CheckChd(JobContext& ctx, const std::string& chd) {
    const std::string folder = ctx.workFile("chd_check");
    ctx.addWorkFile(folder);
    fs::create_directories(folder);
    const std::string gdiPath = folder + "/disc.gdi";
    check::Report report;
    if (!fs::is_regular_file(chd)) {
        const std::string name = fs::path(chd).filename().string();
        report.findings.push_back({check::Severity::Fault, check::Topic::ImageUnreadable,
                                   name + " cannot be checked: it is not there.", name + " cannot be read"});
        report.layout = check::LayOutDisc({});
    } else if (ctx.run(GdiFromChd(ctx.tools, chd, gdiPath), ConsoleWindow::Hidden).succeeded() && FileExists(gdiPath)) {
        report = check::CheckImage(gdiPath);
    } else {
        const std::string name = fs::path(chd).filename().string();
        report.findings.push_back({check::Severity::Fault, check::Topic::ImageUnreadable,
                                   name + " cannot be checked: chdman cannot read it as a GD-ROM image.", name + " cannot be read"});
        report.layout = check::LayOutDisc({});
    }
    ctx.removeWorkFile(folder);
    report.subject = chd;
    return report;
}

}  // namespace wk
