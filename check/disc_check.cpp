#include "check/disc_check.h"

#include "check/binary_kind.h"
#include "check/disc_image.h"
#include "check/ip_bin_check.h"
#include "check/iso_names.h"
#include "fileio/regular_file.h"
#include "formats/cd_geometry.h"
#include "formats/gdi.h"
#include "formats/iso9660.h"
#include "selfboot/file_io.h"
#include "selfboot/dummy_file.h"
#include "selfboot/elf_check.h"
#include "selfboot/ip_bin.h"
#include "services/paths.h"
#include "services/text.h"

#include <algorithm>
#include <cstring>
#include <array>
#include <filesystem>
#include <map>
#include <optional>

#include <unistd.h>

#include <dirent.h>
#include <sys/stat.h>

namespace wk::check {
namespace {

namespace fs = std::filesystem;
namespace cd = formats::cd;
namespace iso = formats::iso9660;
using formats::TrackExtent;
using formats::TrackKind;

constexpr std::int64_t kAudioTrackSectors = formats::kShortestTrackSectors + formats::kRunOutSectors;  // the stock track with its run-out
// What an Audio/Data disc holds after the 11,702 sectors it spends before its data: the
// 80 minutes count from MSF 00:00:00, 150 sectors before sector 0, and the data track
// ends with its run-out.
constexpr std::int64_t kAudioDataRoom = cd::kEightyMinuteSectors - formats::kPregapSectors - cd::kAudioDataStart - formats::kRunOutSectors;
constexpr std::uint64_t kMaxBootFile = console::kMaxBootFile;
// What the ISO builder adds to the files' sectors as Wyvernkiln runs it (Rock Ridge and
// Joliet on): the system area; the volume descriptors, the path tables of both trees and
// Rock Ridge's continuation area (13 sectors as genisoimage writes them); and the 150
// sectors of padding that it writes at the end unless told otherwise.
constexpr std::int64_t kIsoOverhead = iso::kSystemAreaSectors + 13 + 150;
// A directory record of the ISO tree with its Rock Ridge fields, and of the Joliet tree
// with its name in UCS-2, beside the name's own length.
constexpr std::int64_t kIsoRecord = 33 + 130;
constexpr std::int64_t kJolietRecord = 34;
// How far past its volume descriptor an ISO's root directory is looked for, to tell for
// which sector a misplaced file system was built.
constexpr std::int64_t kRootSearch = 512;

void Add(Report& r, Severity s, Topic t, std::string text, std::string reason = {}) {
    r.findings.push_back({s, t, std::move(text), std::move(reason)});
}

std::string Quote(const std::string& name) { return "\"" + name + "\""; }

// What keeps the disc from booting comes first, then the warnings, then the rest, each
// group in the order it was found.
void FaultsFirst(Report& r) {
    std::stable_sort(r.findings.begin(), r.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.severity > b.severity; });
}

const char* SignatureWords(BinaryKind kind) {
    switch (kind) {
    case BinaryKind::Katana: return "the Katana library banner";
    case BinaryKind::WinCE: return "the Windows CE kernel banner";
    case BinaryKind::Naomi: return "the Naomi library banner";
    default: return "a text table of a plain program";
    }
}

// The disc the main binary boots from: a CD-R's boot descrambles it on loading, a
// GD-ROM's loads it as it stands.
enum class BootMedium { CdRom, GdRom };

// True, with the finding, when the main binary is more than the console loads; told by
// its size alone, so that such a file is never read.
bool AddTooLargeFinding(Report& r, const std::string& name, std::uint64_t size) {
    if (size <= kMaxBootFile) return false;
    Add(r, Severity::Fault, Topic::MainBinaryTooLarge,
        name + " is " + Thousands(static_cast<std::int64_t>(size)) + " bytes, more than the " +
            Thousands(std::int64_t(kMaxBootFile)) + " that the console can load: make the program smaller.",
        name + " is too large to load");
    return true;
}

// The finding about the main binary's bytes; `folder` says whether it is a selfboot
// folder's, whose preparation can still mend it (and whose scrambled binary a GD-ROM
// image gets descrambled).
void AddBinaryFinding(Report& r, const std::string& name, std::span<const std::uint8_t> bytes, bool folder,
                      BootMedium medium = BootMedium::CdRom, bool scrambledByJob = false) {
    if (AddTooLargeFinding(r, name, bytes.size())) return;
    const BinaryVerdict v = ClassifyBinary(bytes);
    if (medium == BootMedium::GdRom && v.state == BinaryState::Unscrambled) {
        Add(r, Severity::Info, Topic::MainBinaryUnscrambled,
            name + " is stored unscrambled, as a GD-ROM boot needs (" + SignatureWords(v.signature) + " is readable).");
        return;
    }
    if (medium == BootMedium::GdRom && folder && scrambledByJob && v.state != BinaryState::Unscrambled) {
        Add(r, Severity::Info, Topic::MainBinaryScrambled,
            name + " was scrambled by the preparation, as a CD-R boot needs; the GD-ROM gets it descrambled.");
        return;
    }
    if (medium == BootMedium::GdRom && v.state == BinaryState::Unknown) {
        Add(r, Severity::Warning, Topic::MainBinaryUnknown,
            "Whether " + name + " is scrambled cannot be told from its bytes: make sure that it is not, since a GD-ROM boot loads it as it stands.");
        return;
    }
    if (medium == BootMedium::GdRom && v.state == BinaryState::Scrambled && folder) {
        Add(r, Severity::Info, Topic::MainBinaryScrambled,
            name + " is scrambled, as a CD-R boot needs; the GD-ROM gets it descrambled (" + SignatureWords(v.signature) +
                " appears once it is descrambled).");
        return;
    }
    if (medium == BootMedium::GdRom && v.state == BinaryState::Scrambled) {
        Add(r, Severity::Fault, Topic::MainBinaryScrambled,
            name + " is scrambled, but a GD-ROM boot loads it as it stands: make the GDI again with Wyvernkiln, which stores it unscrambled.",
            name + " is scrambled");
        return;
    }
    switch (v.state) {
    case BinaryState::Elf:
        Add(r, folder ? Severity::Info : Severity::Fault, Topic::MainBinaryElf,
            folder ? name + " is an ELF file: Wyvernkiln converts it into a scrambled 1ST_READ.BIN when you answer Yes to its question."
                   : name + " is an ELF file, which the console cannot run: build the image again from the folder with Wyvernkiln, which converts it.",
            folder ? "" : name + " is an ELF file");
        return;
    case BinaryState::Unscrambled:
        Add(r, Severity::Fault, Topic::MainBinaryUnscrambled,
            name + " is not scrambled (" + SignatureWords(v.signature) + " is readable), and a CD-R boot scrambles it on loading: " +
                (folder ? "answer Yes when Wyvernkiln offers to scramble it." : "scramble it and build the image again."),
            name + " is not scrambled");
        return;
    case BinaryState::Scrambled:
        Add(r, Severity::Info, Topic::MainBinaryScrambled,
            name + " is scrambled, as a CD-R boot needs (" + SignatureWords(v.signature) + " appears once it is descrambled).");
        return;
    case BinaryState::Unknown:
        Add(r, Severity::Warning, Topic::MainBinaryUnknown,
            "Whether " + name + " is scrambled cannot be told from its bytes: make sure that it was scrambled once, and only once.");
        return;
    }
}

// ---- the selfboot folder ----

struct FolderWalk {
    std::int64_t sectors = 0;
    std::vector<std::pair<std::string, std::string>> renamed;  // path in the folder, ISO name
    std::vector<std::string> unreadable;                        // paths in the folder
    std::vector<std::pair<std::string, std::string>> outside;  // link in the folder, the folder it names
    std::vector<std::string> loops;                             // links that name nothing or loop
    std::int64_t dummySectors = -1;                             // an earlier run's dummy data file
    std::string deepest;  // the first folder found below kDeepestFolder levels, in the folder
};

// The ISO builder leaves out every folder more than this many levels below the root
// ("Directories too deep ... max is 6"), or, with Rock Ridge, moves it into RR_MOVED,
// where a program that opens its files by their ISO 9660 path does not find them.
constexpr int kDeepestFolder = 6;

std::int64_t SectorsOf(std::uint64_t bytes) {
    return static_cast<std::int64_t>((bytes + iso::kSectorSize - 1) / iso::kSectorSize);
}

bool Readable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

// Whether the real folder `inner` is the real folder `outer` or lies in it.
bool Holds(const std::string& outer, const std::string& inner) {
    if (inner.compare(0, outer.size(), outer) != 0) return false;
    return inner.size() == outer.size() || outer.back() == '/' || inner[outer.size()] == '/';
}

// One pass over the tree: each folder is listed once and each name built once, so the
// time grows with the number of entries, however deep the folders are nested.
// The ISO builder follows links (-f): a link to a file gives the disc the file's bytes;
// a link to a folder in the tree is walked as that folder. A link that names nothing,
// names a folder outside the tree, or one on the way to it (a loop) is recorded instead.
// `folder`: the real folder walked; `relative`: its path in the selfboot folder;
// `trail`: the real folders walked down to this one, the root first.
void WalkFolder(const std::string& folder, const std::string& relative, int depth, const FolderSettings& settings,
                FolderWalk& walk, std::vector<std::string>& trail) {
    std::map<std::string, std::string> taken;  // ISO name -> first name that takes it
    // "." and "..": the ISO tree's "." holds the Rock Ridge set-up fields.
    std::int64_t isoBytes = 2 * kIsoRecord + 100, jolietBytes = 2 * kJolietRecord;
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        const std::string inFolder = relative.empty() ? name : relative + "/" + name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {  // a folder that may be listed but not searched
            walk.unreadable.push_back(inFolder);
            continue;
        }
        const bool isLink = S_ISLNK(info.st_mode);
        std::string walkInto;  // the real folder walked as this entry
        if (isLink) {
            std::error_code ec;
            const fs::path target = fs::canonical(path, ec);
            if (ec || ::stat(path.c_str(), &info) != 0) {
                walk.loops.push_back(inFolder);
                continue;
            }
            if (S_ISDIR(info.st_mode)) {
                if (!Holds(trail.front(), target.string())) {
                    walk.outside.emplace_back(inFolder, target.string());
                    continue;
                }
                if (std::any_of(trail.begin(), trail.end(), [&](const std::string& on) { return Holds(target.string(), on); })) {
                    walk.loops.push_back(inFolder);
                    continue;
                }
                walkInto = target.string();
            }
        } else if (S_ISDIR(info.st_mode)) {
            walkInto = path;
        }
        const bool isDirectory = !walkInto.empty();
        if (!Readable(path)) {
            walk.unreadable.push_back(inFolder);
            continue;
        }
        if (depth == 0 && !isDirectory && settings.dummy != DummyUse::OfThisJob && EqualIgnoringCase(name, kDummyDataFile)) {
            if (settings.dummy == DummyUse::Replaced) continue;  // the job deletes it first
            walk.dummySectors = S_ISREG(info.st_mode) ? SectorsOf(static_cast<std::uint64_t>(info.st_size)) : 0;
        }
        const std::string isoName = IsoPlainName(name, isDirectory, settings.level2);
        if (!EqualIgnoringCase(isoName, name)) walk.renamed.emplace_back(inFolder, isoName);
        else if (taken.count(isoName)) walk.renamed.emplace_back(inFolder, isoName + " (taken by " + taken[isoName] + ")");
        taken.emplace(isoName, name);
        isoBytes += kIsoRecord + 2 * static_cast<std::int64_t>(name.size());
        jolietBytes += kJolietRecord + 2 * static_cast<std::int64_t>(name.size());
        if (isDirectory) {
            if (depth + 1 > kDeepestFolder && walk.deepest.empty()) walk.deepest = inFolder;
            trail.push_back(walkInto);
            WalkFolder(walkInto, inFolder, depth + 1, settings, walk, trail);
            trail.pop_back();
        } else if (S_ISREG(info.st_mode)) {
            walk.sectors += SectorsOf(static_cast<std::uint64_t>(info.st_size));  // of the file a link names
        }
    }
    walk.sectors += (isoBytes + iso::kSectorSize - 1) / iso::kSectorSize + (jolietBytes + iso::kSectorSize - 1) / iso::kSectorSize;
}

