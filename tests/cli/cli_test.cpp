// wyvernkiln-cli image from a folder holding an SH-4 ELF and a data folder, with the
// real tools, read back by iat and isoinfo; its questions, dialogs and exit statuses.
#include "cli/batch_interaction.h"
#include "cli/progress_line.h"
#include "tests/support/folder_snapshot.h"
#include "tests/support/descrambler.h"
#include "tests/support/bootable_folder.h"
#include "tests/support/mr_file.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>

#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

namespace wk::test {
namespace {

namespace fs = std::filesystem;

const std::string kCli = std::string(WK_TEST_APP_DIR) + "wyvernkiln-cli";
const fs::path kElf = WK_TEST_ELF;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(tmp / "game" / "data");
        fs::copy_file(kElf, tmp / "game" / "prog.elf");
        tmp.write("game/data/readme.txt", "hello from the data folder\n");
        fs::create_directories(tmp / "out");
    }
    ProcessResult Image(std::vector<std::string> args) {
        args.insert(args.begin(), "image");
        ProcessOptions options;
        options.workingFolder = tmp.path();
        return RunProcess(kCli, args, options);
    }

    TempFolder tmp;
};

struct EndToEnd {
    const char* folder;  // the folder as the command line names it
    const char* format;
    const char* layout;
    const char* file;     // the image made
    const char* session;  // isoinfo's -N: where the data session starts
    const char* message;
};

TEST_F(Cli, FolderWithAnElfBecomesAnImageOfEveryFormatAndLayout) {
    // The flat binary the console loads, made here by the ELF converter alone.
    fs::copy_file(kElf, tmp / "copy.elf");
    const ProcessResult objcopy =
        RunProcess("sh4-linux-gnu-objcopy", {"-O", "binary", "-R", ".stack", (tmp / "copy.elf").string(), (tmp / "flat.bin").string()});
    ASSERT_EQ(objcopy.status, 0) << objcopy.err;
    const std::string flat = tmp.read("flat.bin");

    const EndToEnd cases[] = {
        {"game", "cdi", "audio-data", "disc.cdi", "11702", "information: The Audio/Data DiscJuggler image was successfully created.\n"},
        {"game", "cdi", "data-data", "disc.cdi", "0", "information: The Data/Data DiscJuggler image was successfully created.\n"},
        {"game", "nrg-dao", "audio-data", "disc.nrg", "11702", "information: The Audio/Data Nero (DAO) image was successfully created.\n"},
        {"game", "nrg-tao", "data-data", "disc.nrg", "0", "information: The Data/Data Nero (TAO) image was successfully created.\n"},
        // A relative name that a tool could take for an option of its own.
        {"-my game", "cdi", "audio-data", "disc.cdi", "11702", "information: The Audio/Data DiscJuggler image was successfully created.\n"},
    };
    for (const EndToEnd& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + c.format + " " + c.layout);
        fs::remove_all(tmp / "game");
        fs::remove_all(tmp / "out");
        SetUp();
        const fs::path game = tmp / c.folder;
        if (game != tmp / "game") fs::rename(tmp / "game", game);
        const ProcessResult run = Image(
            {"-o", "out/disc", "--label", "WKTEST", "--format", c.format, "--layout", c.layout, "--yes", "--", c.folder});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.message);
        EXPECT_NE(run.err.find("question: Do you want to convert this ELF to a BIN? yes"), std::string::npos) << run.err;
        EXPECT_EQ(Names(tmp / "out"), std::vector<std::string>{c.file}) << "the work folder or an intermediate was left";

        // The folder: the scrambled binary, an IP.BIN, the data, and no ELF.
        EXPECT_EQ(Names(game), (std::vector<std::string>{"1ST_READ.BIN", "IP.BIN", "data"}));
        EXPECT_TRUE(Descramble(Bytes(tmp.read(std::string(c.folder) + "/1ST_READ.BIN"))) == Bytes(flat)) << "1ST_READ.BIN is not the ELF's binary, scrambled";
        const std::string ipBin = tmp.read(std::string(c.folder) + "/IP.BIN");
        ASSERT_EQ(ipBin.size(), 32768u);
        EXPECT_EQ(ipBin.substr(0x60, 16), "1ST_READ.BIN    ");

        // Read back: iat finds the data track, isoinfo lists its files, and the system
        // area is our IP.BIN.
        const ProcessResult iat = RunProcess("iat", {(tmp / "out" / c.file).string(), (tmp / "user.iso").string()});
        ASSERT_EQ(iat.status, 0) << iat.out << iat.err;
        const ProcessResult list = RunProcess("isoinfo", {"-N", c.session, "-f", "-i", (tmp / "user.iso").string()});
        EXPECT_NE(list.out.find("/1ST_READ.BIN;1"), std::string::npos) << list.out << list.err;
        EXPECT_NE(list.out.find("/DATA/README.TXT;1"), std::string::npos) << list.out;
        const ProcessResult file =
            RunProcess("isoinfo", {"-N", c.session, "-x", "/DATA/README.TXT;1", "-i", (tmp / "user.iso").string()});
        EXPECT_EQ(file.out, "hello from the data folder\n");
        EXPECT_EQ(tmp.read("user.iso").substr(0, 32768), ipBin) << "the system area is not the folder's IP.BIN";
    }
}

