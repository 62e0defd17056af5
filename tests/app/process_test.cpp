// Process in the window: DiscJuggler mode with the real ISO and CDI builders, driven by
// scripted answers, shows the tools in the console while they run and ends with the
// success message. With WK_SCREENSHOT_DIR set (scripts/screenshots-process.sh) the
// console during the ISO build and the success box are saved as pictures.
#include "ui/qt_interaction.h"
#include "tests/app/app_fixture.h"
#include "tests/support/bootable_folder.h"
#include "virtual_drive.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMenu>
#include <QSet>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <optional>

namespace wk::test {
namespace {

namespace fs = std::filesystem;

void Picture(QWidget* window, const QString& file) {
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(file))
        << file.toStdString();
}

// What the tool console shows while a tool runs; nothing while it is not shown.
std::optional<std::string> ConsoleText(MainWindow& window) {
    QWidget* console = window.toolConsole().window();
    if (!console || !console->isVisible()) return std::nullopt;
    return console->findChild<QPlainTextEdit*>()->toPlainText().toStdString();
}

class ProcessInTheWindow : public AppFixture {
protected:
    void SetUp() override {
        // The real tools of the built application folder in place of the empty stand-ins.
        for (const char* name : {"mkisofs", "cdi4dc", "IP.TMPL"}) {
            fs::remove(app / ("tools/" + std::string(name)));
            fs::create_symlink(fs::path(WK_TEST_APP_DIR) / "tools" / name, app / ("tools/" + std::string(name)));
        }
        ASSERT_TRUE(load());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // DiscJuggler mode on "My Game" with the label "MY GAME"; the job's question and the
    // new IP.BIN are answered Yes, and the save dialog with `output`, whose folder is made.
    void StartOnMyGame(const std::string& output) {
        fs::create_directories(fs::path(output).parent_path());
        window->discJugglerClicked();
        get<QLineEdit>("txtFoldername")->setText(QString::fromStdString(app.str() + "/My Game"));
        get<QLineEdit>("txtCDlabel")->setText("MY GAME");
        ui.answers = {true, true};
        ui.choices = {output};
    }
};

TEST_F(ProcessInTheWindow, DiscJugglerImageFromAFolder) {
    const QString screenshots = qEnvironmentVariable("WK_SCREENSHOT_DIR");
    app.write("My Game/1ST_READ.BIN", ScrambledProgram());
    app.write("My Game/DATA/README.TXT", "The data files of the disc.\n");
    if (!screenshots.isEmpty()) {
        // The builder is done in a blink: for the picture its console stays a while
        // after the real builder has ended.
        const fs::path tool = app / "tools" / "mkisofs";
        fs::remove(tool);
        std::ofstream(tool) << "#!/bin/sh\n'" << WK_TEST_APP_DIR << "tools/mkisofs' \"$@\"\nstatus=$?\nsleep 2\nexit $status\n";
        fs::permissions(tool, fs::perms::owner_all);
    }
    const std::string output = app.str() + "/out/My Game.cdi";
    StartOnMyGame(output);

    // While a tool runs the console shows its command and output.
    std::vector<std::string> consoles;
    bool pictured = false;
    QElapsedTimer shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::optional<std::string> text = ConsoleText(*window);
        if (!text) return;
        const std::string first = text->substr(0, text->find('\n'));
        if (consoles.empty() || consoles.back() != first) {
            consoles.push_back(first);
            shown.start();
        }
        if (!screenshots.isEmpty() && !pictured && first.find("mkisofs") != std::string::npos && shown.elapsed() > 800 &&
            text->find("extents written") != std::string::npos) {
            pictured = true;
            Picture(window->toolConsole().window(), screenshots + "/tool-console.png");
        }
    });
    watch.start(0);
    QTest::mouseClick(get<QWidget>("imgProcess"), Qt::LeftButton);
    watch.stop();

    const std::vector<std::string> expected = {
        "Are you sure you want to create an Audio/Data DiscJuggler image?",
        "You are missing a IP.BIN, do you want to create one?",
        "The Audio/Data DiscJuggler image was successfully created.",
    };
    EXPECT_EQ(ui.texts(), expected);
    EXPECT_EQ(ui.asked.back().kind, MessageKind::Information);
    EXPECT_TRUE(fs::exists(output));
    EXPECT_TRUE(fs::exists(app / "My Game" / "IP.BIN"));
    EXPECT_FALSE(fs::exists(app / "data.iso")) << "the intermediate was left in the work folder";
    ASSERT_EQ(consoles.size(), 2u) << "the console was not shown for each tool";
    EXPECT_EQ(consoles[0].rfind("$ " + app.str() + "/tools/mkisofs -G ", 0), 0u) << consoles[0];
    EXPECT_EQ(consoles[1].rfind("$ " + app.str() + "/tools/cdi4dc ", 0), 0u) << consoles[1];
    EXPECT_EQ(window->toolConsole().window(), nullptr) << "the console outlived its tool";