void AddDepthFinding(Report& r, const FolderWalk& walk) {
    if (walk.deepest.empty()) return;
    Add(r, Severity::Fault, Topic::FoldersTooDeep,
        "The folder " + Quote(walk.deepest) + " lies more than " + std::to_string(kDeepestFolder) +
            " levels below the selfboot folder, deeper than the ISO builder allows: it would leave it off the disc, or move it where the program does not look; move it up.",
        "its folders are nested deeper than the ISO builder allows");
}

// A list of at most three quoted names, and how many more.
std::string FewOf(const std::vector<std::string>& names) {
    std::string list;
    const std::size_t shown = std::min<std::size_t>(names.size(), 3);
    for (std::size_t i = 0; i < shown; ++i) list += (i ? ", " : "") + Quote(names[i]);
    if (names.size() > shown) list += " and " + std::to_string(names.size() - shown) + " more";
    return list;
}

// What the ISO builder would leave off the disc, or could not lay out.
void AddTreeFindings(Report& r, const FolderWalk& walk) {
    if (!walk.unreadable.empty())
        Add(r, Severity::Fault, Topic::FileUnreadable,
            "The ISO builder cannot read " + FewOf(walk.unreadable) +
                ", which would be left off the disc: give yourself the right to read it, or move it out of the folder.",
            Quote(walk.unreadable.front()) + " cannot be read");
    for (const auto& [link, target] : walk.outside)
        Add(r, Severity::Fault, Topic::LinkOutside,
            "The link " + Quote(link) + " names the folder " + Quote(target) +
                " outside the selfboot folder: copy what the disc needs into the folder instead.",
            "the link " + Quote(link) + " leads out of the folder");
    if (!walk.loops.empty())
        Add(r, Severity::Fault, Topic::LinkLoop,
            (walk.loops.size() == 1 ? "The link " + FewOf(walk.loops) + " names nothing or leads round in a loop: remove it."
                                    : "The links " + FewOf(walk.loops) + " name nothing or lead round in a loop: remove them."),
            "the link " + Quote(walk.loops.front()) + " leads nowhere");
}
std::vector<LaidTrack> FolderTracks(bool dataData, std::int64_t isoSectors) {
    const std::int64_t gap = cd::SessionGap(1);
    if (dataData) {
        const std::int64_t first = isoSectors + formats::kRunOutSectors;
        return {{1, 1, false, -formats::kPregapSectors, formats::kPregapSectors, first},
                {2, 2, false, first + gap, formats::kPregapSectors, kAudioTrackSectors}};
    }
    return {{1, 1, true, -formats::kPregapSectors, formats::kPregapSectors, kAudioTrackSectors},
            {2, 2, false, kAudioTrackSectors + gap, formats::kPregapSectors, isoSectors + formats::kRunOutSectors}};
}

