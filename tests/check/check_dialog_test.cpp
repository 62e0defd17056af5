// The disc check's window: the verdict and the findings as the report has them, the
// buttons of a check before a burn, and the saved picture read back column by column.
#include "ui/check_dialog.h"
#include "ui/qt_interaction.h"
#include "tests/dialogs/modal.h"
#include "ui/disc_picture.h"
#include "fixture.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace checktest;
using wk::CheckDialog;
using wk::check::AreaKind;

// The picture's scale, from the CD facts: the bar runs from the first lead-in (4650
// sectors before LBA 0) to the 80-minute end at MSF 80:00:00 (LBA 359,850), 960 pixels.
int Column(std::int64_t sector, std::int64_t end = 359850) { return static_cast<int>((sector + 4650) * 960 / (end + 4650)); }

// With WK_SCREENSHOT_DIR set (scripts/screenshots-check*.sh, under Xvfb) the shown dialog
// is saved there as `name`, framed by the window manager.
void Screenshot(QWidget& dialog, const QString& name) {
    const QString screenshots = qEnvironmentVariable("WK_SCREENSHOT_DIR");
    if (screenshots.isEmpty()) return;
    dialog.show();
    QTest::qWait(400);  // let the window manager frame and paint it
    const QRect frame = dialog.frameGeometry();
    EXPECT_TRUE(dialog.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(screenshots + "/" + name));
}

wk::check::Report BigFolderReport(const fs::path& where, std::uint64_t extraBytes) {
    const fs::path folder = GoodFolder(where);
    cditest::WriteFile(folder / "MOVIE.SFD", {});
    fs::resize_file(folder / "MOVIE.SFD", extraBytes);  // sparse: only its length counts
    return wk::check::CheckFolder(folder.string(), {});
}

// With WK_SCREENSHOT_DIR set (scripts/screenshots-check.sh, under Xvfb) the dialog is
// also saved as a picture.
TEST(CheckDialog, ShowsTheVerdictAndEveryFinding) {
    TempDir dir;
    // An ISO built for sector 0 and put into an Audio/Data image at 11702.
    const fs::path cdi = Cdi(Iso(GoodFolder(dir.path()), dir / "data.iso", 0), dir / "game.cdi", false);
    CheckDialog dialog(wk::check::CheckImage(cdi.string()), false);
    const auto* verdict = dialog.findChild<QLabel*>("lblVerdict");
    ASSERT_NE(verdict, nullptr);
    EXPECT_EQ(verdict->text().toStdString(), "This disc will not boot: the file system is built for another sector than its track.");
    const auto rows = dialog.findChildren<QLabel*>("finding");
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(dialog.report().findings.size()));
    bool found = false;
    for (const QLabel* row : rows) found |= row->text().startsWith("The file system was built for a track at sector 0");
    EXPECT_TRUE(found);
    EXPECT_NE(dialog.findChild<QPushButton*>("cmdClose"), nullptr);
    EXPECT_EQ(dialog.findChild<QPushButton*>("cmdBurn"), nullptr);
    Screenshot(dialog, "check-disc.png");
}

TEST(CheckDialog, BeforeABurnAFaultyReportIsNeverAcceptedByEnter) {
    TempDir dir;
    const fs::path folder = GoodFolder(dir.path());
    const CheckDialog good(wk::check::CheckFolder(folder.string(), {}), true);
    ASSERT_NE(good.findChild<QPushButton*>("cmdBurn"), nullptr);
    EXPECT_TRUE(good.findChild<QPushButton*>("cmdBurn")->isDefault());
    fs::remove(folder / "IP.BIN");
    const CheckDialog bad(wk::check::CheckFolder(folder.string(), {}), true);
    EXPECT_FALSE(bad.findChild<QPushButton*>("cmdBurn")->isDefault());
    ASSERT_NE(bad.findChild<QPushButton*>("cmdCancel"), nullptr);
    EXPECT_TRUE(bad.findChild<QPushButton*>("cmdCancel")->isDefault());
}