// On a terminal the progress bar keeps a line that it rewrites; a message or a question
// that comes while it is drawn starts on a line of its own, and the bar goes on below.
TEST(CliTerminal, MessagesAndQuestionsDoNotJoinTheProgressBar) {
    std::FILE* err = std::tmpfile();
    std::FILE* in = std::tmpfile();
    ASSERT_TRUE(err && in);
    std::fputs("y\n", in);
    std::rewind(in);
    cli::ProgressLine bar(err, true);
    cli::BatchInteraction ui({in, err, err, true});
    ui.setBeforeWriting([&] { bar.endLine(); });

    bar.step("Preparing the selfboot folder", 1, 3);
    ui.message(MessageKind::Warning, "careful");
    EXPECT_TRUE(ui.ask(MessageKind::Question, "Go on?"));
    bar.progress(50);
    ui.message(MessageKind::Information, "done");

    std::rewind(err);
    std::string text;
    for (int c; (c = std::fgetc(err)) != EOF;) text += char(c);
    std::fclose(err);
    std::fclose(in);
    const std::string bar1 = "\rStep 1 of 3: preparing the selfboot folder  [working]\x1b[K";
    const std::string bar2 = "\rStep 1 of 3: preparing the selfboot folder  [############            ]  50%";
    EXPECT_EQ(text.rfind(bar1 + "\nwarning: careful\nquestion: Go on? [y/n] " + bar2, 0), 0u) << text;
    EXPECT_NE(text.find("\x1b[K\ninformation: done\n"), std::string::npos) << text;
}

// Without --yes and without a terminal a question cannot be asked: status 2, the
// question printed, and the folder untouched. The command is its own confirmation, so
// the first question is the ELF's, for a CD image and a GD-ROM image alike.
TEST_F(Cli, UnansweredQuestionStopsWithStatusTwo) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"game", "-o", "out/disc.cdi", "--label", "WKTEST"},
          std::vector<std::string>{"game", "-o", "out/disc.gdi", "--label", "WKTEST", "--format", "gdi"}}) {
        SCOPED_TRACE(args[2]);
        const ProcessResult run = Image(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.find("Are you sure"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Do you want to convert this ELF to a BIN?"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--yes"), std::string::npos) << run.err;
        EXPECT_EQ(Names(tmp / "game"), (std::vector<std::string>{"data", "prog.elf"}));
        EXPECT_TRUE(Names(tmp / "out").empty());
    }
}