// `holds`: what the room is ("an 80-minute disc holds"); `reason`: the verdict's words
// when it does not fit.
void AddSizeFinding(Report& r, std::int64_t needed, std::int64_t room, const std::string& what,
                    const std::string& holds = "an 80-minute disc holds",
                    const std::string& reason = "it does not fit on an 80-minute disc") {
    if (needed > room) {
        Add(r, Severity::Fault, Topic::DiscTooLarge,
            what + " needs " + Thousands(needed) + " sectors, " + Thousands(needed - room) +
                " more than the " + Thousands(room) + " " + holds + ": remove files until it fits.",
            reason);
    } else {
        Add(r, Severity::Info, Topic::DiscSize,
            what + " needs " + Thousands(needed) + " of the " + Thousands(room) + " sectors " + holds + " (" +
                std::to_string(needed * 100 / std::max<std::int64_t>(room, 1)) + "%).");
    }
}

void AddRenamedFinding(Report& r, const FolderWalk& walk, bool level2) {
    if (walk.renamed.empty()) return;
    std::string list;
    const std::size_t shown = std::min<std::size_t>(walk.renamed.size(), 3);
    for (std::size_t i = 0; i < shown; ++i)
        list += (i ? ", " : "") + Quote(walk.renamed[i].first) + " becomes " + Quote(walk.renamed[i].second);
    if (walk.renamed.size() > shown) list += " and " + std::to_string(walk.renamed.size() - shown) + " more";
    Add(r, Severity::Warning, Topic::NamesChanged,
        std::to_string(walk.renamed.size()) + (walk.renamed.size() == 1 ? " name changes" : " names change") +
            " on the disc (" + list + "): rename them if the program opens them by these names" +
            (level2 ? "." : ", or turn on the ISO setting Level 2 for names of up to 31 characters."));
}

}  // namespace