// What wodim's -atip says of a rewritable blank.
const char* const kRewritableAtip =
    "ATIP info from disk:\n  Is erasable\n  ATIP start of lead out: 359846 (79:59/71)\nDisk type:    Phase change\n";

// Before a burn onto a CD-RW at 48x: the verdict is in doubt, Cancel is the default,
// the faults come first and the blank, the speed and the late consoles right after
// them, and every sentence is whole on the screen at 1024 x 768 without scrolling. With
// WK_SCREENSHOT_DIR set (scripts/screenshots-check-burn.sh) the dialog is saved as a
// picture.
TEST(CheckDialog, BeforeABurnEveryWarningIsReadable) {
    TempDir dir;
    const fs::path folder = GoodFolder(dir.path());
    // A name the ISO builder changes gives one more warning of the folder's own.
    cditest::WriteFile(folder / "read me first.txt", {'h', 'i'});
    wk::check::Report report = wk::check::CheckFolder(folder.string(), {});
    wk::check::AddBurnFindings(report, {kRewritableAtip, {16, 24, 48}, 48});
    CheckDialog dialog(report, true);
    EXPECT_EQ(dialog.findChild<QLabel*>("lblVerdict")->text().toStdString(),
              "This disc may not boot: the blank in the drive is a CD-RW, which most consoles do not read.");
    EXPECT_TRUE(dialog.findChild<QPushButton*>("cmdCancel")->isDefault());
    EXPECT_FALSE(dialog.findChild<QPushButton*>("cmdBurn")->isDefault());

    // The order: each finding's place, by what it is.
    const auto rows = dialog.findChildren<QLabel*>("finding");
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(report.findings.size()));
    std::vector<std::string> shown;
    for (const QLabel* row : rows) shown.push_back(row->text().toStdString());
    const auto place = [&](const std::string& start) {
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i].rfind(start, 0) == 0) return static_cast<int>(i);
        ADD_FAILURE() << "no finding starts with " << start;
        return -1;
    };
    const int blank = place("The blank in the drive is a CD-RW");
    const int speed = place("The speed 48x is high");
    const int slowest = place("This drive writes no slower than 16x");
    const int late = place("Consoles made late in production");
    EXPECT_EQ(blank, 0);
    EXPECT_EQ(speed, 1);
    EXPECT_EQ(slowest, 2);
    EXPECT_EQ(late, 3);
    for (std::size_t i = 4; i < shown.size(); ++i)
        for (const wk::check::Finding& f : report.findings)
            if (f.text == shown[i] && i + 1 < shown.size())
                for (const wk::check::Finding& g : report.findings)
                    if (g.text == shown[i + 1]) EXPECT_GE(f.severity, g.severity) << shown[i + 1];

    // Whole on a 1024 x 768 screen: the dialog at the size it asks for, each sentence at
    // the height its wrapped lines need, inside the dialog.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.adjustSize();
    QTest::qWait(50);
    EXPECT_LE(dialog.frameGeometry().width(), 1024);
    EXPECT_LE(dialog.frameGeometry().height(), 768);
    for (const QLabel* row : rows) {
        SCOPED_TRACE(row->text().toStdString());
        EXPECT_TRUE(row->isVisible());
        EXPECT_GE(row->height(), row->heightForWidth(row->width()));
        EXPECT_TRUE(dialog.rect().contains(QRect(row->mapTo(&dialog, QPoint(0, 0)), row->size())));
    }
    Screenshot(dialog, "check-before-burn.png");
}