    if (!screenshots.isEmpty()) {
        EXPECT_TRUE(pictured) << "no picture of the console during the ISO build";
        // The same message in the real box, as the window program shows it.
        QtInteraction boxes(window.get());
        QTimer::singleShot(600, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            Picture(box, screenshots + "/success-box.png");
            box->accept();
        });
        boxes.message(MessageKind::Information, expected.back());
    }
}

// The same job by the keyboard alone, from the focus on the folder field: typed folder
// and label, Tab to Process and Enter, then Enter in each real message box and the name
// typed into the real save dialog.
TEST_F(ProcessInTheWindow, DiscJugglerImageByTheKeyboardAlone) {
    app.write("Key Game/1ST_READ.BIN", ScrambledProgram());
    const std::string output = app.str() + "/out/keyed.cdi";
    fs::create_directories(app / "out");
    QtInteraction boxes(window.get());
    window->setInteraction(&boxes);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->discJugglerClicked();
    get<QLineEdit>("txtFoldername")->setFocus();
    auto focus = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    ASSERT_EQ(focus(), "txtFoldername");
    QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(app.str() + "/Key Game"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(focus(), "imgBrowse");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(focus(), "txtCDlabel");
    QTest::keyClicks(QApplication::focusWidget(), "KEYED");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(focus(), "cboDiscFormat");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(focus(), "imgProcess");

    // Each real box and dialog answered by keys as it comes up.
    std::vector<std::string> boxTexts;
    QSet<QWidget*> answered, typed;
    QTimer keys;
    QObject::connect(&keys, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || answered.contains(modal)) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            answered.insert(modal);
            boxTexts.push_back(box->text().toStdString());
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            if (!typed.contains(modal)) {
                typed.insert(modal);
                QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(name, QString::fromStdString(app.str() + "/out/keyed"));
            }
            // Under a window system the name's completion list may take the first Enter,
            // as it does for a user, who then presses it again.
            QWidget* popup = QApplication::activePopupWidget();
            QTest::keyClick(popup ? popup : name, Qt::Key_Return);
        }
    });
    keys.start(100);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    keys.stop();
    const std::vector<std::string> expected = {
        "Are you sure you want to create an Audio/Data DiscJuggler image?",
        "You are missing a IP.BIN, do you want to create one?",
        "The Audio/Data DiscJuggler image was successfully created.",
    };
    EXPECT_EQ(boxTexts, expected);
    EXPECT_TRUE(fs::exists(output)) << "the typed name without an extension did not become keyed.cdi";
    EXPECT_EQ(window->toolConsole().window(), nullptr);
}

// Extras, Make emulator image: a GDI of the folder with the window's label, asked as
// Process asks, the folder's own files kept; not offered in CD Image Burner mode.
TEST_F(ProcessInTheWindow, EmulatorImageFromTheExtrasMenu) {
    fs::remove(app / "tools" / "audio.raw");
    fs::create_symlink(fs::path(WK_TEST_APP_DIR) / "tools" / "audio.raw", app / "tools" / "audio.raw");
    app.write("My Game/1ST_READ.BIN", ScrambledProgram());
    const std::string output = app.str() + "/out/My Game.gdi";
    StartOnMyGame(output);
    auto* menu = window->findChild<QMenu*>("mnuExtrasEmulatorImage");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->menuAction()->isEnabled());
    // The console's title names the job and its step, as for Process.
    std::vector<std::string> titles;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QWidget* console = window->toolConsole().window();
        if (!console || !console->isVisible()) return;
        const std::string title = console->windowTitle().toStdString();
        if (titles.empty() || titles.back() != title) titles.push_back(title);
    });
    watch.start(0);
    window->findChild<QAction*>("mnuExtrasEmulatorImageGdi")->trigger();
    watch.stop();
    ASSERT_FALSE(titles.empty()) << "no console was shown";
    EXPECT_EQ(titles.front(), "GDI image - Step 2 of 5: building the ISO image");
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Are you sure you want to create a GDI image?",
                                                    "You are missing a IP.BIN, do you want to create one?",
                                                    "The GDI image was successfully created."}));
    EXPECT_TRUE(fs::exists(output));
    EXPECT_TRUE(fs::exists(app / "out" / "My Game_track03.bin"));
    EXPECT_EQ(app.read("My Game/1ST_READ.BIN"), ScrambledProgram());

    window->cdImageBurnerClicked();
    EXPECT_FALSE(menu->menuAction()->isEnabled());
}