FolderSettings FolderSettingsOf(const SessionOptions& options) {
    FolderSettings settings{options.discFormat == DiscFormat::DataData, options.isoLevel2};
    settings.scrambledByJob = options.mainBinaryScrambledByJob;
    return settings;
}

namespace {

// The report's subject is the folder; false after the fault that it is not one, whose
// text says to choose `what`.
bool StartFolderReport(Report& r, const std::string& folder, const std::string& what) {
    r.subject = folder;
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    Add(r, Severity::Fault, Topic::ImageUnreadable, folder + " is not a folder: choose " + what + ".",
        "the folder is not there");
    return false;
}

}  // namespace

Report CheckFolder(const std::string& folder, const FolderSettings& settings) {
    Report r;
    if (!StartFolderReport(r, folder, "the selfboot folder")) return r;
    std::error_code ec;
    const std::string ipPath = ipbin::IpBinPath(folder);
    std::string bootName;
    if (!fs::is_regular_file(ipPath, ec)) {
        Add(r, Severity::Fault, Topic::IpBinMissing,
            "The folder has no IP.BIN: Wyvernkiln makes one from its template when you process the folder and answer Yes.",
            "the folder has no IP.BIN");
    } else {
        // Its first 32,768 bytes at most, whatever its size.
        std::vector<std::uint8_t> ip(ipbin::kFileSize);
        std::uint64_t ipSize = 0;
        try {
            ipSize = fs::file_size(ipPath);
            ip.resize(selfboot::ReadUpTo(ipPath, 0, ip));
        } catch (const std::exception&) {
            ip.clear();
            Add(r, Severity::Fault, Topic::IpBinMissing, "IP.BIN cannot be read: check its permissions.", "IP.BIN cannot be read");
        }
        if (!ip.empty() && ipSize != ipbin::kFileSize)
            Add(r, Severity::Fault, Topic::IpBinSize,
                "IP.BIN is " + Thousands(static_cast<std::int64_t>(ipSize)) +
                    " bytes, not 32,768: replace it with a whole IP.BIN, or delete it and let Wyvernkiln make one.",
                "IP.BIN is not 32,768 bytes");
        if (!ip.empty()) bootName = CheckIpBin(ip, r, true);
    }

    // The main binary: the one IP.BIN names, else 1ST_READ.BIN.
    std::string mainPath;
    if (!bootName.empty()) {
        // The console looks in the disc's root folder: a name with a slash names nothing
        // there, and is never followed out of the selfboot folder.
        if (bootName.find('/') == std::string::npos) mainPath = selfboot::FindIgnoringCase(folder, bootName);
        const std::string notAFile =
            mainPath.empty() ? "" : fileio::NotAFile(bootName, fileio::KindAt(mainPath, true));
        if (!notAFile.empty()) {
            mainPath.clear();
            Add(r, Severity::Fault, Topic::BootFileMissing,
                notAFile + ": the boot file must be a file of the folder; put the main binary there under that name.",
                "the boot file is not a file");
        } else if (mainPath.empty() || !fs::is_regular_file(mainPath, ec)) {
            mainPath.clear();
            Add(r, Severity::Fault, Topic::BootFileMissing,
                "IP.BIN names the boot file " + Quote(bootName) +
                    ", which is not in the folder: rename the main binary to that name, or let Wyvernkiln write its name into IP.BIN when it asks.",
                "IP.BIN names " + Quote(bootName) + ", which is not there");
        } else {
            const std::string actual = fs::path(mainPath).filename().string();
            const std::string onDisc = IsoPlainName(actual, false, settings.level2);
            if (!EqualIgnoringCase(onDisc, bootName))
                Add(r, Severity::Fault, Topic::BootFileRenamed,
                    "The ISO builder records " + Quote(actual) + " as " + Quote(onDisc) +
                        ", so the console would not find the boot file: give it a name of at most 8 letters, a dot and 3 more, such as 1ST_READ.BIN.",
                    "the boot file gets another name on the disc");
        }
    } else if (std::string first = selfboot::FindIgnoringCase(folder, "1ST_READ.BIN"); !first.empty()) {
        mainPath = first;
    }
    if (!mainPath.empty()) {
        const std::string name = fs::path(mainPath).filename().string();
        try {
            AddBinaryFinding(r, name, selfboot::ReadWholeFile(mainPath, kMaxBootFile), true,
                             settings.gdRom ? BootMedium::GdRom : BootMedium::CdRom, settings.scrambledByJob);
        } catch (const RuntimeError& error) {
            // Too large, told from its size alone; "1ST_READ.BIN is a named pipe, not a
            // file" says it all; the system's text of any other error follows the name.
            const bool tooLarge = error.kind() == ErrorKind::System && error.number() == EFBIG &&
                                  AddTooLargeFinding(r, name, fs::file_size(mainPath, ec));
            const std::string& why = error.description();
            if (!tooLarge)
                Add(r, Severity::Fault, Topic::BootFileMissing,
                (why.rfind(mainPath, 0) == 0 ? name + why.substr(mainPath.size()) : name + " cannot be read (" + why + ")") +
                    ": check it and its permissions.",
                "the main binary cannot be read");
        } catch (const std::exception&) {
            Add(r, Severity::Fault, Topic::BootFileMissing, name + " cannot be read: check its permissions.",
                "the main binary cannot be read");
        }
    }

    FolderWalk walk;
    const std::string root = fs::canonical(folder, ec).string();
    std::vector<std::string> trail{root};
    WalkFolder(root, "", 0, settings, walk, trail);
    AddTreeFindings(r, walk);
    AddRenamedFinding(r, walk, settings.level2);
    AddDepthFinding(r, walk);
    const std::int64_t isoSectors = walk.sectors + kIsoOverhead;
    // A Data/Data disc spends a header session after the data; an Audio/Data one the audio first.
    const std::int64_t room = settings.gdRom ? formats::gdi::kHighDensityEnd - formats::gdi::kHighDensityStart
                              : settings.dataData
                                  ? cd::kEightyMinuteSectors - formats::kPregapSectors - formats::kRunOutSectors - cd::SessionGap(1) -
                                        formats::kPregapSectors - kAudioTrackSectors
                                  : kAudioDataRoom;
    if (settings.gdRom)
        AddSizeFinding(r, formats::gdi::kHighDensityStart + isoSectors, formats::gdi::kHighDensityEnd, "The folder",
                       "a GD-ROM holds", "it does not fit on a GD-ROM");
    else
        AddSizeFinding(r, isoSectors, room, "The folder");
    if (walk.dummySectors >= 0)
        Add(r, Severity::Warning, Topic::DummyLeftover,
            std::string(kDummyDataFile) + " from an earlier run fills " + std::to_string(walk.dummySectors * 100 / room) +
                "% of the disc: delete it, or turn on Add dummy file, which makes it anew for this disc.");
    r.layout = settings.gdRom ? LayOutDisc({{1, 3, false, formats::gdi::kHighDensityStart, 0, isoSectors}},
                                           formats::gdi::kHighDensityEnd)
                              : LayOutDisc(FolderTracks(settings.dataData, isoSectors));
    FaultsFirst(r);
    return r;
}

