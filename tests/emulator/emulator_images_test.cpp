// wyvernkiln-cli image --format gdi and chd from a folder holding an SH-4 ELF, with the
// real tools, read back by independent readers: iat and isoinfo for the file system at
// sector 45000, chdman for the CHD, the tests' ECMA-130 check for the raw sectors, and
// the ELF converter alone for what the boot file must hold.
#include "ecma130.h"
#include "tests/support/folder_snapshot.h"
#include "tests/support/private_app.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace wk::test {
namespace {

namespace fs = std::filesystem;

const std::string kCli = std::string(WK_TEST_APP_DIR) + "wyvernkiln-cli";
const fs::path kElf = WK_TEST_ELF;

class EmulatorImages : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(tmp / "game");
        fs::copy_file(kElf, tmp / "game" / "prog.elf");
        tmp.write("game/DATA.TXT", "the data of the game\n");
        fs::copy_file(kElf, tmp / "copy.elf");
        const ProcessResult objcopy = RunProcess(
            "sh4-linux-gnu-objcopy", {"-O", "binary", "-R", ".stack", (tmp / "copy.elf").string(), (tmp / "flat.bin").string()});
        ASSERT_EQ(objcopy.status, 0) << objcopy.err;
        flat = tmp.read("flat.bin");
    }
    ProcessResult Cli(std::vector<std::string> args) {
        ProcessOptions options;
        options.workingFolder = tmp.path();
        return RunProcess(kCli, args, options);
    }
    // The file system of a 2048-byte track built for sector 45000: its root listing, and
    // the boot file as it lies on the disc.
    void ExpectFileSystem(const fs::path& iso) {
        const ProcessResult listing = RunProcess("isoinfo", {"-N", "45000", "-l", "-i", iso.string()});
        EXPECT_NE(listing.out.find("1ST_READ.BIN;1"), std::string::npos) << listing.out << listing.err;
        EXPECT_NE(listing.out.find("DATA.TXT;1"), std::string::npos) << listing.out;
        const ProcessResult boot = RunProcess("isoinfo", {"-N", "45000", "-x", "/1ST_READ.BIN;1", "-i", iso.string()});
        EXPECT_TRUE(boot.out == flat) << "the boot file is not the ELF's flat binary, unscrambled";
    }
    // Every sector of a raw track holds its Mode 1 code at its address.
    void ExpectRawTrack(const fs::path& track, std::int64_t firstLba) {
        const std::string bytes = tmp.read(fs::relative(track, tmp.path()).string());
        ASSERT_EQ(bytes.size() % 2352, 0u);
        for (std::size_t s = 0; s < bytes.size() / 2352; ++s)
            ASSERT_TRUE(cditest::Mode1SectorHolds(reinterpret_cast<const std::uint8_t*>(bytes.data()) + s * 2352,
                                                  firstLba + std::int64_t(s)))
                << track << " sector " << s;
    }

    TempFolder tmp;
    std::string flat;
};