// CD Image Burner mode: an ISO image burned onto the virtual drive, the drive chosen
// in the burner dialog, the recorder's run in the console.
TEST_F(ProcessInTheWindow, IsoImageBurnedOntoTheVirtualDrive) {
    vrtest::VirtualDrive drive;
    drive.applyToProcess();
    fs::remove(app / "tools" / "cdrecord");
    fs::create_symlink(fs::path(WK_TEST_APP_DIR) / "tools" / "cdrecord", app / "tools" / "cdrecord");
    app.write("Disc/README.TXT", "on the disc\n");
    const fs::path iso = vrtest::BuildIso(app / "Disc", app / "game.iso", {});
    window->cdImageBurnerClicked();
    get<QLineEdit>("txtFilename")->setText(QString::fromStdString(iso.string()));
    ui.answers = {true};
    ui.defaultNoAnswers = {true};  // burn it although a one-session disc does not boot
    ui.choices = {"0"};
    std::vector<std::string> consoles;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::optional<std::string> text = ConsoleText(*window);
        if (!text) return;
        const std::string first = text->substr(0, text->find('\n'));
        if (consoles.empty() || consoles.back() != first) consoles.push_back(first);
    });
    watch.start(0);
    QTest::mouseClick(get<QWidget>("imgProcess"), Qt::LeftButton);
    watch.stop();
    const std::vector<std::string> texts = ui.texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "Are you sure you want to burn this ISO image?");
    EXPECT_EQ(texts[1].rfind("This disc will not boot: an ISO image makes a one-session disc", 0), 0u) << texts[1];
    EXPECT_EQ(texts[2], "The disc was verified: it matches the image.");
    EXPECT_EQ(texts[3], "The ISO image was successfully written.");
    ASSERT_EQ(ui.burnerDialogs.size(), 1u);
    EXPECT_TRUE(drive.isoListing(0).find("README.TXT") != std::string::npos);
    ASSERT_FALSE(consoles.empty());
    EXPECT_EQ(consoles.back().rfind("$ " + app.str() + "/tools/cdrecord -v gracetime=2 driveropts=burnfree -eject dev=", 0),
              0u)
        << consoles.back();
}

// The speed list: the fixed speeds until it is first opened (from the keyboard), then
// those and the drive's (real wodim's -prcap on the virtual drive, which here writes
// only at 52x), the drive's in bold; what the box holds stays.
TEST_F(ProcessInTheWindow, TheSpeedListHoldsTheDrivesSpeeds) {
    vrtest::VirtualDrive drive;
    drive.setFault("min-speed:52");
    drive.applyToProcess();
    fs::remove(app / "tools" / "cdrecord");
    fs::create_symlink(fs::path(WK_TEST_APP_DIR) / "tools" / "cdrecord", app / "tools" / "cdrecord");
    window->cdRecordClicked();
    auto* speed = get<QComboBox>("cboBurnSpeed");
    const auto items = [speed] {
        QStringList texts;
        for (int k = 0; k < speed->count(); ++k) texts << speed->itemText(k);
        return texts.join(' ').toStdString();
    };
    EXPECT_EQ(items(), "1 2 4 6 8 12 16 24 32 40 48 56");
    speed->setCurrentText("8");
    speed->setFocus();
    QTest::keyClick(speed, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([speed] { return speed->view()->isVisible(); }));
    if (const QString dir = qEnvironmentVariable("WK_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QTest::qWait(200);  // the list drawn
        Picture(window.get(), dir + "/speed-list.png");
    }
    EXPECT_EQ(items(), "1 2 4 6 8 12 16 24 32 40 48 52 56");
    EXPECT_TRUE(speed->itemData(speed->findText("52"), Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(speed->itemData(speed->findText("56"), Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(speed->currentText(), "8");
    EXPECT_EQ(window->session().burnSpeed, "8");
    EXPECT_TRUE(speed->toolTip().endsWith(" writes at 52x.")) << speed->toolTip().toStdString();
    QTest::keyClick(speed->view(), Qt::Key_Escape);
    // A speed picked keeps the drive's speeds in the tooltip; one a burn would refuse
    // shows why instead, until a good one is typed.
    const struct {
        const char* typed;
        const char* tip;  // how the tooltip ends
    } picks[] = {{"52", " writes at 52x."}, {"20x", "or leave it empty for the drive's own choice."}, {"4", " writes at 52x."}};
    for (const auto& p : picks) {
        SCOPED_TRACE(p.typed);
        speed->setCurrentText(p.typed);
        EXPECT_TRUE(speed->toolTip().endsWith(p.tip)) << speed->toolTip().toStdString();
    }
}

}  // namespace
}  // namespace wk::test
