// wyvernkiln-cli image against other runs and against what stands at OUTPUT: links
// (dangling ones too), pipes, several runs on one folder or to one OUTPUT, and a run
// killed with SIGKILL during the Nero step. The program runs from a copy of the
// application folder whose tools are the real ones, but for stand-ins that take their
// time where a test needs a run to be in flight.
#include "tests/support/folder_snapshot.h"
#include "tests/support/bootable_folder.h"
#include "tests/support/private_app.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace wk::test {
namespace {

namespace fs = std::filesystem;

const fs::path kApp = WK_TEST_APP_DIR;

class CliRuns : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(tmp / "out");
        MakeFolder("game");
    }
    // A prepared folder that the disc check passes: a scrambled binary, the template's
    // IP.BIN that names it, data.
    void MakeFolder(const std::string& name) {
        tmp.write(name + "/1ST_READ.BIN", ScrambledProgram());
        tmp.write(name + "/IP.BIN", TemplateIpBin());
        tmp.write(name + "/data/readme.txt", "hello\n");
    }
    // Puts a shell script in place of a tool.
    void StandIn(const std::string& tool, const std::string& body) { app.standIn(tool, body); }
    // An ISO builder that waits for the file `go` (or 5 s) before it runs the real one.
    void SlowIsoBuilder() {
        StandIn("mkisofs", "touch \"" + (tmp / "started").string() + "-$$\"\n"
                           "i=0; while [ ! -e '" + (tmp / "go").string() + "' ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i+1)); done\n"
                           "exec '" + (kApp / "tools" / "mkisofs").string() + "' \"$@\"");
    }
    std::size_t Started() const {
        std::size_t n = 0;
        for (const std::string& name : Names(tmp.path())) n += name.rfind("started-", 0) == 0;
        return n;
    }
    void WaitFor(const std::function<bool()>& done) const {
        for (int i = 0; i < 1000 && !done(); ++i) ::usleep(10000);
    }
    std::vector<std::string> Args(const std::string& folder, const std::string& output) const {
        return {"image", folder, "-o", output, "--label", "WKTEST", "--yes"};
    }
    ProcessResult Run(const std::vector<std::string>& args) const { return app.run(args); }
    int Start(const std::vector<std::string>& args) const { return app.start(args); }

    TempFolder tmp;
    PrivateApp app{tmp.path()};
};

