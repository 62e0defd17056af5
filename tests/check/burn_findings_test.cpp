// What the check adds before a burn, from the drive's own answers: Debian's wodim on the
// virtual drive, behind the tools folder's cdrecord adapter, answers -atip and prints its
// "Track NN: N of M MB written" lines while it writes.
#include "check/disc_check.h"
#include "services/progress.h"
#include "virtual_drive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using wk::check::Report;
using wk::check::Severity;
using wk::check::Topic;

std::string Atip(vrtest::VirtualDrive& drive, const std::string& blank) {
    drive.setFault(blank == "cdrw" ? "cdrw" : "");
    const auto r = drive.cdrecord({"dev=" + drive.device(), "-atip"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

const wk::check::Finding* Find(const Report& r, Topic topic) {
    for (const auto& f : r.findings)
        if (f.topic == topic) return &f;
    return nullptr;
}

TEST(BurnFindings, TheBlankTheSpeedAndTheLateConsoles) {
    vrtest::VirtualDrive drive;
    Report cdr;
    wk::check::AddBurnFindings(cdr, {Atip(drive, "cdr"), {4, 8, 16}, 4});
    ASSERT_NE(Find(cdr, Topic::Blank), nullptr);
    EXPECT_EQ(Find(cdr, Topic::Blank)->severity, Severity::Info);
    EXPECT_EQ(Find(cdr, Topic::SpeedHigh), nullptr);
    ASSERT_NE(Find(cdr, Topic::LateConsoles), nullptr);
    EXPECT_TRUE(cdr.Boots());  // warnings, never refusals

    Report cdrw;
    wk::check::AddBurnFindings(cdrw, {Atip(drive, "cdrw"), {}, 48});
    ASSERT_NE(Find(cdrw, Topic::BlankRewritable), nullptr);
    EXPECT_EQ(Find(cdrw, Topic::BlankRewritable)->severity, Severity::Warning);
    EXPECT_NE(Find(cdrw, Topic::BlankRewritable)->text.find("CD-RW"), std::string::npos);
    ASSERT_NE(Find(cdrw, Topic::SpeedHigh), nullptr);
    EXPECT_NE(Find(cdrw, Topic::SpeedHigh)->text.find("48x"), std::string::npos);
    EXPECT_TRUE(cdrw.Boots());
    // A CD-RW puts the boot in doubt; the other warnings do not.
    EXPECT_FALSE(cdrw.ShouldBoot());
    EXPECT_EQ(cdrw.Verdict(), "This disc may not boot: the blank in the drive is a CD-RW, which most consoles do not read.");
    EXPECT_TRUE(cdr.ShouldBoot());
    EXPECT_EQ(cdr.Verdict(), "This disc should boot.");

    // A drive that could not be asked.
    Report unknown;
    wk::check::AddBurnFindings(unknown, {"", {}, 0});
    EXPECT_EQ(Find(unknown, Topic::Blank)->severity, Severity::Warning);
    EXPECT_NE(Find(unknown, Topic::SpeedHigh), nullptr);
}

// The drive's own slowest speed: above 8x it is a warning of its own, which says so when
// the drive cannot burn as slowly as chosen.
TEST(BurnFindings, TheDrivesSlowestSpeed) {
    const struct {
        std::vector<int> driveSpeeds;
        int speed;
        const char* says;  // nullptr: no finding
    } cases[] = {
        {{4, 8, 16, 48}, 8, nullptr},
        {{8, 16}, 4, nullptr},
        {{}, 8, nullptr},  // the drive did not say
        {{16, 24, 48}, 8, "This drive writes no slower than 16x, so it burns at 16x and not at the 8x chosen: "},
        {{16, 24, 48}, 24, "This drive writes no slower than 16x: "},
        {{10}, 0, "This drive writes no slower than 10x: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.driveSpeeds.size() << " speeds, " << c.speed << "x chosen");
        Report r;
        wk::check::AddBurnFindings(r, {"", c.driveSpeeds, c.speed});
        const wk::check::Finding* f = Find(r, Topic::DriveSpeedHigh);
        if (!c.says) {
            EXPECT_EQ(f, nullptr) << f->text;
            continue;
        }
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->severity, Severity::Warning);
        EXPECT_EQ(f->text.rfind(c.says, 0), 0u) << f->text;
        EXPECT_TRUE(r.Boots());
    }
}

// One more session: the room is what the blank's lead-out (from -atip) leaves after the
// next writable sector; a session that does not fit is a fault.
TEST(BurnFindings, TheNextSessionAndTheRoomLeft) {
    vrtest::VirtualDrive drive;
    const std::string atip = Atip(drive, "cdr");
    ASSERT_EQ(wk::check::LeadOutOfBlank(atip), 359849);  // wodim's "ATIP start of lead out" of a 80-minute blank
    EXPECT_EQ(wk::check::LeadOutOfBlank("ATIP info from disk:\n"), std::nullopt);
    const fs::path folder = drive.scratch() / "session";
    fs::create_directories(folder);
    std::ofstream(folder / "DATA.BIN") << std::string(4 * 2048, 'd');

    const Report fits = wk::check::CheckSessionBurn(folder.string(), {}, {atip, {}, 4}, 20000);
    EXPECT_TRUE(fits.ShouldBoot()) << wk::check::ReportText(fits);
    EXPECT_NE(Find(fits, Topic::DiscSize)->text.find("339,849 sectors the disc has left"), std::string::npos)
        << Find(fits, Topic::DiscSize)->text;
    EXPECT_NE(Find(fits, Topic::Blank), nullptr);
    EXPECT_NE(Find(fits, Topic::LateConsoles), nullptr);

    const Report full = wk::check::CheckSessionBurn(folder.string(), {}, {atip, {}, 4}, 359849 - 100);
    EXPECT_FALSE(full.Boots());
    EXPECT_EQ(full.Verdict(), "This disc will not boot: it does not fit in the space the disc has left.");
    EXPECT_EQ(full.findings.front().topic, Topic::DiscTooLarge);
}

TEST(BurnFindings, TheRecordersWriteLinesGiveTheProgress) {
    vrtest::VirtualDrive drive;
    const auto data = vrtest::DataFile(drive.scratch() / "data.iso", 1200);  // 2.4 MB
    const auto r = drive.cdrecord({"-v", "gracetime=2", "dev=" + drive.device(), "-multi", "-tao", "-xa", "speed=4", data.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    wk::ProgressScanner scanner;
    std::vector<double> figures;
    for (const char c : r.out)
        if (const auto p = scanner.feed(std::string(1, c))) figures.push_back(*p);
    // wodim's "0 of 2 MB", "1 of 2 MB" and "2 of 2 MB".
    ASSERT_EQ(figures.size(), 3u) << r.out;
    EXPECT_EQ(figures.front(), 0);
    EXPECT_NEAR(figures[1], 50, 0.01);
    EXPECT_EQ(figures.back(), 100);
}

}  // namespace
