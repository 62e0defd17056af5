// A cancel at each step of an image job and of a burn, with the real tools and the
// virtual recorder: the running tool is ended as soon as it prints, or as soon as it
// starts, and what is left is checked: no partial output, no intermediates, the selfboot
// folder byte for byte as it was before the job.
#include "pipelines/burns.h"
#include "pipelines/images.h"
#include "selfboot/ip_bin.h"
#include "tests/support/folder_snapshot.h"
#include "tests/support/bootable_folder.h"
#include "tests/support/scripted_interaction.h"
#include "tests/support/temp_folder.h"
#include "virtual_drive.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

namespace wk::test {
namespace {

namespace fs = std::filesystem;

// Cancels the job once a tool of step `at` prints anything, so that the tool is ended
// while it runs, as the console's Cancel does.
class CancelAtStep : public JobEvents, public ToolWatcher {
public:
    explicit CancelAtStep(int at) : at_(at) {}
    void step(std::string_view, int index, int) override { current_ = index; }
    void started(const Command&, ConsoleWindow) override {}
    void output(std::string_view) override {
        if (current_ == at_) cancel();
    }
    void idle() override {}
    void finished() override {}

private:
    int at_;
    int current_ = 0;
};

// Cancels the job as its n-th tool run starts (from 1), whatever the tool prints.
class CancelAtRun : public JobEvents, public ToolWatcher {
public:
    explicit CancelAtRun(int n) : n_(n) {}
    void started(const Command& command, ConsoleWindow) override {
        if (++runs_ == n_) {
            program = command.program;
            cancel();
        }
    }
    void output(std::string_view) override {}
    void idle() override {}
    void finished() override {}
    std::string program;  // the tool that was cancelled

private:
    int n_;
    int runs_ = 0;
};

// A folder that the disc check passes, large enough for the tools to print their progress.
class Cancels : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "app");
        fs::create_directory_symlink(fs::path(WK_TEST_APP_DIR) / "tools", root / "app" / "tools");
        fs::create_directories(root / "work");
        fs::create_directories(root / "out");
        root.write("game/1ST_READ.BIN", ScrambledProgram());
        root.write("game/IP.BIN", TemplateIpBin());
        root.write("game/BIG.DAT", "");
        fs::resize_file(root / "game" / "BIG.DAT", 24 * 1024 * 1024);
        options.selfbootFolder = (root / "game").string();
        options.cdLabel = "GAME";
        before = Snapshot(root / "game");
    }

    TempFolder root;
    SessionOptions options;
    ScriptedInteraction ui;
    std::map<std::string, std::string> before;
};

TEST_F(Cancels, AtEachStepOfANeroImageJob) {
    // 2: the ISO builder, 3: the CDI builder, 4: the converter.
    for (const int step : {2, 3, 4}) {
        SCOPED_TRACE(step);
        CancelAtStep events(step);
        ProcessRunner runner(&events);
        JobContext ctx{ui, runner, events, ToolRegistry((root / "app").string()), (root / "work").string() + "/"};
        ui = {};
        ui.choices = {(root / "out" / "disc.nrg").string()};
        EXPECT_EQ(Create_Nero_Image(ctx, options, NeroLayout::DAO), JobResult::Cancelled);
        EXPECT_EQ(ui.texts(), std::vector<std::string>{"The job was cancelled."});
        EXPECT_TRUE(Names(root / "work").empty()) << "an intermediate was left";
        EXPECT_TRUE(Names(root / "out").empty()) << "a partial output was left";
        EXPECT_EQ(Snapshot(root / "game"), before);
    }
}

TEST_F(Cancels, AtEachStepOfABurn) {
    for (const int step : {1, 2}) {
        SCOPED_TRACE(step);
        vrtest::VirtualDrive drive;
        drive.applyToProcess();
        CancelAtStep events(step);
        ProcessRunner runner(&events);
        JobContext ctx{ui, runner, events, ToolRegistry((root / "app").string()), (root / "work").string() + "/"};
        ui = {};
        ui.choices = {"0"};
        EXPECT_EQ(Burn_AudioData_CD(ctx, options), JobResult::Cancelled);
        EXPECT_EQ(ui.texts(), std::vector<std::string>{"The job was cancelled."});
        EXPECT_TRUE(Names(root / "work").empty()) << "an intermediate was left";
        EXPECT_EQ(Snapshot(root / "game"), before);
    }
}

// A folder of an ELF without IP.BIN, with the dummy file on: the job converts the ELF
// (objcopy, the scrambler), makes IP.BIN, the dummy (the file maker), then the ISO, the
// CDI and the NRG. A cancel as each of those six tools starts, and the save dialog's
// Cancel, leave the folder byte for byte as it was, the ELF back in place.
TEST_F(Cancels, AtEveryToolOfAPreparedFolderWithTheDummyFile) {
    fs::remove(root / "game" / "1ST_READ.BIN");
    fs::remove(root / "game" / "IP.BIN");
    fs::remove(root / "game" / "BIG.DAT");
    fs::copy_file(WK_TEST_ELF, root / "game" / "PROG.ELF");
    before = Snapshot(root / "game");
    options.addDummyFile = true;
    const std::vector<std::string> tools = {"sh-elf-objcopy", "scramble", "newfile", "mkisofs", "cdi4dc", "trackweld"};
    for (std::size_t n = 1; n <= tools.size() + 1; ++n) {
        SCOPED_TRACE(n);
        CancelAtRun events{int(n)};
        ProcessRunner runner(&events);
        JobContext ctx{ui, runner, events, ToolRegistry((root / "app").string()), (root / "work").string() + "/"};
        ui = {};
        ui.answers = {true, true};  // convert the ELF; make an IP.BIN
        const bool saveCancelled = n > tools.size();
        ui.choices = {saveCancelled ? "" : (root / "out" / "disc.nrg").string()};
        const JobResult result = Create_Nero_Image(ctx, options, NeroLayout::DAO);
        if (saveCancelled) {
            EXPECT_EQ(result, JobResult::Ended);
        } else {
            EXPECT_EQ(result, JobResult::Cancelled);
            EXPECT_EQ(fs::path(events.program).filename(), tools[n - 1]);
            EXPECT_EQ(ui.texts().back(), "The job was cancelled.");
        }
        EXPECT_TRUE(Names(root / "work").empty()) << "an intermediate was left";
        EXPECT_TRUE(Names(root / "out").empty()) << "a partial output was left";
        EXPECT_EQ(Snapshot(root / "game"), before);
    }
}

}  // namespace
}  // namespace wk::test