// A link at OUTPUT is an existing OUTPUT: refused without --force, dangling or not, and
// with --force replaced, never followed. A pipe or a device is refused even with
// --force, and so is an OUTPUT inside the folder it is made of.
TEST_F(CliRuns, WhatStandsAtOutput) {
    tmp.write("victim", "precious\n");
    fs::create_symlink(tmp / "nowhere" / "made.cdi", tmp / "out" / "dangling.cdi");
    fs::create_symlink(tmp / "victim", tmp / "out" / "link.cdi");
    ASSERT_EQ(::mkfifo((tmp / "out" / "pipe.cdi").c_str(), 0600), 0);
    // A device node needs root to be made; without it /dev/null stands in (it has no
    // extension, so the run looks at the name it gets with one).
    const bool root = ::mknod((tmp / "out" / "device.cdi").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    if (!root) fs::create_symlink("/dev/null", tmp / "out" / "device.cdi");
    const struct {
        const char* output;
        bool force;
        int status;
        const char* err;
    } cases[] = {
        {"out/dangling.cdi", false, 2, "already exists; give --force"},
        {"out/link.cdi", false, 2, "already exists; give --force"},
        {"out/pipe.cdi", true, 1, "out/pipe.cdi is a named pipe, not a file"},
        {"out/device.cdi", true, 1, "out/device.cdi is a device, not a file"},
        {"game/data/disc.cdi", false, 2, "is inside the selfboot folder"},
        {"out/dangling.cdi", true, 0, ""},
        {"out/link.cdi", true, 0, ""},
    };
    for (const auto& c : cases) {
        if (!root && std::string(c.output) == "out/device.cdi") continue;
        SCOPED_TRACE(std::string(c.output) + (c.force ? " --force" : ""));
        std::vector<std::string> args = Args("game", c.output);
        if (c.force) args.push_back("--force");
        const ProcessResult run = Run(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_EQ(tmp.read("victim"), "precious\n");
        EXPECT_FALSE(fs::exists(tmp / "nowhere")) << "the dangling link was followed";
    }
    EXPECT_TRUE(fs::is_fifo(tmp / "out" / "pipe.cdi"));
    EXPECT_TRUE(fs::is_character_file(tmp / "out" / "device.cdi"));
    EXPECT_EQ(Names(tmp / "game" / "data"), std::vector<std::string>{"readme.txt"});
    for (const char* made : {"dangling.cdi", "link.cdi"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(tmp / "out" / made))) << made;
        EXPECT_GT(fs::file_size(tmp / "out" / made), 300000u) << made;
    }
    EXPECT_EQ(Names(tmp / "out"), (std::vector<std::string>{"dangling.cdi", "device.cdi", "link.cdi", "pipe.cdi"}));
}

// Two runs to one new OUTPUT, both in flight at once: one makes the image, the other
// fails when it finds the name taken, saying why in its report, and the first image
// stays.
TEST_F(CliRuns, TwoRunsToOneOutputCannotBothSucceed) {
    MakeFolder("other");
    SlowIsoBuilder();
    auto first = std::async(std::launch::async, [&] { return Run(Args("game", "out/disc.cdi")); });
    auto second = std::async(std::launch::async, [&] { return Run(Args("other", "out/disc.cdi")); });
    WaitFor([&] { return Started() == 2; });
    const std::size_t inFlight = Started();
    tmp.write("go", "");
    const ProcessResult runs[] = {first.get(), second.get()};
    ASSERT_EQ(inFlight, 2u) << "both runs must be past the check of OUTPUT";
    const ProcessResult& failed = runs[0].status == 0 ? runs[1] : runs[0];
    const int statuses[] = {runs[0].status, runs[1].status};
    EXPECT_EQ(std::count(std::begin(statuses), std::end(statuses), 0), 1) << runs[0].err << runs[1].err;
    EXPECT_EQ(std::count(std::begin(statuses), std::end(statuses), 1), 1);
    EXPECT_NE(failed.err.find("error: Create_DiscJuggler_Image - modCDimage"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("17 - File exists"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("Another run is writing disc.cdi right now, or has just written it: it was left as it "
                              "is, and this run's image was not kept."),
              std::string::npos)
        << failed.err;
    EXPECT_EQ(Names(tmp / "out"), std::vector<std::string>{"disc.cdi"}) << "a work folder or a partial image stayed";
    const ProcessResult iat = RunProcess("iat", {(tmp / "out" / "disc.cdi").string(), (tmp / "back.iso").string()});
    EXPECT_EQ(iat.status, 0) << "the image that stayed is not whole: " << iat.out << iat.err;
}

// Three runs on one folder: each waits for the one before (with a message), so they
// never share the folder's files, and all three make their image; with --no-wait a run
// on a busy folder fails at once with status 1.
TEST_F(CliRuns, RunsOnOneFolderTakeTurns) {
    fs::remove(tmp / "game" / "1ST_READ.BIN");
    fs::copy_file(WK_TEST_ELF, tmp / "game" / "prog.elf");
    SlowIsoBuilder();
    const int first = Start(Args("game", "out/a.cdi"));
    WaitFor([&] { return Started() == 1; });
    ASSERT_EQ(Started(), 1u);
    ProcessResult refused = Run([&] {
        auto args = Args("game", "out/refused.cdi");
        args.push_back("--no-wait");
        return args;
    }());
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find("Another job is preparing game."), std::string::npos) << refused.err;

    const int second = Start(Args("game", "out/b.cdi"));
    const int third = Start(Args("game", "out/c.cdi"));
    ::usleep(300000);
    EXPECT_EQ(Started(), 1u) << "a second run went on while the first held the folder";
    tmp.write("go", "");
    EXPECT_EQ(WaitForProcess(first), 0);
    EXPECT_EQ(WaitForProcess(second), 0);
    EXPECT_EQ(WaitForProcess(third), 0);
    EXPECT_EQ(Names(tmp / "out"), (std::vector<std::string>{"a.cdi", "b.cdi", "c.cdi"}));
    EXPECT_EQ(Names(tmp / "game"), (std::vector<std::string>{"1ST_READ.BIN", "IP.BIN", "data"}));
}

// SIGKILL during the Nero step leaves nothing under OUTPUT (the image was being made in
// the work folder); the next run in that place removes the killed run's work folder and
// makes the image, which a killed run's leftovers no longer make "existing".
TEST_F(CliRuns, KilledInTheNeroStepThenRunAgain) {
    StandIn("trackweld", "echo $$ > '" + (tmp / "converter.pid").string() + "'\n"
                         "head -c 1000000 /dev/zero > \"$3\"\nexec sleep 30");
    const int killed = Start({"image", "game", "-o", "out/disc.nrg", "--label", "WKTEST", "--format", "nrg-dao", "--yes"});
    WaitFor([&] { return fs::exists(tmp / "converter.pid") && fs::file_size(tmp / "converter.pid") > 0; });
    ASSERT_TRUE(fs::exists(tmp / "converter.pid")) << "the converter never ran";
    ::kill(killed, SIGKILL);
    WaitForProcess(killed);
    ::kill(std::stoi(tmp.read("converter.pid")), SIGKILL);
    const std::vector<std::string> left = Names(tmp / "out");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".wyvernkiln-work-", 0), 0u) << "something under OUTPUT's name: " << left[0];

    fs::remove(tmp / "app" / "tools" / "trackweld");
    app.restore("trackweld");
    const ProcessResult again = Run({"image", "game", "-o", "out/disc.nrg", "--label", "WKTEST", "--format", "nrg-dao", "--yes"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Names(tmp / "out"), std::vector<std::string>{"disc.nrg"}) << "the killed run's work folder stayed";
    const std::string nrg = tmp.read("out/disc.nrg");
    ASSERT_GT(nrg.size(), 8u);
    EXPECT_EQ(nrg.substr(nrg.size() - 8, 4), "NERO");
}

}  // namespace
}  // namespace wk::test