TEST_F(EmulatorImages, RawGdiHoldsTheUnscrambledBootFileAtSector45000) {
    const ProcessResult run = Cli({"image", "game", "-o", "disc.gdi", "--label", "GAME", "--format", "gdi", "--yes",
                                   "--main-binary", "prog.elf"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("The GDI image was successfully created."), std::string::npos) << run.out;
    // The job scrambled the converted binary itself, so the check has nothing to doubt.
    EXPECT_EQ(run.err.find("cannot be told"), std::string::npos) << run.err;
    EXPECT_EQ(tmp.read("disc.gdi"),
              "3\n1 0 4 2352 disc_track01.bin 0\n2 450 0 2352 disc_track02.raw 0\n3 45000 4 2352 disc_track03.bin 0\n");
    // Track 1 is at least 300 sectors, and track 2 (the stock audio) follows it after 150.
    EXPECT_EQ(fs::file_size(tmp / "disc_track01.bin"), 300u * 2352);
    EXPECT_EQ(fs::file_size(tmp / "disc_track02.raw"), fs::file_size(std::string(WK_TEST_APP_DIR) + "tools/audio.raw"));
    ExpectRawTrack(tmp / "disc_track01.bin", 0);
    ExpectRawTrack(tmp / "disc_track03.bin", 45000);
    // iat finds the volume descriptor in the raw sectors and writes their user data.
    const ProcessResult iat = RunProcess("iat", {(tmp / "disc_track03.bin").string(), (tmp / "track03.iso").string()});
    ASSERT_EQ(iat.status, 0) << iat.err;
    ExpectFileSystem(tmp / "track03.iso");
    // The folder itself is prepared as for a CD: its boot file is scrambled.
    EXPECT_NE(tmp.read("game/1ST_READ.BIN"), flat);
    EXPECT_EQ(Cli({"check", "disc.gdi"}).status, 0);
}

TEST_F(EmulatorImages, GdiOf2048ByteTracksIsTheIsoAsItStands) {
    // A plain binary that shows it is unscrambled: the folder gets it scrambled, the disc not.
    fs::remove(tmp / "game" / "prog.elf");
    flat = std::string(4096, '\x09') + "abcdefghijklmnopqrstuvwxyz0123456789" + std::string(4000, '\x5a');
    tmp.write("game/1ST_READ.BIN", flat);
    const ProcessResult run = Cli({"image", "game", "-o", "disc", "--label", "GAME", "--format", "gdi",
                                   "--sector-size", "2048", "--yes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(tmp.read("disc.gdi"),
              "3\n1 0 4 2048 disc_track01.iso 0\n2 450 0 2352 disc_track02.raw 0\n3 45000 4 2048 disc_track03.iso 0\n");
    ExpectFileSystem(tmp / "disc_track03.iso");
    EXPECT_NE(tmp.read("game/1ST_READ.BIN"), flat);
    const ProcessResult check = Cli({"check", "disc.gdi"});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("1ST_READ.BIN is stored unscrambled, as a GD-ROM boot needs"), std::string::npos) << check.out;

    // The same disc with the folder's scrambled boot file, built by the ISO builder alone.
    const ProcessResult iso = RunProcess("genisoimage", {"-quiet", "-G", (tmp / "game" / "IP.BIN").string(), "-C", "0,45000",
                                                         "-V", "GAME", "-o", (tmp / "disc_track03.iso").string(),
                                                         (tmp / "game").string()});
    ASSERT_EQ(iso.status, 0) << iso.err;
    const ProcessResult scrambled = Cli({"check", "disc.gdi"});
    EXPECT_EQ(scrambled.status, 1) << scrambled.out;
    EXPECT_NE(scrambled.out.find("This disc will not boot: 1ST_READ.BIN is scrambled."), std::string::npos) << scrambled.out;
}

TEST_F(EmulatorImages, ChdCarriesTheGdRomTracks) {
    const ProcessResult run = Cli({"image", "game", "-o", "disc.chd", "--label", "GAME", "--format", "chd", "--yes",
                                   "--main-binary", "prog.elf"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Only the CHD is left: its GDI was an intermediate.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(tmp.path())) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"copy.elf", "disc.chd", "flat.bin", "game"}));

    const ProcessResult info = RunProcess("chdman", {"info", "-i", (tmp / "disc.chd").string()});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Tag='CHGD'"), std::string::npos) << "no GD-ROM metadata:\n" << info.out;
    EXPECT_NE(info.out.find("TRACK:3 TYPE:MODE1_RAW"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("TRACK:2 TYPE:AUDIO"), std::string::npos) << info.out;

    fs::create_directories(tmp / "back");
    const ProcessResult extract =
        RunProcess("chdman", {"extractcd", "-i", (tmp / "disc.chd").string(), "-o", (tmp / "back" / "x.gdi").string()});
    ASSERT_EQ(extract.status, 0) << extract.err;
    ExpectRawTrack(tmp / "back" / "x03.bin", 45000);
    const ProcessResult iat = RunProcess("iat", {(tmp / "back" / "x03.bin").string(), (tmp / "x03.iso").string()});
    ASSERT_EQ(iat.status, 0) << iat.err;
    ExpectFileSystem(tmp / "x03.iso");
    const ProcessResult check = Cli({"check", "disc.chd"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

TEST_F(EmulatorImages, OurCdImagesOfBothLayoutsConvertToTheGdLayout) {
    for (const char* layout : {"audio-data", "data-data"}) {
        SCOPED_TRACE(layout);
        fs::remove_all(tmp / "game");
        fs::create_directories(tmp / "game");
        fs::copy_file(kElf, tmp / "game" / "prog.elf");
        tmp.write("game/DATA.TXT", "the data of the game\n");
        const ProcessResult cd = Cli({"image", "game", "-o", "cd.cdi", "--label", "GAME", "--layout", layout, "--yes",
                                      "--force", "--main-binary", "prog.elf"});
        ASSERT_EQ(cd.status, 0) << cd.err;
        const ProcessResult run = Cli({"convert", "cd.cdi", "-o", "conv", "--sector-size", "2048", "--force"});
        ASSERT_EQ(run.status, 0) << run.err;
        ExpectFileSystem(tmp / "conv_track03.iso");
        EXPECT_EQ(Cli({"check", "conv.gdi"}).status, 0);
    }
}

TEST_F(EmulatorImages, ImagesWithoutAnIpBinAreRefusedWithTheReason) {
    const ProcessResult iso = RunProcess("genisoimage", {"-quiet", "-o", (tmp / "plain.iso").string(), (tmp / "game").string()});
    ASSERT_EQ(iso.status, 0) << iso.err;
    const ProcessResult run = Cli({"convert", "plain.iso", "-o", "conv.gdi"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("plain.iso cannot be made into a GD-ROM image: its boot track holds no IP.BIN."), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(tmp / "conv.gdi"));
    EXPECT_FALSE(fs::exists(tmp / "conv_track03.bin"));
}

// The CLI run from a copy of the application folder whose tools are the real ones but
// for stand-ins, on a prepared folder (a binary the template's IP.BIN names), writing
// into out/.
class EmulatorOutputs : public EmulatorImages {
protected:
    void SetUp() override {
        EmulatorImages::SetUp();
        app.emplace(tmp.path());
        fs::create_directories(tmp / "out");
        fs::remove(tmp / "game" / "prog.elf");
        MakeFolder("game");
    }
    void MakeFolder(const std::string& name) {
        tmp.write(name + "/1ST_READ.BIN", std::string(3000, 'g'));
        fs::copy_file(kTools / "IP.TMPL", tmp / name / "IP.BIN");
    }
    // A shell script in place of a tool; REAL in the body stands for the real tool.
    void StandIn(const std::string& tool, const std::string& body) { app->standIn(tool, body); }
    static std::vector<std::string> Args(const std::string& folder, const std::string& output, const std::string& format,
                                         std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"image", folder, "-o", output, "--label", "GAME", "--format", format, "--yes"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    ProcessResult Run(const std::vector<std::string>& args) const { return app->run(args); }
    int Start(const std::vector<std::string>& args) const { return app->start(args); }
    void WaitFor(const fs::path& file) const {
        for (int i = 0; i < 1000 && !fs::exists(file); ++i) ::usleep(10000);
    }
    // Every name in out/ with what it holds (a link as "-> target").
    std::map<std::string, std::string> Out() const {
        std::map<std::string, std::string> out;
        for (const auto& entry : fs::directory_iterator(tmp / "out"))
            out[entry.path().filename().string()] =
                entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
                                   : tmp.read(fs::relative(entry.path(), tmp.path()).string());
        return out;
    }

    const fs::path kTools = fs::path(WK_TEST_APP_DIR) / "tools";
    std::optional<PrivateApp> app;
};

// Ctrl+C while the low-density area is built, after the high-density ISO was made:
// status 130, and neither a track, the sheet nor the work folder stays.
TEST_F(EmulatorOutputs, InterruptLeavesNothing) {
    StandIn("mkisofs", "case \"$*\" in *low_density*) touch '" + (tmp / "started").string() +
                           "'; exec sleep 30;; esac\nexec REAL \"$@\"");
    const int pid = Start(Args("game", "out/disc.gdi", "gdi"));
    WaitFor(tmp / "started");
    ASSERT_TRUE(fs::exists(tmp / "started")) << "the low-density area was never built";
    ::kill(pid, SIGINT);
    EXPECT_EQ(WaitForProcess(pid), 130);
    EXPECT_TRUE(fs::is_empty(tmp / "out")) << "a track, the sheet or the work folder was left";
}

// An existing image (--force) is replaced only by a whole new one: a run that fails or
// is interrupted, early or while chdman has half written its file, leaves every file of
// the old image as it was and nothing beside it; a run that succeeds replaces them all.
TEST_F(EmulatorOutputs, ExistingImageIsReplacedOnlyByAWholeOne) {
    const std::string started = (tmp / "started").string();
    const std::string halfChd = "if [ \"$1\" = createcd ]; then head -c 100000 /dev/zero > \"$5\"; ";
    const struct {
        const char* name;
        const char* format;
        const char* tool;
        std::string body;
        bool interrupt;
        int status;
        const char* says;
    } cases[] = {
        {"gdi, the low-density ISO fails", "gdi", "mkisofs", "case \"$*\" in *low_density*) exit 1;; esac\nexec REAL \"$@\"",
         false, 1, "error: Sorry, there was an error creating the ISO image."},
        {"gdi, interrupted in the low-density step", "gdi", "mkisofs",
         "case \"$*\" in *low_density*) touch '" + started + "'; exec sleep 30;; esac\nexec REAL \"$@\"", true, 130,
         "The job was cancelled."},
        {"chd, chdman fails after writing part", "chd", "chdman", halfChd + "exit 1; fi\nexec REAL \"$@\"", false, 1,
         "error: Sorry, there was an error creating the CHD image."},
        {"chd, interrupted while chdman writes", "chd", "chdman",
         halfChd + "touch '" + started + "'; exec sleep 30; fi\nexec REAL \"$@\"", true, 130, "The job was cancelled."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(tmp / "out");
        fs::remove(tmp / "started");
        const bool gdi = std::string(c.format) == "gdi";
        const std::vector<std::string> names =
            gdi ? std::vector<std::string>{"disc.gdi", "disc_track01.bin", "disc_track02.raw", "disc_track03.bin"}
                : std::vector<std::string>{"disc.chd"};
        for (const std::string& name : names) tmp.write("out/" + name, "the old " + name + "\n");
        const auto before = Out();
        StandIn(c.tool, c.body);
        const std::vector<std::string> args = Args("game", "out/disc." + std::string(c.format), c.format, {"--force"});
        ProcessResult run;
        if (c.interrupt) {
            const int pid = Start(args);
            WaitFor(started);
            ASSERT_TRUE(fs::exists(started)) << "the stand-in never ran";
            ::kill(pid, SIGINT);
            run.status = WaitForProcess(pid);
        } else {
            run = Run(args);
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        }
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(Out(), before) << "the old image was touched, or something was left beside it";

        app->restore(c.tool);
        const ProcessResult again = Run(args);
        ASSERT_EQ(again.status, 0) << again.err;
        const auto after = Out();
        ASSERT_EQ(after.size(), names.size());
        for (const std::string& name : names) EXPECT_NE(after.at(name), before.at(name)) << name;
        if (gdi) {
            ExpectRawTrack(tmp / "out" / "disc_track03.bin", 45000);
        } else {
            EXPECT_EQ(RunProcess("chdman", {"info", "-i", (tmp / "out" / "disc.chd").string()}).status, 0);
        }
    }
}

// The image's files go to their names as one set: when a name cannot be taken (here a
// folder appears at the third track's name while the image is made), none of them is,
// and the earlier image's files stay as they were, with nothing left beside them.
TEST_F(EmulatorOutputs, ASetThatCannotGoWholeLeavesTheOldOne) {
    for (const char* name : {"disc.gdi", "disc_track01.bin", "disc_track02.raw"})
        tmp.write("out/" + std::string(name), "the old " + std::string(name) + "\n");
    const fs::path blocker = tmp / "out" / "disc_track03.bin";
    StandIn("mkisofs", "case \"$*\" in *low_density*) mkdir '" + blocker.string() + "';; esac\nexec REAL \"$@\"");
    const auto before = Snapshot(tmp / "out");
    const ProcessResult run = Run(Args("game", "out/disc.gdi", "gdi", {"--force"}));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("disc_track03.bin is a folder, not a file"), std::string::npos) << run.err;
    auto expected = before;
    expected["disc_track03.bin"] = "<folder>";
    EXPECT_EQ(Snapshot(tmp / "out"), expected);
}

// A link at any name of the image, to a file or dangling, is an existing output: refused
// without --force; with it the link is replaced by the image's file, never followed.
TEST_F(EmulatorOutputs, LinksAtTheImagesNamesAreReplacedNeverFollowed) {
    tmp.write("victim", "precious\n");
    const struct {
        const char* format;
        const char* link;
    } cases[] = {{"gdi", "disc.gdi"}, {"gdi", "disc_track01.bin"}, {"gdi", "disc_track03.bin"}, {"chd", "disc.chd"}};
    for (const auto& c : cases)
        for (const fs::path& target : {tmp / "victim", tmp / "nowhere" / "made"}) {
            SCOPED_TRACE(std::string(c.link) + " -> " + target.string());
            fs::remove_all(tmp / "out");
            fs::create_directories(tmp / "out");
            fs::create_symlink(target, tmp / "out" / c.link);
            const std::string output = "out/disc." + std::string(c.format);
            const ProcessResult refused = Run(Args("game", output, c.format));
            EXPECT_EQ(refused.status, 2) << refused.err;
            EXPECT_NE(refused.err.find("already exists; give --force"), std::string::npos) << refused.err;
            EXPECT_TRUE(fs::is_symlink(tmp / "out" / c.link));

            const ProcessResult forced = Run(Args("game", output, c.format, {"--force"}));
            EXPECT_EQ(forced.status, 0) << forced.err;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(tmp / "out" / c.link))) << "the link is still there";
            EXPECT_EQ(tmp.read("victim"), "precious\n");
            EXPECT_FALSE(fs::exists(tmp / "nowhere")) << "the dangling link was followed";
        }
}

// Two runs to one new image, both in flight at once: one makes it, the other fails,
// saying that another run is writing it, and what stays is the first run's whole image
// (each run labels its disc by its own folder, and both tracks carry the same label).
TEST_F(EmulatorOutputs, TwoRunsToOneImageCannotBothWriteIt) {
    MakeFolder("other");
    StandIn("mkisofs", "case \"$*\" in *high_density*) touch '" + (tmp / "started").string() +
                           "'-$$; i=0; while [ ! -e '" + (tmp / "go").string() +
                           "' ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i+1)); done;; esac\nexec REAL \"$@\"");
    const auto started = [&] {
        std::size_t n = 0;
        for (const auto& entry : fs::directory_iterator(tmp.path())) n += entry.path().filename().string().rfind("started-", 0) == 0;
        return n;
    };
    for (const char* format : {"gdi", "chd"}) {
        SCOPED_TRACE(format);
        fs::remove_all(tmp / "out");
        fs::create_directories(tmp / "out");
        for (const auto& entry : fs::directory_iterator(tmp.path()))
            if (entry.path().filename().string().rfind("started-", 0) == 0 || entry.path().filename() == "go")
                fs::remove(entry.path());
        const std::string output = "out/disc." + std::string(format);
        const std::vector<std::string> more = format == std::string("gdi") ? std::vector<std::string>{"--sector-size", "2048"}
                                                                           : std::vector<std::string>{};
        std::vector<std::string> first = Args("game", output, format, more), second = Args("other", output, format, more);
        second[5] = "OTHER";  // --label
        auto a = std::async(std::launch::async, [&] { return Run(first); });
        auto b = std::async(std::launch::async, [&] { return Run(second); });
        for (int i = 0; i < 1000 && started() < 2; ++i) ::usleep(10000);
        const std::size_t inFlight = started();
        tmp.write("go", "");
        const ProcessResult runs[] = {a.get(), b.get()};
        ASSERT_EQ(inFlight, 2u) << "both runs must be past the check of OUTPUT";
        ASSERT_EQ((runs[0].status == 0) + (runs[1].status == 0), 1) << runs[0].err << runs[1].err;
        const ProcessResult& failed = runs[0].status == 0 ? runs[1] : runs[0];
        const std::string label = runs[0].status == 0 ? "GAME" : "OTHER";
        EXPECT_EQ(failed.status, 1);
        EXPECT_NE(failed.err.find("17 - File exists"), std::string::npos) << failed.err;
        EXPECT_NE(failed.err.find("Another run is writing disc"), std::string::npos) << failed.err;
        std::vector<std::string> names;
        for (const auto& [name, bytes] : Out()) names.push_back(name);
        if (format == std::string("chd")) {
            EXPECT_EQ(names, std::vector<std::string>{"disc.chd"});
            EXPECT_EQ(RunProcess("chdman", {"info", "-i", (tmp / output).string()}).status, 0);
            continue;
        }
        EXPECT_EQ(names, (std::vector<std::string>{"disc.gdi", "disc_track01.iso", "disc_track02.raw", "disc_track03.iso"}));
        for (const auto& [track, lba] : {std::pair{"disc_track01.iso", "0"}, std::pair{"disc_track03.iso", "45000"}}) {
            const ProcessResult volume = RunProcess("isoinfo", {"-N", lba, "-d", "-i", (tmp / "out" / track).string()});
            EXPECT_NE(volume.out.find("Volume id: " + label + "\n"), std::string::npos) << track << "\n" << volume.out;
        }
    }
}

TEST_F(EmulatorImages, CdOnlyOptionsAndBadSizesAreUsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"--format", "gdi", "--layout", "data-data"},
        {"--format", "chd", "--dummy"},
        {"--format", "chd", "--sector-size", "2048"},
        {"--format", "gdi", "--sector-size", "2336"},
        {"--format", "cdi", "--sector-size", "2048"},
    };
    for (const auto& extra : cases) {
        std::vector<std::string> args = {"image", "game", "-o", "disc.gdi", "--label", "GAME", "--yes"};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProcessResult run = Cli(args);
        EXPECT_EQ(run.status, 2) << extra[1] << " " << extra[2];
        EXPECT_FALSE(fs::exists(tmp / "game" / "1ST_READ.BIN")) << "the folder was touched";
    }
}

}  // namespace
}  // namespace wk::test