// The main-binary dialog: without --main-binary the run stops (status 2) with the
// error that asks for it and lists the candidates; with it, nobody is asked to select
// anything, and the named file becomes the main binary that IP.BIN names.
TEST_F(Cli, MainBinaryDialogIsAnsweredFromTheCommandLine) {
    fs::remove(tmp / "game" / "prog.elf");
    tmp.write("game/GAME.BIN", std::string(3000, 'g'));
    tmp.write("game/OTHER.BIN", std::string(3000, 'o'));
    ProcessResult run = Image({"game", "-o", "out/disc.cdi", "--label", "WKTEST", "--yes"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("error: Please select the main binary. Give it with --main-binary NAME; the choices are:\n"
                           "  GAME.BIN\n  OTHER.BIN"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("warning: Please select"), std::string::npos) << run.err;

    run = Image({"game", "-o", "out/disc.cdi", "--label", "WKTEST", "--yes", "--main-binary", "OTHER.BIN"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("Please select"), std::string::npos) << run.err;
    EXPECT_EQ(tmp.read("game/IP.BIN").substr(0x60, 16), "OTHER.BIN       ");

    // Once IP.BIN names OTHER.BIN the job asks no more: a --main-binary it did not take
    // is said to be unused, not silently dropped.
    run = Image({"game", "-o", "out/again.cdi", "--label", "WKTEST", "--yes", "--main-binary", "NOSUCH.BIN"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("warning: --main-binary NOSUCH.BIN was not used: the folder names its main binary itself\n"),
              std::string::npos)
        << run.err;
}

// --mr-logo answers the logo dialog with a file outside the logo folder too; a name of
// no file stops the run instead of making a disc without the logo.
TEST_F(Cli, LogoFromAPathGoesIntoIpBin) {
    const std::vector<std::uint8_t> mr = MrFile(10, 30);
    const std::string logo(mr.begin(), mr.end());
    tmp.write("my logo.mr", logo);
    ProcessResult run = Image({"game", "-o", "out/disc.cdi", "--label", "WKTEST", "--yes", "--mr-logo", "my logo.mr"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string ipBin = tmp.read("game/IP.BIN");
    EXPECT_EQ(ipBin.substr(0x3820, logo.size()), logo);
    EXPECT_EQ(ipBin.substr(0x3820 + logo.size(), 8192 - logo.size()), std::string(8192 - logo.size(), '\0'));

    run = Image({"game", "-o", "out/other.cdi", "--label", "WKTEST", "--yes", "--mr-logo", "nosuch.mr"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("no file nosuch.mr"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(tmp / "out" / "other.cdi"));

    // A picture is no MR logo: refused, not copied raw into IP.BIN.
    tmp.write("picture.png", "\x89PNG\r\n\x1a\n and the rest of a picture");
    const std::string before = tmp.read("game/IP.BIN");
    run = Image({"game", "-o", "out/other.cdi", "--label", "WKTEST", "--yes", "--mr-logo", "picture.png"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("picture.png is not an MR logo"), std::string::npos) << run.err;
    EXPECT_EQ(tmp.read("game/IP.BIN"), before);
    EXPECT_FALSE(fs::exists(tmp / "out" / "other.cdi"));
}

TEST_F(Cli, ExistingOutputIsReplacedOnlyWithForce) {
    tmp.write("out/disc.cdi", "mine");
    ProcessResult run = Image({"game", "-o", "out/disc.cdi", "--label", "WKTEST", "--yes"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--force"), std::string::npos) << run.err;
    EXPECT_EQ(tmp.read("out/disc.cdi"), "mine");
    EXPECT_EQ(Names(tmp / "game"), (std::vector<std::string>{"data", "prog.elf"})) << "the folder was prepared anyway";

    // Without an extension the output gets the format's, as in the save dialog.
    tmp.write("out/disc.nrg", "mine");
    run = Image({"game", "-o", "out/disc", "--label", "WKTEST", "--format", "nrg-tao", "--yes"});
    EXPECT_EQ(run.status, 2);

    run = Image({"game", "-o", "out/disc.cdi", "--label", "WKTEST", "--yes", "--force"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(tmp.read("out/disc.cdi"), "mine");
}

// SIGTERM (as from `make` on Ctrl-C or a timeout) cancels the job: the running tool is
// ended, and neither its partial output nor the work folder stays.
TEST_F(Cli, TerminateCancelsTheJobAndLeavesNothing) {
    // A copy of the program in an application folder whose ISO builder hangs halfway.
    fs::create_directories(tmp / "app" / "tools");
    fs::copy_file(kCli, tmp / "app" / "wyvernkiln-cli");
    const fs::path builder = tmp / "app" / "tools" / "mkisofs";
    std::ofstream(builder) << "#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=$2; shift; done\n"
                           << "echo half > \"$out\"\ntouch '" << (tmp / "started").string() << "'\nexec sleep 30\n";
    fs::permissions(builder, fs::perms::owner_all);
    fs::remove(tmp / "game" / "prog.elf");
    tmp.write("game/1ST_READ.BIN", ScrambledProgram());
    tmp.write("game/IP.BIN", TemplateIpBin());
    ProcessOptions options;
    options.workingFolder = tmp.path();
    const int pid = StartProcess(tmp / "app" / "wyvernkiln-cli",
                                 {"image", "game", "-o", "out/disc.cdi", "--label", "WKTEST", "--yes"}, options);
    for (int i = 0; i < 500 && !fs::exists(tmp / "started"); ++i) ::usleep(10000);
    ASSERT_TRUE(fs::exists(tmp / "started")) << "the builder never ran";
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitForProcess(pid), 1);
    EXPECT_TRUE(Names(tmp / "out").empty()) << "a partial output or the work folder was left";
    EXPECT_EQ(Names(tmp / "game"), (std::vector<std::string>{"1ST_READ.BIN", "IP.BIN", "data"}));
}

// A folder without a file to take as the main binary says so, not an empty list.
TEST_F(Cli, EmptyFolderSaysItHoldsNoFiles) {
    fs::create_directories(tmp / "empty" / "sub");
    const ProcessResult run = Image({"empty", "-o", "out/x.cdi", "--label", "X", "--yes"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("error: Please select the main binary. Give it with --main-binary NAME; the folder holds no files"),
              std::string::npos) << run.err;
}

TEST_F(Cli, ExitStatusesOfUsageErrorsAndFailedJobs) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* err;  // a piece of standard error
    } cases[] = {
        {{"game", "--label", "X"}, 2, "-o OUTPUT"},
        {{"game", "-o", "out/x.cdi"}, 2, "--label LABEL"},
        {{"-o", "out/x.cdi", "--label", "X"}, 2, "FOLDER"},
        {{"game", "-o", "out/x.cdi", "--label", "X", "--format", "iso"}, 2, "--format is cdi, nrg-dao, nrg-tao, gdi or chd"},
        {{"game", "-o", "out/x.cdi", "--label", "X", "--layout", "audio"}, 2, "--layout is audio-data or data-data"},
        {{"game", "-o", "out/x.cdi", "--label", "X", "--bogus"}, 2, "unknown option --bogus"},
        {{"game", "-o", "out/x.cdi", "--label", "X", "--yes", "--yes"}, 2, "given twice"},
        {{"missing", "-o", "out/x.cdi", "--label", "X", "--yes"}, 1, "error: Sorry, the folder you selected does not exist.\n"},
        {{"game", "-o", "out/x.cdi", "--label", "", "--yes"}, 2, "--label LABEL"},
        {{"game", "-o", "out/x.cdi", "--label", "X", "--yes", "--no-wait", "--no-wait"}, 2, "given twice"},
        {{"game", "-o", "out/x.cdi", "--label", std::string(40, 'L'), "--yes"}, 2, "takes at most 32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args.back() : "");
        const ProcessResult run = Image(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    EXPECT_EQ(Names(tmp / "game"), (std::vector<std::string>{"data", "prog.elf"}));

    const ProcessResult help = RunProcess(kCli, {"image", "--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"-o OUTPUT", "--label", "--format", "--layout", "--no-rock-ridge", "--no-joliet",
                               "--no-level2", "--dummy", "--mr-logo", "--bootsector-only", "--main-binary", "--yes",
                               "--force", "Exit status"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_EQ(RunProcess(kCli, {}).status, 2);
    EXPECT_EQ(RunProcess(kCli, {"nonsense"}).status, 2);
    EXPECT_EQ(RunProcess(kCli, {"--help"}).status, 0);
}

}  // namespace
}  // namespace wk::test
