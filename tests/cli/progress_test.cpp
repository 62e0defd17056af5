// wyvernkiln-cli's progress on standard error, and Ctrl+C: the image job's steps and the
// tools' figures as plain lines on a pipe, and SIGINT ending a run with status 130 and
// nothing left behind.
#include "cli/progress_line.h"
#include "tests/support/folder_snapshot.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using wk::test::ProcessOptions;
using wk::test::TempFolder;

const fs::path kCli = fs::path(WK_TEST_APP_DIR) / "wyvernkiln-cli";

using wk::test::Names;

// A selfboot folder that needs no question: IP.BIN naming a binary without a signature.
void Folder(const TempFolder& tmp, std::uint64_t extra) {
    tmp.write("game/1ST_READ.BIN", std::string(3000, '\x90'));
    std::string ip(32768, '\0');
    tmp.write("game/IP.BIN", ip.replace(0, 16, "SEGA SEGAKATANA ").replace(0x60, 16, "1ST_READ.BIN    "));
    tmp.write("game/BIG.DAT", "");
    fs::resize_file(tmp / "game" / "BIG.DAT", extra);
    fs::create_directories(tmp / "out");
}

TEST(CliProgress, PlainLinesOnAPipe) {
    TempFolder tmp;
    Folder(tmp, 40 * 1024 * 1024);
    ProcessOptions options;
    options.workingFolder = tmp.path();
    const auto run = wk::test::RunProcess(kCli, {"image", "game", "-o", "out/disc.cdi", "--label", "WKTEST", "--yes"}, options);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* line : {"\nStep 2 of 3: building the ISO image\n", "\nStep 3 of 3: building the DiscJuggler image\n",
                             "\nprogress: 100%\n"})
        EXPECT_NE(run.err.find(line), std::string::npos) << line << "\n" << run.err;
    // The tools' own lines come through as they are.
    EXPECT_NE(run.err.find("% done, estimate finish"), std::string::npos) << run.err;
}

TEST(CliProgress, CtrlCCancelsWithStatus130AndLeavesNothing) {
    TempFolder tmp;
    // A copy of the program in an application folder whose ISO builder hangs halfway.
    fs::create_directories(tmp / "app" / "tools");
    fs::copy_file(kCli, tmp / "app" / "wyvernkiln-cli");
    for (const auto& tool : fs::directory_iterator(fs::path(WK_TEST_APP_DIR) / "tools"))
        if (tool.path().filename() != "mkisofs") fs::create_symlink(tool.path(), tmp / "app" / "tools" / tool.path().filename());
    const fs::path builder = tmp / "app" / "tools" / "mkisofs";
    std::ofstream(builder) << "#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=$2; shift; done\n"
                           << "echo half > \"$out\"\necho ' 12.00% done'\ntouch '" << (tmp / "started").string()
                           << "'\nexec sleep 30\n";
    fs::permissions(builder, fs::perms::owner_all);
    Folder(tmp, 1000);
    ProcessOptions options;
    options.workingFolder = tmp.path();
    const int pid = wk::test::StartProcess(tmp / "app" / "wyvernkiln-cli",
                                           {"image", "game", "-o", "out/disc.cdi", "--label", "WKTEST", "--yes"}, options);
    for (int i = 0; i < 500 && !fs::exists(tmp / "started"); ++i) ::usleep(10000);
    ASSERT_TRUE(fs::exists(tmp / "started")) << "the builder never ran";
    ::kill(pid, SIGINT);
    EXPECT_EQ(wk::test::WaitForProcess(pid), 130);
    EXPECT_TRUE(Names(tmp / "out").empty()) << "a partial output or the work folder was left";
    EXPECT_EQ(Names(tmp / "game"), (std::vector<std::string>{"1ST_READ.BIN", "BIG.DAT", "IP.BIN"}));
}

