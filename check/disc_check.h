// The disc check: will a disc made from this selfboot folder, or burned from this image,
// boot on a Dreamcast? It only reads. The result is a verdict, one plain sentence per
// finding that says what to do, and the disc's layout for the picture. The window, the
// CLI and the check before a burn all show this same report.
#pragma once

#include "check/disc_layout.h"
#include "services/session_options.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wk::check {

enum class Severity { Info, Warning, Fault };  // a Fault means the disc will not boot

// What a finding is about; the sentence says it for the user.
enum class Topic {
    IpBinMissing, IpBinSize, IpBinHardwareId, BootFileEmpty, BootFileMissing, BootFileRenamed,
    MainBinaryElf, MainBinaryUnscrambled, MainBinaryScrambled, MainBinaryUnknown, MainBinaryTooLarge,
    MrLogo, Regions, Vga, NamesChanged, FoldersTooDeep, DiscSize, DiscTooLarge,
    FileUnreadable, LinkOutside, LinkLoop, DummyLeftover,
    ImageUnreadable, ImageNotAFile, Track, SingleSession, DataTrackMissing, DataTrackNotXa, VolumeDescriptorMissing,
    FileSystemElsewhere, AudioTrackFormat, CueSmallLetters,
    Blank, BlankRewritable, SpeedHigh, DriveSpeedHigh, LateConsoles,
};

struct Finding {
    Severity severity = Severity::Info;
    Topic topic = Topic::Track;
    std::string text;    // one sentence: what is found and what to do
    // For a Fault, and for a Warning that puts the boot in doubt: the verdict's short
    // reason ("1ST_READ.BIN is not scrambled"); "" for every other finding.
    std::string reason;
};

struct Report {
    std::string subject;  // the folder or image checked
    std::vector<Finding> findings;
    DiscLayout layout;
    bool Boots() const;  // no Fault
    bool ShouldBoot() const;  // no Fault, and no Warning that puts the boot in doubt
    // "This disc should boot.", "This disc will not boot: <reason of the first fault>.",
    // or, without a fault, "This disc may not boot: <reason of the first doubt>.".
    std::string Verdict() const;
    bool Has(Topic topic) const;
};

// What the job does with the dummy data file 000DUMMY.DAT, whose name marks it as ours.
enum class DummyUse {
    Leftover,   // none is made: one in the folder is an earlier run's, reported and counted
    Replaced,   // the job makes it anew: the earlier one neither counts nor is reported
    OfThisJob,  // the job has made it: counted, not reported
};

// The ISO settings and disc format that decide what a folder becomes.
struct FolderSettings {
    bool dataData = false;  // the Data/Data disc format; else Audio/Data
    bool level2 = false;    // the ISO builder's "-l"
    DummyUse dummy = DummyUse::Leftover;
    bool gdRom = false;     // a GD-ROM image: the folder fills its high-density area, not a CD
    bool scrambledByJob = false;  // the job's own preparation scrambled the main binary
};

// The settings of a folder burned or made into an image with these options.
FolderSettings FolderSettingsOf(const SessionOptions& options);

Report CheckFolder(const std::string& folder, const FolderSettings& settings);
// An image by its extension: .cdi, .nrg, .iso, .cue (a .bin is checked through its .cue).
Report CheckImage(const std::string& path);
// A folder, or an image file.
Report CheckPath(const std::string& path, const FolderSettings& settings);

// What a burn is to run with: the drive's answers and the speed chosen.
struct BurnSetup {
    std::string atipOutput;        // what the drive says of its blank (-atip); "" when not asked
    std::vector<int> driveSpeeds;  // the CD write speeds the drive offers, slowest first;
                                   // empty when it did not say
    int speed = 0;                 // the speed chosen; 0 is the drive's own choice
};
// Before a burn: the blank, the speed, and the consoles that read no CD-R.
void AddBurnFindings(Report& report, const BurnSetup& setup);
// Where the blank's lead-out starts, as -atip gives it; nothing when it does not say.
std::optional<std::int64_t> LeadOutOfBlank(const std::string& atipOutput);

// Before one more session of a multisession disc, what applies to it: whether the
// folder's session fits the space the disc has left after `nextWritable` (the blank's
// lead-out from -atip, else an 80-minute disc), the blank and the speed.
Report CheckSessionBurn(const std::string& folder, const FolderSettings& settings, const BurnSetup& setup,
                        std::int64_t nextWritable);

// The topic as JSON names it ("main-binary-unscrambled").
std::string TopicName(Topic topic);

// The report as text, and as JSON for scripts.
std::string ReportText(const Report& report);
std::string ReportJson(const Report& report);

}  // namespace wk::check
