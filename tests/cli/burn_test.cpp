// wyvernkiln-cli burn and drives on the virtual drive: the list of drives, a
// folder and an image burned, the drive and the music given on the command line, and
// the exit statuses of a missing drive, a usage error and a failed burn.
#include "selfboot/ip_bin.h"
#include "tests/support/bootable_folder.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"
#include "virtual_drive.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

namespace wk::test {
namespace {

namespace fs = std::filesystem;

const std::string kCli = std::string(WK_TEST_APP_DIR) + "wyvernkiln-cli";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CliBurn : public ::testing::Test {
protected:
    void SetUp() override {
        tmp.write("game/1ST_READ.BIN", ScrambledProgram());
        tmp.write("game/IP.BIN", TemplateIpBin());
    }
    ProcessResult Cli(std::vector<std::string> args) const {
        ProcessOptions options;
        options.workingFolder = tmp.path();
        options.env = drive.environment();
        return RunProcess(kCli, args, options);
    }

    TempFolder tmp;
    vrtest::VirtualDrive drive;
};

TEST_F(CliBurn, DrivesListsWhatTheScanFinds) {
    const ProcessResult found = Cli({"drives"});
    EXPECT_EQ(found.status, 0) << found.err;
    // By its device name, which spares wodim's wait on a bus address, the revision that
    // only the bus scan reads, and the write speeds of wodim's -prcap.
    EXPECT_EQ(found.out, drive.device() + "\tWKVIRT   Virtual CD-RW    1.00\t4 8 16 24 32 40 48\n");
    drive.setFault("min-speed:16");
    EXPECT_EQ(Cli({"drives"}).out, drive.device() + "\tWKVIRT   Virtual CD-RW    1.00\t16 24 32 40 48\n");
    drive.setPresent(false);
    const ProcessResult none = Cli({"drives"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_TRUE(Contains(none.err, "did not return any CD-ROM drives")) << none.err;
}

TEST_F(CliBurn, FolderWithMusicThenTheDiscIsClosed) {
    vrtest::ToneWav(tmp / "song.wav", 44100, 2, 4.0);
    const ProcessResult burned = Cli({"burn", "game", "--label", "GAME", "--device", drive.device(), "--yes",
                                      "--speed", "4", "--tracks", "song.wav"});
    ASSERT_EQ(burned.status, 0) << burned.err;
    // The closing question, answered Yes by --yes.
    EXPECT_TRUE(Contains(burned.err, "The CD was successfully written.")) << burned.err;
    EXPECT_TRUE(Contains(burned.err, "speed=4")) << burned.err;  // the tools' command lines are shown
    // Four audio tracks: the stock one three times and the song; then the data session.
    EXPECT_TRUE(Contains(drive.isoListing(4 * 452 - 150 + 11400), "1ST_READ.BIN"));
    EXPECT_TRUE(Contains(drive.msinfo(), "Cannot read first writable address"));
    // Nothing of the run stays beside the folder.
    for (const auto& entry : fs::directory_iterator(tmp.path()))
        EXPECT_NE(entry.path().filename().string().rfind(".wyvernkiln-work", 0), 0u) << entry.path();
}

// An .iso on read-only media: the work folder goes to the user's cache folder, and the
// image is burned. A read-only mount needs root; the test skips otherwise.
TEST_F(CliBurn, IsoOnReadOnlyMediaIsBurned) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a read-only tmpfs needs root";
    const fs::path media = tmp / "media";
    fs::create_directories(media);
    if (RunProcess("/usr/bin/mount", {"-t", "tmpfs", "-o", "size=8m", "tmpfs", media.string()}).status != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    struct Unmount {
        std::string path;
        ~Unmount() { RunProcess("/usr/bin/umount", {path}); }
    } unmount{media.string()};
    vrtest::BuildIso(tmp / "game", media / "game.iso", {});
    ASSERT_EQ(RunProcess("/usr/bin/mount", {"-o", "remount,ro", media.string()}).status, 0);
    ProcessOptions options;
    options.workingFolder = tmp.path();
    options.env = drive.environment();
    options.env["XDG_CACHE_HOME"] = (tmp / "cache").string();
    // An ISO image makes a disc that does not boot: --force burns it all the same.
    const ProcessResult burned = RunProcess(
        kCli, {"burn", (media / "game.iso").string(), "--device", drive.device(), "--yes", "--force"}, options);
    EXPECT_EQ(burned.status, 0) << burned.err;
    EXPECT_TRUE(Contains(burned.out, "The ISO image was successfully written.")) << burned.out << burned.err;
    EXPECT_TRUE(Contains(drive.isoListing(0), "1ST_READ.BIN"));
}

TEST_F(CliBurn, ImageLeftOpenWithMulti) {
    const fs::path iso = vrtest::BuildIso(tmp / "game", tmp / "game.iso", {});
    // The drive by another of its names: a link to its device, as /dev/cdrom is to /dev/sr0.
    fs::create_symlink(drive.device(), tmp / "cdrom");
    // An ISO makes a one-session disc, which does not boot: --force burns it, with a warning.
    // An empty speed: the drive's own, with no speed= that the recorder would refuse.
    const ProcessResult burned = Cli(
        {"burn", iso.string(), "--device", (tmp / "cdrom").string(), "--yes", "--multi", "--force", "--speed", ""});
    ASSERT_EQ(burned.status, 0) << burned.err;
    EXPECT_TRUE(Contains(burned.err, "warning: This disc will not boot: an ISO image makes a one-session disc")) << burned.err;
    EXPECT_FALSE(Contains(burned.err, "speed=")) << burned.err;
    EXPECT_TRUE(Contains(burned.out, "The ISO image was successfully written."));
    EXPECT_TRUE(Contains(drive.isoListing(0), "1ST_READ.BIN"));
    // The track padded to wodim's 300 sectors, its 2 run-out blocks, then 11400.
    const auto written = std::max<std::uintmax_t>(fs::file_size(iso) / 2048, 300);
    EXPECT_TRUE(Contains(drive.msinfo(), "0," + std::to_string(written + 2 + 11400))) << drive.msinfo();
}

TEST_F(CliBurn, ExitStatuses) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string says;  // a part of standard error
    } cases[] = {
        {"no drive given: the drives are listed", {"burn", "game", "--label", "GAME", "--yes"}, 2, drive.device()},
        {"a drive that is not there", {"burn", "game", "--label", "GAME", "--yes", "--device", "9,9,9"}, 2,
         "no drive 9,9,9"},
        {"no label", {"burn", "game", "--device", drive.device()}, 2, "--label"},
        {"tracks on a data-data disc",
         {"burn", "game", "--label", "G", "--layout", "data-data", "--tracks", "a.wav"}, 2, "--tracks"},
        {"a folder option on an image", {"burn", "game.iso", "--label", "G"}, 2,
         "--label does not apply to an ISO image burn"},
        {"a file that is no image", {"burn", "game/1ST_READ.BIN", "--device", drive.device(), "--yes"}, 1,
         "CD Image Burner mode burns DiscJuggler (.cdi)"},
        {"a file that ends in .nrg but is none", {"burn", "game.nrg", "--device", drive.device(), "--yes"}, 1,
         "error: Sorry, this Nero image cannot be read"},
        {"a speed of 20x", {"burn", "game.cdi", "--device", drive.device(), "--yes", "--speed", "20x"}, 2,
         "\"20x\" is not a whole number of 1 or more"},
        {"a 40-character label", {"burn", "game", "--label", std::string(40, 'L'), "--device", drive.device(), "--yes"},
         2, "takes at most 32"},
        {"a track that is in no music folder and not a file",
         {"burn", "game", "--label", "G", "--device", drive.device(), "--yes", "--tracks", "nosuch.wav"}, 2,
         "Select the CDDA tracks...: no file nosuch.wav"},
        {"an image that will not boot, without --force: --yes does not answer it",
         {"burn", "game.iso", "--device", drive.device(), "--yes"}, 1,
         "error: This disc will not boot: an ISO image makes a one-session disc"},
        // No file to read: refused whatever the answer, and never handed to the recorder,
        // which would wait on a pipe for ever.
        {"a named pipe as the ISO image, with --force",
         {"burn", "pipe.iso", "--device", drive.device(), "--yes", "--force"}, 1, "pipe.iso is a named pipe, not a file"},
        {"a CUE sheet whose file is a named pipe, with --force",
         {"burn", "pipe.cue", "--device", drive.device(), "--yes", "--force"}, 1, "pipe.bin is a named pipe, not a file"},
    };
    vrtest::BuildIso(tmp / "game", tmp / "game.iso", {});
    for (const char* pipe : {"pipe.iso", "pipe.bin"}) ASSERT_EQ(::mkfifo((tmp / pipe).c_str(), 0600), 0);
    tmp.write("pipe.cue", "FILE \"pipe.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n");
    tmp.write("game.nrg", "NRG");
    tmp.write("game.cdi", "CDI");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult r = Cli(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
    }
    EXPECT_TRUE(Contains(drive.msinfo(), "Cannot read session offset"));  // nothing was written
    // The command is its own confirmation: no "Are you sure", only the real questions.
    const ProcessResult asked = Cli({"burn", "game", "--label", "GAME", "--device", drive.device()});
    EXPECT_EQ(asked.status, 2);
    EXPECT_FALSE(Contains(asked.err, "Are you sure")) << asked.err;
    EXPECT_TRUE(Contains(asked.err, "cannot ask")) << asked.err;

    drive.setFault("write-error:100");
    const ProcessResult failed = Cli({"burn", "game", "--label", "GAME", "--device", drive.device(), "--yes"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(Contains(failed.err, "error: Sorry, there was an error writing the CD.")) << failed.err;
    EXPECT_FALSE(Contains(failed.out + failed.err, "successfully")) << failed.out;
}

// wodim reads a CUE sheet's keywords, file types and track modes only in capitals: the
// check says so of exactly the sheets that wodim refuses, and the burn stops there.
TEST_F(CliBurn, CueSheetsInSmallLettersAreRefusedAsWodimRefusesThem) {
    vrtest::BuildIso(tmp / "game", tmp / "game.bin", {});
    const struct {
        const char* sheet;
        const char* word;  // the word the check names; nullptr: none
    } cases[] = {
        {"FILE \"game.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n", nullptr},
        {"file \"game.bin\" binary\n  track 01 mode1/2048\n    index 01 00:00:00\n", "\"file\" on line 1"},
        {"FILE \"game.bin\" Binary\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n", "\"Binary\" on line 1"},
        {"FILE \"game.bin\" BINARY\n  TRACK 01 mode1/2048\n    INDEX 01 00:00:00\n", "\"mode1/2048\" on line 2"},
        {"FILE \"game.bin\" BINARY\n  TRACK 01 MODE1/2048\n    Index 01 00:00:00\n", "\"Index\" on line 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        tmp.write("game.cue", c.sheet);
        const auto dummy = drive.wodim({"dev=" + drive.device(), "-dummy", "-dao", "cuefile=" + (tmp / "game.cue").string()});
        EXPECT_EQ(dummy.status != 0, c.word != nullptr) << dummy.err;
        const ProcessResult check = Cli({"check", "game.cue"});
        if (!c.word) {
            EXPECT_FALSE(Contains(check.out, "small letters")) << check.out;
            continue;
        }
        EXPECT_TRUE(Contains(check.out, c.word)) << check.out;
        const ProcessResult burn = Cli({"burn", "game.cue", "--device", drive.device(), "--yes"});
        EXPECT_EQ(burn.status, 1);
        EXPECT_TRUE(Contains(burn.err, "error: This disc will not boot: the recorder cannot read its CUE sheet")) << burn.err;
    }
    EXPECT_TRUE(Contains(drive.msinfo(), "Cannot read session offset"));  // nothing was written
}

// CUE sheets of two audio tracks from a WAVE file, written with one track short by the
// drive: the read-back names that track and the length the sheet gives it (to the next
// track's INDEX 00 where it has one), and the burn ends with status 1, never with the
// success message.
TEST_F(CliBurn, CueSheetWithAShortAudioTrackFails) {
    vrtest::ToneWav(tmp / "songs.wav", 44100, 2, 10.0);  // 750 sectors
    tmp.write("songs.cue", "FILE \"songs.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                           "  TRACK 02 AUDIO\n    INDEX 01 00:05:00\n");
    tmp.write("gap.cue", "FILE \"songs.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                         "  TRACK 02 AUDIO\n    INDEX 00 00:05:00\n    INDEX 01 00:06:00\n");
    const struct {
        const char* sheet;
        const char* fault;
        const char* says;
        const char* leadOut;  // wodim -toc's line of the lead-out, as wodim reads the disc
    } cases[] = {
        // Track 2 runs from 00:05:00 (sector 375) to the file's end; the drive lost 10 sectors of it.
        {"songs.cue", "short-track:2", "track 2 holds 365 sectors of audio where the CUE sheet gives it 375.",
         "track:lout lba:       740 "},
        // Track 1 runs to track 2's INDEX 00 at 00:05:00 (sector 375), track 2's pregap after it.
        {"gap.cue", "short-track:1", "track 1 holds 365 sectors of audio where the CUE sheet gives it 375.",
         "track:lout lba:       740 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        vrtest::VirtualDrive fresh;
        fresh.setFault(c.fault);
        ProcessOptions options;
        options.workingFolder = tmp.path();
        options.env = fresh.environment();
        const ProcessResult r = RunProcess(kCli, {"burn", c.sheet, "--device", fresh.device(), "--yes", "--force"}, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.err, std::string("error: The disc does not match the image: ") + c.says)) << r.err;
        EXPECT_FALSE(Contains(r.out + r.err, "successfully")) << r.err;
        EXPECT_TRUE(Contains(fresh.toc(), c.leadOut)) << fresh.toc();
    }
}

// Every option that the job would ignore is refused by name, before anything is asked,
// prepared or written; the window disables the same controls in the same cases.
TEST_F(CliBurn, OptionsTheJobWouldIgnoreAreRefused) {
    tmp.write("game.cdi", "not read");
    tmp.write("game.iso", "not read");
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> refused;
        const char* job;
    } cases[] = {
        {"the selfboot extras and the header on a multisession session",
         {"game", "--label", "G", "--layout", "multisession", "--dummy", "--bootsector-only", "--mr-logo", "X",
          "--title", "T"},
         {"--dummy", "--bootsector-only", "--mr-logo", "--title"},
         "a multisession burn"},
        {"the main binary and the regions on a multisession session",
         {"game", "--label", "G", "--layout", "multisession", "--main-binary", "1ST_READ.BIN", "--region", "J"},
         {"--main-binary", "--region"},
         "a multisession burn"},
        {"merging on an Audio/Data disc", {"game", "--label", "G", "--merge"}, {"--merge"}, "an Audio/Data burn"},
        {"music on a Data/Data disc", {"game", "--label", "G", "--layout", "data-data", "--tracks", "a.wav"},
         {"--tracks"}, "a Data/Data burn"},
        {"leaving a folder's disc open", {"game", "--label", "G", "--multi"}, {"--multi"}, "an Audio/Data burn"},
        {"ISO settings on an image", {"game.iso", "--no-joliet", "--no-level2"}, {"--no-joliet", "--no-level2"},
         "an ISO image burn"},
        {"leaving a DiscJuggler image's disc open", {"game.cdi", "--multi"}, {"--multi"}, "a CDI image burn"},
        {"the extras on an image", {"game.cdi", "--dummy", "--vga"}, {"--dummy", "--vga"}, "a CDI image burn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"burn"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"--device", drive.device(), "--yes"});
        const ProcessResult r = Cli(args);
        EXPECT_EQ(r.status, 2);
        for (const std::string& option : c.refused) EXPECT_TRUE(Contains(r.err, option)) << r.err;
        EXPECT_TRUE(Contains(r.err, std::string(c.refused.size() == 1 ? " does" : " do") + " not apply to " + c.job))
            << r.err;
        EXPECT_FALSE(Contains(r.err, "Are you sure")) << r.err;
    }
    EXPECT_FALSE(fs::exists(tmp / "game/000DUMMY.DAT"));
    EXPECT_TRUE(Contains(drive.msinfo(), "Cannot read session offset"));  // nothing was written

    // What does apply to the session is still taken: the ISO settings and the merge.
    const ProcessResult added = Cli({"burn", "game", "--label", "G", "--layout", "multisession", "--merge",
                                     "--no-rock-ridge", "--device", drive.device(), "--yes"});
    EXPECT_EQ(added.status, 0) << added.err;
}

}  // namespace
}  // namespace wk::test
