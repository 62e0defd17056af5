// The progress read from the tools' output: genisoimage's, captured here from the real
// program; trackweld's, cdi4dc's and cdirip's from the built tools; wodim's from the
// line its manual and messages give. The figures must be the ones the text carries.
#include "services/progress.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

using wk::ProgressScanner;
using wk::test::RunProcess;
using wk::test::TempFolder;
namespace fs = std::filesystem;

const fs::path kTools = fs::path(WK_TEST_APP_DIR) / "tools";

// The figures a scanner yields for the output, fed in pieces of `chunk` bytes.
std::vector<double> Scan(const std::string& output, std::size_t chunk) {
    ProgressScanner scanner;
    std::vector<double> figures;
    for (std::size_t at = 0; at < output.size(); at += chunk)
        if (const auto p = scanner.feed(std::string_view(output).substr(at, chunk))) figures.push_back(*p);
    return figures;
}

// Every figure the pattern finds in the text, in order.
std::vector<double> Matches(const std::string& text, const std::regex& pattern) {
    std::vector<double> figures;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        figures.push_back(std::stod((*it)[1]));
    return figures;
}

// A selfboot-like folder whose 30 MB file makes the tools report progress.
fs::path BigFolder(const TempFolder& dir) {
    fs::create_directories(dir / "src");
    std::filesystem::copy_file(kTools / "IP.TMPL", dir / "src" / "IP.BIN");
    dir.write("src/BIG.BIN", "");
    fs::resize_file(dir / "src" / "BIG.BIN", 30 * 1024 * 1024);
    return dir / "src";
}

TEST(Progress, GenisoimageLinesGiveTheirPercentages) {
    TempFolder dir;
    const auto run = RunProcess("genisoimage", {"-o", (dir / "t.iso").string(), BigFolder(dir).string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto expected = Matches(run.err, std::regex(R"(([0-9]+\.[0-9]+)% done, estimate finish)"));
    ASSERT_GE(expected.size(), 2u) << run.err;
    // Split in pieces that cut the lines anywhere; fed at once, the output gives its last figure.
    EXPECT_EQ(Scan(run.err, 1), expected);
    EXPECT_EQ(Scan(run.err, 7), expected);
    EXPECT_EQ(Scan(run.err, run.err.size()), std::vector<double>{expected.back()});
}

TEST(Progress, OurToolsPrintTheirShareDone) {
    TempFolder dir;
    const fs::path folder = BigFolder(dir);
    ASSERT_EQ(RunProcess("genisoimage", {"-quiet", "-C", "0,11702", "-G", (folder / "IP.BIN").string(), "-o",
                                         (dir / "d.iso").string(), folder.string()})
                  .status,
              0);
    const auto cdi4dc = RunProcess(kTools / "cdi4dc", {(dir / "d.iso").string(), (dir / "d.cdi").string()});
    ASSERT_EQ(cdi4dc.status, 0) << cdi4dc.err;
    const auto cdirip = RunProcess(kTools / "cdirip", {(dir / "d.cdi").string(), (dir / "rip").string()});
    ASSERT_EQ(cdirip.status, 0) << cdirip.err;
    const std::regex done(R"(([0-9]+)% done)");
    for (const auto* out : {&cdi4dc.out, &cdirip.out}) {
        const auto figures = Scan(*out, 5);
        EXPECT_EQ(figures, Matches(*out, done));
        ASSERT_GE(figures.size(), 10u) << *out;
        EXPECT_TRUE(std::is_sorted(figures.begin(), figures.end()));
        EXPECT_EQ(figures.back(), 100);
    }
    // trackweld's progress line between backspaces: the whole image's share.
    RunProcess(kTools / "trackweld", {(dir / "d.cdi").string(), "2", (dir / "d.nrg").string()});
    ASSERT_TRUE(fs::exists(dir / "d.nrg"));
    const std::string out = RunProcess(kTools / "trackweld", {(dir / "d.cdi").string(), "1", (dir / "e.nrg").string()}).out;
    const auto totals = Matches(out, std::regex(R"(Total: ([0-9]+)%\])"));
    ASSERT_GE(totals.size(), 10u) << out;
    EXPECT_EQ(Scan(out, 3), totals);
}

// wodim's line while it writes, "Track NN: N of M MB written", then the fifo and buffer
// fill and the speed: N of M as a share. A line without a total gives none.
TEST(Progress, WodimTrackLines) {
    const struct {
        const char* line;
        std::optional<double> percent;
    } cases[] = {
        {"Track 01:   12 of  300 MB written (fifo 100%) [buf  99%]   8.3x.", 4.0},
        {"Track 02:  300 of  300 MB written (fifo 100%) [buf 100%]  16.0x.", 100.0},
        {"Track 01:    0 of    0 MB written.", std::nullopt},
        {"Track 01:   12 MB written (fifo 100%) [buf  99%]   8.3x.", std::nullopt},
        {"Track 01: Total bytes read/written: 1024/1024 (0 sectors).", std::nullopt},
        {"Fixating...", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(wk::ParseProgress(c.line), c.percent) << c.line;
    // wodim rewrites the line after carriage returns.
    EXPECT_EQ(Scan("\rTrack 01:    1 of    4 MB written (fifo 100%)\rTrack 01:    2 of    4 MB written (fifo 100%)\r", 9),
              (std::vector<double>{25.0, 50.0}));
}

TEST(Progress, TheTimeLeftIsEstimatedFromTheShareDone) {
    wk::StepClock clock;
    const auto start = wk::StepClock::Clock::now();
    clock.start(start);
    EXPECT_EQ(clock.remaining(50, start + std::chrono::seconds(1)), std::nullopt);  // too early to tell
    EXPECT_EQ(clock.remaining(0.5, start + std::chrono::seconds(30)), std::nullopt);
    EXPECT_EQ(clock.remaining(10, start + std::chrono::seconds(10)), std::chrono::seconds(90));
    EXPECT_EQ(wk::RemainingCaption(std::chrono::seconds(90)), "about 2 minutes left");
    EXPECT_EQ(wk::RemainingCaption(std::chrono::seconds(37)), "about 40 seconds left");
    EXPECT_EQ(wk::StepCaption("Building the DiscJuggler image", 2, 3), "Step 2 of 3: building the DiscJuggler image");
    EXPECT_EQ(wk::StepCaption("ISO image", 1, 3), "Step 1 of 3: ISO image");
}

}  // namespace