Report CheckSessionBurn(const std::string& folder, const FolderSettings& settings, const BurnSetup& setup,
                        std::int64_t nextWritable) {
    Report r;
    if (!StartFolderReport(r, folder, "the folder to burn")) return r;
    std::error_code ec;
    FolderWalk walk;
    const std::string root = fs::canonical(folder, ec).string();
    std::vector<std::string> trail{root};
    WalkFolder(root, "", 0, settings, walk, trail);
    const std::int64_t session = walk.sectors + kIsoOverhead + formats::kRunOutSectors;
    const std::int64_t leadOut = LeadOutOfBlank(setup.atipOutput).value_or(cd::kEightyMinuteSectors);
    AddSizeFinding(r, session, leadOut - nextWritable, "The new session", "the disc has left",
                   "it does not fit in the space the disc has left");
    AddBurnFindings(r, setup);
    r.layout = LayOutDisc({{1, 1, false, nextWritable - formats::kPregapSectors, formats::kPregapSectors, session}});
    FaultsFirst(r);
    return r;
}

// ---- an image ----

namespace {

std::vector<LaidTrack> ImageTracks(const DiscImage& disc) {
    std::vector<LaidTrack> laid;
    for (const TrackExtent& t : disc.tracks)
        laid.push_back({t.session, t.number, t.kind == TrackKind::Audio, t.startLba - t.pregap, t.pregap, t.length});
    return laid;
}

const char* KindWords(TrackKind kind) {
    switch (kind) {
    case TrackKind::Audio: return "audio";
    case TrackKind::Mode1: return "Mode 1 data";
    case TrackKind::Mode2: return "Mode 2 data";
    }
    return "";
}

// For which sector the file system was built: the root directory's "." entry names its
// own address, so finding it at track sector k tells.
std::optional<std::int64_t> BuiltFor(const DiscImage& disc, const TrackExtent& track, std::uint32_t rootExtent) {
    std::array<std::uint8_t, iso::kSectorSize> sector;
    const std::int64_t last = std::min<std::int64_t>(track.length, iso::kSystemAreaSectors + kRootSearch);
    for (std::int64_t k = iso::kSystemAreaSectors + 1; k < last; ++k) {
        if (!disc.ReadUserSector(track.startLba + k, sector)) break;
        try {
            const iso::DirectoryRecord self = iso::ParseDirectoryRecord(sector);
            if (self.name == std::string_view("\0", 1) && self.IsDirectory() && self.extent == rootExtent)
                return static_cast<std::int64_t>(rootExtent) - k;
        } catch (const formats::FormatError&) {
        }
    }
    return std::nullopt;
}

void CheckFileSystem(Report& r, const DiscImage& disc, const TrackExtent& track, const std::string& bootName,
                     BootMedium medium) {
    std::array<std::uint8_t, iso::kSectorSize> sector;
    std::optional<iso::PrimaryVolume> volume;
    try {
        if (disc.ReadUserSector(track.startLba + iso::kSystemAreaSectors, sector)) volume = iso::ParsePrimaryVolume(sector);
    } catch (const formats::FormatError&) {
    }
    if (!volume) {
        Add(r, Severity::Fault, Topic::VolumeDescriptorMissing,
            "The data track holds no ISO 9660 volume descriptor after IP.BIN: build the image again from the folder.",
            "the data track has no file system");
        return;
    }
    std::vector<iso::DirectoryRecord> root;
    bool rooted = false;
    try {
        // The root directory of a disc with thousands of files spans many sectors; it
        // may take up the whole volume at most.
        root = iso::ReadDirectory(disc.Reader(), volume->root, volume->volumeSpaceSize);
        rooted = !root.empty() && root[0].extent == volume->root.extent;
    } catch (const formats::FormatError&) {
    }
    if (!rooted) {
        const std::optional<std::int64_t> built = BuiltFor(disc, track, volume->root.extent);
        const std::string start = Thousands(track.startLba);
        Add(r, Severity::Fault, Topic::FileSystemElsewhere,
            (built ? "The file system was built for a track at sector " + Thousands(*built) + ", but its track starts at sector " + start
                   : "The file system's root directory at sector " + Thousands(volume->root.extent) +
                         " is not on the disc where the track starting at sector " + start + " puts it") +
                ": build the ISO for that sector (genisoimage -C 0," + std::to_string(track.startLba) + "), as Wyvernkiln's image modes do.",
            "the file system is built for another sector than its track");
        return;
    }
    if (bootName.empty()) return;
    const std::optional<iso::DirectoryRecord> entry = iso::FindEntry(root, bootName);
    if (!entry || entry->IsDirectory()) {
        Add(r, Severity::Fault, Topic::BootFileMissing,
            "IP.BIN names the boot file " + Quote(bootName) +
                ", which is not in the disc's root folder: build the image again from a folder that has it.",
            "IP.BIN names " + Quote(bootName) + ", which is not on the disc");
        return;
    }
    if (AddTooLargeFinding(r, bootName, entry->size)) return;
    std::vector<std::uint8_t> bytes(entry->size);
    for (std::uint32_t done = 0; done < entry->size; done += iso::kSectorSize) {
        if (!disc.ReadUserSector(std::int64_t{entry->extent} + done / iso::kSectorSize, sector)) {
            Add(r, Severity::Fault, Topic::BootFileMissing,
                "The boot file " + Quote(bootName) + " lies outside the image's data: build the image again.",
                "the boot file cannot be read");
            return;
        }
        std::copy_n(sector.begin(), std::min<std::uint32_t>(iso::kSectorSize, entry->size - done), bytes.begin() + done);
    }
    AddBinaryFinding(r, bootName, bytes, false, medium);
}

}  // namespace

