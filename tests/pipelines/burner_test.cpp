// Burner selection: the bus scan read into the dialog's entries, and SelectBurner against
// the cdrecord adapter and Debian's wodim on the virtual drive, or on a machine without
// a drive.
#include "pipelines/burner.h"
#include "tests/support/recording_runner.h"
#include "tests/support/temp_folder.h"
#include "tests/support/scripted_interaction.h"
#include "virtual_drive.h"

#include <gtest/gtest.h>

namespace wk {
namespace {

const std::string kBlanks(100, ' ');

TEST(DriveScan, EntriesFromTheDeviceLines) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> entries;
        bool failed;
    } cases[] = {
        {"two drives, empty positions and headers skipped",
         "wodim: Warning: Running on Linux\r\nscsibus1:\n"
         "\t1,0,0\t100) 'HL-DT-ST' 'DVDRAM GH24NSD1 ' 'LG00' Removable CD-ROM\r\n"
         "\t1,1,0\t101) *\n"
         "\t1,2,0\t102) 'TSSTcorp' 'CDDVDW SH-224DB ' 'SB01' Removable CD-ROM\n",
         {"HL-DT-ST DVDRAM GH24NSD1  LG00" + kBlanks + "1,0,0", "TSSTcorp CDDVDW SH-224DB  SB01" + kBlanks + "1,2,0"},
         false},
        {"a product named CD-ROM is listed like any other",
         "\t0,0,0\t  0) 'ATA     ' 'VBOX CD-ROM     ' '1.0 ' Removable CD-ROM\n",
         {"ATA      VBOX CD-ROM      1.0 " + kBlanks + "0,0,0"}, false},
        {"no drive", "wodim: No such file or directory.\nCannot open SCSI driver!\n", {}, false},
        {"a line without its second field ends the reading after the entries before it",
         "\t1,0,0\t100) 'A       ' 'B               ' 'C   ' Removable CD-ROM\n"
         "CD-ROM drives found: 1\n"
         "\t1,2,0\t102) 'D       ' 'E               ' 'F   ' Removable CD-ROM\n",
         {"A        B                C   " + kBlanks + "1,0,0"}, true},
        {"a device line without an apostrophe", "\t1,0,0\t100) Removable CD-ROM\n", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DriveScan scan = ReadDriveScan(c.text);
        EXPECT_FALSE(scan.aspiFailed);
        EXPECT_EQ(scan.entries, c.entries);
        EXPECT_EQ(scan.failure.has_value(), c.failed);
    }
    const DriveScan aspi = ReadDriveScan(std::string("\t1,0,0\t100) 'A' 'B' 'C' Removable CD-ROM\n") +
                                         "cdrecord: Can not load ASPI driver! Check your installation.\n");
    EXPECT_TRUE(aspi.aspiFailed);
    EXPECT_TRUE(aspi.entries.empty());
}

TEST(DriveScan, AddressOfAnEntry) {
    EXPECT_EQ(DriveAddress("HL-DT-ST DVDRAM GH24NSD1  LG00" + kBlanks + "1,0,0"), "1,0,0");
    EXPECT_EQ(DriveAddress("ASUS     DRW-24D5MT           " + kBlanks + "/dev/sr0"), "/dev/sr0");
    // A device file in a folder with a blank in its name comes back whole.
    EXPECT_EQ(DriveAddress("WKVIRT   Virtual CD-RW            " + kBlanks + "/tmp/my drive/device"),
              "/tmp/my drive/device");
}

struct BurnerSetup {
    vrtest::VirtualDrive drive;
    test::ScriptedInteraction ui;
    ProcessRunner runner;
    JobEvents events;
    JobContext ctx{ui, runner, events, ToolRegistry(WK_TEST_APP_DIR), (drive.scratch() / "").string()};
    SessionOptions options;