// On a terminal: one line, rewritten after a carriage return, the rest of it cleared;
// the tool's output stays behind it.
TEST(CliProgress, OneLineOnATerminal) {
    TempFolder tmp;
    std::FILE* to = std::fopen((tmp / "err").c_str(), "w+");
    ASSERT_NE(to, nullptr);
    {
        wk::cli::ProgressLine line(to, true);
        line.step("Building the ISO image", 2, 3);
        line.started({"/app/tools/mkisofs", {"-o", "data.iso"}}, wk::ConsoleWindow::Shown);
        line.output("I: -input-charset not specified\n 50.00% done, estimate finish Sun Dec 20 10:30:00 2026\n");
        line.progress(50.0);  // the figure, as the job's context reads it from that output
        line.finished();
    }
    std::fclose(to);
    const std::string err = tmp.read("err");
    EXPECT_EQ(err, "\rStep 2 of 3: building the ISO image  [working]\x1b[K"
                   "\rStep 2 of 3: building the ISO image  [working]\x1b[K"
                   "\rStep 2 of 3: building the ISO image  [############            ]  50%\x1b[K\n");
}

// On a pipe: a line for each tenth, with the time left once two seconds have passed.
TEST(CliProgress, PlainLinesTellTheTimeLeft) {
    TempFolder tmp;
    std::FILE* to = std::fopen((tmp / "err").c_str(), "w+");
    ASSERT_NE(to, nullptr);
    auto now = std::chrono::steady_clock::time_point{};
    {
        wk::cli::ProgressLine line(to, false, [&] { return now; });
        line.step("Building the ISO image", 2, 3);
        now += std::chrono::seconds(1);
        line.progress(10.0);  // too early to tell
        now += std::chrono::seconds(9);
        line.progress(20.0);  // 10 s for a fifth: 40 s for the rest
        line.progress(25.0);  // the same tenth: no line
        now += std::chrono::seconds(30);
        line.progress(100.0);
    }
    std::fclose(to);
    EXPECT_EQ(tmp.read("err"), "Step 2 of 3: building the ISO image\n"
                               "progress: 10%\n"
                               "progress: 20%  about 40 seconds left\n"
                               "progress: 100%\n");
}

// On a pipe, a line that a tool keeps rewriting with carriage returns or backspaces is
// shown as plain lines, at most one every few seconds, and its last state when it ends;
// lines ended by line feeds come through as they are.
TEST(CliProgress, RewrittenToolLinesBecomePlainLinesOnAPipe) {
    TempFolder tmp;
    std::FILE* to = std::fopen((tmp / "err").c_str(), "w+");
    ASSERT_NE(to, nullptr);
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    {
        wk::cli::ProgressLine line(to, false, [&] { return now; });
        line.started({"/app/tools/cdrecord", {"-v"}}, wk::ConsoleWindow::Shown);
        line.output("Starting to write CD/DVD at speed 8.0 in real TAO mode for single session.\n");
        // A state a second for 12 seconds, each ended by a carriage return (a text that
        // carries no figure, so that only the tool's own lines are printed).
        for (int mb = 1; mb <= 12; ++mb) {
            char state[64];
            std::snprintf(state, sizeof state, "Track 01: %4d of   12 MB copied.\r", mb);
            line.output(state);
            now += std::chrono::seconds(1);
        }
        line.output("\nFixating...\n");
        // A figure taken back by backspaces, the line never ended.
        line.output("Writing:  10%");
        line.output("\b\b\b\b 55%");
        now += std::chrono::seconds(10);
        line.output("\b\b\b\b100%");  // 10 seconds after the last shown state
        line.finished();
    }
    std::fclose(to);
    const std::string err = tmp.read("err");
    EXPECT_EQ(err.find_first_of("\r\b"), std::string::npos) << err;
    EXPECT_EQ(err, "$ /app/tools/cdrecord -v\n"
                   "Starting to write CD/DVD at speed 8.0 in real TAO mode for single session.\n"
                   "Track 01:    1 of   12 MB copied.\n"
                   "Track 01:    6 of   12 MB copied.\n"
                   "Track 01:   11 of   12 MB copied.\n"
                   "Track 01:   12 of   12 MB copied.\n"
                   "Fixating...\n"
                   "Writing: 100%\n");
}

}  // namespace