Report CheckImage(const std::string& path) {
    Report r;
    r.subject = path;
    const std::string name = fs::path(path).filename().string();
    DiscImage disc;
    try {
        disc = OpenDiscImage(path);
    } catch (const ImageError& error) {
        Add(r, Severity::Fault, error.notAFile ? Topic::ImageNotAFile : Topic::ImageUnreadable,
            name + " cannot be checked: " + error.what() + ".",
            name + " cannot be read");
        r.layout = LayOutDisc({});
        return r;
    }
    const bool gdRom = disc.kind == ImageKind::GdRom;
    // A GD-ROM's reader gives its low-density tracks as session 1, the high-density ones as 2.
    const auto sessionWords = [gdRom](int session) {
        if (!gdRom) return "Session " + std::to_string(session);
        return std::string(session == 1 ? "Low-density area" : "High-density area");
    };
    for (const TrackExtent& t : disc.tracks)
        Add(r, Severity::Info, Topic::Track,
            sessionWords(t.session) + ", track " + std::to_string(t.number) + ": " + KindWords(t.kind) +
                ", from sector " + Thousands(t.startLba) + ", " + Thousands(t.length) + " sectors.");
    if (disc.cueSmallWord)
        Add(r, Severity::Fault, Topic::CueSmallLetters,
            name + " writes \"" + disc.cueSmallWord->word + "\" on line " + std::to_string(disc.cueSmallWord->line) +
                " in small letters, and the recorder reads a CUE sheet's keywords, file types and track modes only in "
                "capitals: write them as FILE, BINARY, TRACK, MODE1/2048, AUDIO and INDEX.",
            "the recorder cannot read its CUE sheet");
    for (const AudioFileProblem& a : disc.audioProblems)
        Add(r, Severity::Fault, Topic::AudioTrackFormat,
            "Track " + std::to_string(a.track) + "'s file " + Quote(a.file) + " is " +
                (a.channels == 1 ? std::string("mono") : std::to_string(a.channels) + "-channel") + ", " +
                std::to_string(a.sampleRate) + " Hz, " + std::to_string(a.bits) +
                "-bit: convert it to 44,100 Hz 16-bit stereo, the only audio a CD holds.",
            "an audio track is not CD audio");

    const BootMedium medium = gdRom ? BootMedium::GdRom : BootMedium::CdRom;
    // A GD-ROM boots from its high-density area, whatever sessions a CD-R would need.
    if (!gdRom && disc.kind == ImageKind::Iso)
        Add(r, Severity::Fault, Topic::SingleSession,
            "An ISO image is burned as one Mode 1 session, and a CD-R boots only from a second, Mode 2 session: make a DiscJuggler or Nero image of the selfboot folder instead.",
            "an ISO image makes a one-session disc");
    else if (!gdRom && disc.Sessions() < 2)
        Add(r, Severity::Fault, Topic::SingleSession,
            "The image has one session, and a CD-R boots only from the data track of a later session: make the image again with Wyvernkiln's image modes.",
            "the image has only one session");

    // The boot data lies in the first data track of the last session.
    const TrackExtent* data = nullptr;
    for (const TrackExtent& t : disc.tracks)
        if (t.session == disc.Sessions() && t.kind != TrackKind::Audio) {
            data = &t;
            break;
        }
    if (!data) {
        Add(r, Severity::Fault, Topic::DataTrackMissing,
            "The last session has no data track, so there is nothing to boot: make the image again from the selfboot folder.",
            "the last session has no data track");
    } else {
        if (gdRom && data->startLba != formats::gdi::kHighDensityStart)
            Add(r, Severity::Fault, Topic::Track,
                "The GD-ROM's boot track starts at sector " + Thousands(data->startLba) + ", not at sector " +
                    Thousands(formats::gdi::kHighDensityStart) + " where the high-density area begins: make the GDI again with Wyvernkiln.",
                "the boot track is not at the start of the high-density area");
        if (data->kind != TrackKind::Mode2 && disc.kind != ImageKind::Iso && !gdRom)
            Add(r, Severity::Fault, Topic::DataTrackNotXa,
                "The boot track is Mode 1, and a CD-R selfboot needs Mode 2 (CD-ROM XA): make the image again with Wyvernkiln's image modes.",
                "the boot track is not Mode 2");
        std::vector<std::uint8_t> ip(ipbin::kFileSize);
        bool read = data->length >= static_cast<std::int64_t>(iso::kSystemAreaSectors);
        for (std::uint32_t s = 0; read && s < iso::kSystemAreaSectors; ++s)
            read = disc.ReadUserSector(data->startLba + s, std::span<std::uint8_t, iso::kSectorSize>(ip.data() + s * iso::kSectorSize, iso::kSectorSize));
        std::string bootName;
        if (!read || !LooksLikeIpBin(ip)) {
            Add(r, Severity::Fault, Topic::IpBinMissing,
                "The first 16 sectors of the boot track hold no IP.BIN: build the ISO with IP.BIN as its boot area, as Wyvernkiln does.",
                "the boot track has no IP.BIN");
        } else {
            bootName = CheckIpBin(ip, r, false);
        }
        if (read) CheckFileSystem(r, disc, *data, bootName, medium);
    }

    const std::int64_t end = disc.tracks.back().startLba + disc.tracks.back().length + formats::kPregapSectors;
    if (gdRom)
        AddSizeFinding(r, disc.tracks.back().startLba + disc.tracks.back().length, formats::gdi::kHighDensityEnd, "The image",
                       "a GD-ROM holds", "it does not fit on a GD-ROM");
    else
        AddSizeFinding(r, end, cd::kEightyMinuteSectors, "The image");
    r.layout = LayOutDisc(ImageTracks(disc), gdRom ? formats::gdi::kHighDensityEnd : 0);
    FaultsFirst(r);
    return r;
}