    explicit BurnerSetup(bool present) {
        drive.setPresent(present);
        drive.applyToProcess();
    }
};

// The drive's write speeds as wodim's -prcap lists them (the virtual drive's 48x down to
// 4x, or down to 16x only), for the drive the scan finds first or for a named one.
TEST(DriveSpeeds, FromTheRecordersCapabilities) {
    BurnerSetup scanned(true);
    const auto found = AskDriveSpeeds(scanned.runner, scanned.ctx.tools, "");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->device, scanned.drive.device());
    EXPECT_FALSE(found->identification.empty());
    EXPECT_EQ(found->speeds, (std::vector<int>{4, 8, 16, 24, 32, 40, 48}));

    scanned.drive.setFault("min-speed:16");
    scanned.drive.applyToProcess();
    const auto fast = AskDriveSpeeds(scanned.runner, scanned.ctx.tools, scanned.drive.device());
    ASSERT_TRUE(fast);
    EXPECT_EQ(fast->speeds, (std::vector<int>{16, 24, 32, 40, 48}));

    BurnerSetup none(false);
    EXPECT_FALSE(AskDriveSpeeds(none.runner, none.ctx.tools, ""));
    EXPECT_FALSE(AskDriveSpeeds(none.runner, none.ctx.tools, "/dev/sr0"));
}

TEST(SelectBurner, ChoosesTheDriveTheUserPicks) {
    const struct {
        const char* name;
        std::vector<std::string> choices;
        bool chosen;
        std::vector<std::string> said;
    } cases[] = {
        {"OK on the drive", {"0"}, true, {}},
        {"OK with nothing selected, then the drive", {"<none>", "0"}, true, {"Please select your CD burner."}},
        {"Cancel", {""}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BurnerSetup setup(true);
        setup.ui.choices.assign(c.choices.begin(), c.choices.end());
        EXPECT_EQ(SelectBurner(setup.ctx, setup.options), c.chosen);
        EXPECT_EQ(setup.ui.texts(), c.said);
        ASSERT_EQ(setup.ui.burnerDialogs.size(), 1u);
        // The address stands after 100 blanks, out of the list's sight.
        EXPECT_EQ(setup.ui.burnerDialogs[0].entries,
                  std::vector<std::string>{"WKVIRT   Virtual CD-RW    1.00" + kBlanks + setup.drive.device()});
        EXPECT_EQ(setup.options.burnerDevice, c.chosen ? setup.drive.device() : "");
    }
}

TEST(SelectBurner, EndsWithTheWarningWhenNoDriveCanBeUsed) {
    const std::string aspi = "CDRecord was not able to load your ASPI driver. Make sure\r\nthat you have one "
                             "installed before continuing.";
    {
        SCOPED_TRACE("no drive");
        BurnerSetup setup(false);
        EXPECT_FALSE(SelectBurner(setup.ctx, setup.options));
        EXPECT_EQ(setup.ui.texts(), std::vector<std::string>{"Sorry, CDRecord did not return any CD-ROM drives."});
        EXPECT_TRUE(setup.ui.burnerDialogs.empty());
    }
    // Only a Windows recorder says this; wodim never does.
    SCOPED_TRACE("the driver fails");
    test::ScriptedInteraction ui;
    test::RecordingRunner runner;
    runner.scripts["cdrecord"] = [](const Command&) {
        return test::Reply{0, {}, "cdrecord: Can not load ASPI driver! Check your installation.\n", {}, false};
    };
    JobEvents events;
    test::TempFolder work;
    JobContext ctx{ui, runner, events, ToolRegistry(WK_TEST_APP_DIR), work.path().string() + "/"};
    SessionOptions options;
    EXPECT_FALSE(SelectBurner(ctx, options));
    ASSERT_EQ(ui.asked.size(), 1u);
    EXPECT_EQ(ui.asked[0].kind, MessageKind::Warning);
    EXPECT_EQ(ui.asked[0].text, aspi);
    EXPECT_TRUE(ui.burnerDialogs.empty());
}

}  // namespace
}  // namespace wk