// Save picture... in the real save dialog: a name without an extension is written as
// .png, and Enter afterwards is again the button it was (Burn, or Close), not another save.
TEST(CheckDialog, SavePictureAddsPngAndEnterStaysWithBurnOrClose) {
    TempDir dir;
    const fs::path folder = GoodFolder(dir.path());
    for (const bool beforeBurn : {true, false}) {
        SCOPED_TRACE(beforeBurn ? "before a burn" : "from the menu");
        CheckDialog dialog(wk::check::CheckFolder(folder.string(), {}), beforeBurn);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const std::string name = std::string("picture") + (beforeBurn ? "1" : "2");
        int dialogs = 0;
        wk::test::OnNextModal(
            [&](QWidget* modal) {
                ++dialogs;
                auto* edit = modal->findChild<QLineEdit*>("fileNameEdit");
                ASSERT_NE(edit, nullptr);
                edit->setText(QString::fromStdString((dir / name).string()));
                QTest::keyClick(edit, Qt::Key_Return);
            },
            &dialog);
        QTest::mouseClick(dialog.findChild<QPushButton*>("cmdSavePicture"), Qt::LeftButton);
        EXPECT_EQ(dialogs, 1);
        EXPECT_FALSE(fs::exists(dir / name)) << "written without its extension";
        EXPECT_FALSE(QImage(QString::fromStdString((dir / (name + ".png")).string()), "PNG").isNull());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible()) << "Enter did not press " << (beforeBurn ? "Burn" : "Close");
        EXPECT_EQ(dialog.result(), beforeBurn ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST(CheckDialog, TheSavedPictureShowsEachAreaAtItsSectors) {
    TempDir dir;
    // 300 MB of data: the data track runs from 11,552 to beyond sector 150,000.
    const CheckDialog dialog(BigFolderReport(dir.path(), 300ull * 1024 * 1024), false);
    ASSERT_TRUE(dialog.savePicture(QString::fromStdString((dir / "disc.png").string())));
    const QImage png(QString::fromStdString((dir / "disc.png").string()), "PNG");
    ASSERT_EQ(png.width(), 960);
    const struct {
        std::int64_t sector;
        AreaKind kind;
    } columns[] = {
        {-3000, AreaKind::LeadIn}, {3000, AreaKind::LeadOut}, {9000, AreaKind::LeadIn},
        {80000, AreaKind::DataTrack}, {300000, AreaKind::Free},
    };
    for (const auto& c : columns) {
        SCOPED_TRACE(c.sector);
        // The whole height of the bar in that column has the area's colour.
        for (int y = wk::kBarTop; y < wk::kBarTop + wk::kBarHeight; ++y)
            ASSERT_EQ(png.pixelColor(Column(c.sector), y), wk::AreaColour(c.kind)) << "row " << y;
    }
    // Nothing is drawn past the bar's rows above it.
    EXPECT_EQ(png.pixelColor(Column(80000), wk::kBarTop - 2), QColor(Qt::white));
}

TEST(CheckDialog, AnOversizedDiscShowsWhatRunsPastTheEnd) {
    TempDir dir;
    const wk::check::Report report = BigFolderReport(dir.path(), 800ull * 1024 * 1024);
    const std::int64_t end = report.layout.end;
    ASSERT_GT(end, 359850);
    EXPECT_TRUE(wk::check::EndsAtEightyMinutes(report.layout));
    const CheckDialog dialog(report, false);
    ASSERT_TRUE(dialog.savePicture(QString::fromStdString((dir / "disc.png").string())));
    const QImage png(QString::fromStdString((dir / "disc.png").string()), "PNG");
    // Past the 80-minute end the lower half of the bar is the overflow colour, the upper
    // half still the data track.
    const int x = Column((359850 + end) / 2, end);
    EXPECT_EQ(png.pixelColor(x, wk::kBarTop + 2), wk::AreaColour(AreaKind::DataTrack));
    EXPECT_EQ(png.pixelColor(x, wk::kBarTop + wk::kBarHeight - 2), wk::AreaColour(AreaKind::Overflow));
}

// A GD-ROM image: its bar runs to the GD-ROM's end (sector 549,150), the high-density
// track drawn from sector 45,000. With WK_SCREENSHOT_DIR set the dialog is saved too.
TEST(CheckDialog, AGdRomIsDrawnToItsOwnEnd) {
    TempDir dir;
    const fs::path folder = dir / "gd";
    fs::create_directories(folder);
    cditest::WriteFile(folder / "IP.BIN", IpBin("1ST_READ.BIN"));
    cditest::WriteFile(folder / "1ST_READ.BIN", KosStyleBinary());  // unscrambled, as a GD-ROM boot loads it
    cditest::WriteFile(folder / "MOVIE.SFD", {});
    fs::resize_file(folder / "MOVIE.SFD", 40ull * 1024 * 1024);
    Iso(folder, dir / "track03.iso", 45000);
    cditest::WriteFile(dir / "track01.iso", std::vector<std::uint8_t>(300 * 2048));
    cditest::WriteFile(dir / "track02.raw", std::vector<std::uint8_t>(300 * 2352));
    const std::string sheet = "3\n1 0 4 2048 track01.iso 0\n2 450 0 2352 track02.raw 0\n3 45000 4 2048 track03.iso 0\n";
    cditest::WriteFile(dir / "disc.gdi", std::vector<std::uint8_t>(sheet.begin(), sheet.end()));

    const wk::check::Report report = wk::check::CheckImage((dir / "disc.gdi").string());
    ASSERT_TRUE(report.Boots()) << Texts(report);
    // Its tracks by the GD-ROM's areas, not by the sessions of a CD; its overflow is past
    // the GD-ROM's end, not past 80 minutes.
    EXPECT_NE(Texts(report).find("Low-density area, track 1: Mode 1 data, from sector 0,"), std::string::npos)
        << Texts(report);
    EXPECT_NE(Texts(report).find("High-density area, track 3: Mode 1 data, from sector 45,000,"), std::string::npos)
        << Texts(report);
    EXPECT_EQ(Texts(report).find("Session "), std::string::npos) << Texts(report);
    EXPECT_FALSE(wk::check::EndsAtEightyMinutes(report.layout));
    const CheckDialog dialog(report, false);
    ASSERT_TRUE(dialog.savePicture(QString::fromStdString((dir / "disc.png").string())));
    const QImage png(QString::fromStdString((dir / "disc.png").string()), "PNG");
    constexpr std::int64_t kGdEnd = 549150;
    EXPECT_EQ(png.pixelColor(Column(45000 + 10000, kGdEnd), wk::kBarTop + 2), wk::AreaColour(AreaKind::DataTrack));
    EXPECT_EQ(png.pixelColor(Column(400000, kGdEnd), wk::kBarTop + 2), wk::AreaColour(AreaKind::Free));
    CheckDialog shown(report, false);
    Screenshot(shown, "check-gdrom.png");
}

}  // namespace

// The check offered before a burn in the window: No skips it and the burn goes on; Yes
// shows the report, and its Cancel stops the burn, its Burn goes on.
namespace {

TEST(OfferDiscCheck, TheQuestionThenTheReport) {
    wk::QtInteraction ui(nullptr);
    int checks = 0;
    TempDir dir;
    const fs::path folder = GoodFolder(dir.path());
    const auto makeReport = [&] {
        ++checks;
        return wk::check::CheckFolder(folder.string(), {});
    };
    const auto press = [](const char* name) {
        return [name](QWidget* modal) {
            auto* button = modal->findChild<QPushButton*>(name);
            ASSERT_NE(button, nullptr) << name;
            button->click();
        };
    };
    const auto answer = [](QMessageBox::StandardButton which) {
        return [which](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text().toStdString(), wk::kOfferCheckQuestion);
            box->button(which)->click();
        };
    };
    wk::test::OnNextModal(answer(QMessageBox::No));
    EXPECT_TRUE(ui.offerDiscCheck(makeReport));
    EXPECT_EQ(checks, 0);

    wk::test::OnNextModal([&](QWidget* box) {
        wk::test::OnNextModal(press("cmdCancel"), box);
        answer(QMessageBox::Yes)(box);
    });
    EXPECT_FALSE(ui.offerDiscCheck(makeReport));
    EXPECT_EQ(checks, 1);

    wk::test::OnNextModal([&](QWidget* box) {
        wk::test::OnNextModal(press("cmdBurn"), box);
        answer(QMessageBox::Yes)(box);
    });
    EXPECT_TRUE(ui.offerDiscCheck(makeReport));
    EXPECT_EQ(checks, 2);
}

}  // namespace
