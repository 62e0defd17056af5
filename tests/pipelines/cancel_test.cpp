// A cancel at each step of an image job and of a burn, with the real tools and the
// virtual recorder: the running tool is ended as soon as it prints, and what is left is
// checked: no partial output, no intermediates, the selfboot folder as the steps left it.
#include "pipelines/burns.h"
#include "pipelines/images.h"
#include "selfboot/ip_bin.h"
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

std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            files[fs::relative(e.path(), folder).string()] = {std::istreambuf_iterator<char>(in), {}};
        }
    return files;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A folder that the preparation leaves as it is (IP.BIN names a binary without a
// signature), large enough for the tools to print their progress.
class Cancels : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "app");
        fs::create_directory_symlink(fs::path(WK_TEST_APP_DIR) / "tools", root / "app" / "tools");
        fs::create_directories(root / "work");
        fs::create_directories(root / "out");
        root.write("game/1ST_READ.BIN", std::string(5000, '\x90'));
        std::string ip(ipbin::kFileSize, '\0');
        ip.replace(0, 16, "SEGA SEGAKATANA ").replace(ipbin::kBootFileName.offset, 16, "1ST_READ.BIN    ");
        root.write("game/IP.BIN", ip);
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

}  // namespace
}  // namespace wk::test