Report CheckPath(const std::string& path, const FolderSettings& settings) {
    std::error_code ec;
    return fs::is_directory(path, ec) ? CheckFolder(path, settings) : CheckImage(path);
}

bool Report::ShouldBoot() const {
    return std::none_of(findings.begin(), findings.end(), [](const Finding& f) { return !f.reason.empty(); });
}

bool Report::Boots() const {
    return std::none_of(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::Fault; });
}

bool Report::Has(Topic topic) const {
    return std::any_of(findings.begin(), findings.end(), [&](const Finding& f) { return f.topic == topic; });
}

std::string Report::Verdict() const {
    const auto fault = std::find_if(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::Fault; });
    if (fault == findings.end()) {
        const auto doubt = std::find_if(findings.begin(), findings.end(), [](const Finding& f) { return !f.reason.empty(); });
        return doubt == findings.end() ? "This disc should boot." : "This disc may not boot: " + doubt->reason + ".";
    }
    const std::size_t faults = static_cast<std::size_t>(
        std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::Fault; }));
    std::string verdict = "This disc will not boot: " + fault->reason;
    if (faults > 1) verdict += " (and " + std::to_string(faults - 1) + (faults == 2 ? " more problem)" : " more problems)");
    return verdict + ".";
}

}  // namespace wk::check
