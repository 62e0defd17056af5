#include "tests/app/app_fixture.h"

#include <QMenuBar>
#include <QAbstractItemView>
#include <QTest>

namespace wk::test {
namespace {

using Handler = void (MainWindow::*)();

class MainWindowModes : public AppFixture {
protected:
    void SetUp() override { ASSERT_TRUE(load()); }
};

// One column of the mode table: what entering the mode always sets.
struct ModeColumn {
    Handler enter;
    const char* caption;
    const char* fileLabel;
    int frameHeight;
    int processTop;
    int windowHeight;
    bool folderMode;
    bool speedShown;
    int speedLefts[3];
};

const ModeColumn kColumns[] = {
    {&MainWindow::discJugglerClicked, "DiscJuggler", "Selfboot folder:", 2895, 3840, 5280, true, false, {}},
    {&MainWindow::neroDaoClicked, "Nero DAO", "Selfboot folder:", 2895, 3840, 5280, true, false, {}},
    {&MainWindow::neroTaoClicked, "Nero TAO", "Selfboot folder:", 2895, 3840, 5280, true, false, {}},
    {&MainWindow::cdRecordClicked, "CDRecord", "Selfboot folder:", 2895, 3840, 5280, true, true, {2400, 2400, 3440}},
    {&MainWindow::cdImageBurnerClicked, "CD Image Burner", "CD image:", 2055, 3000, 4425, false, true, {120, 120, 1160}},
};

TEST_F(MainWindowModes, EachColumnOfTheModeTable) {
    // From every mode into every mode, so no column depends on where it came from.
    for (const ModeColumn& from : kColumns) {
        for (const ModeColumn& to : kColumns) {
            (window.get()->*from.enter)();
            (window.get()->*to.enter)();
            SCOPED_TRACE(std::string(from.caption) + " -> " + to.caption);
            EXPECT_EQ(get<QGroupBox>("Frame1")->title(), to.caption);
            EXPECT_EQ(std::string(Caption(window->session().mode)), to.caption);
            EXPECT_EQ(get<QLabel>("lblFilename")->text(), to.fileLabel);
            EXPECT_EQ(get<QGroupBox>("Frame1")->height(), px(to.frameHeight));
            EXPECT_EQ(get<QWidget>("imgProcess")->y(), px(to.processTop));
            EXPECT_EQ(get<QWidget>("client")->height(), px(to.windowHeight - 735));
            EXPECT_EQ(window->height(), window->menuBar()->sizeHint().height() + px(to.windowHeight - 735));
            EXPECT_EQ(get<QWidget>("client")->width(), px(4215 - 90));
            EXPECT_EQ(shown("txtFoldername"), to.folderMode);
            EXPECT_EQ(shown("txtFilename"), !to.folderMode);
            for (const char* name : {"lblCDlabel", "txtCDlabel", "lblDiscFormat", "cboDiscFormat"})
                EXPECT_EQ(shown(name), to.folderMode) << name;
            const char* speed[] = {"lblBurnSpeed", "cboBurnSpeed", "lblBurnSpeedX"};
            const int tops[] = {1200, 1440, 1560};
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(shown(speed[i]), to.speedShown) << speed[i];
                if (to.speedShown) {
                    EXPECT_EQ(get<QWidget>(speed[i])->x(), px(to.speedLefts[i])) << speed[i];
                    EXPECT_EQ(get<QWidget>(speed[i])->y(), px(tops[i])) << speed[i];
                }
            }
            EXPECT_EQ(isoSettings()->isEnabled(), to.folderMode);
            EXPECT_FALSE(shown("cbMerge")) << "Multisession was never chosen";
            ExpectLaidOutCleanly(get<QWidget>("client"));
            ExpectLaidOutCleanly(get<QGroupBox>("Frame1"));
        }
    }
}

// The entries and boxes that depend on the mode and the chosen format: a start mode,
// the formats picked there, the modes entered afterwards, and what is then in force.
TEST_F(MainWindowModes, EnabledStatesByModeFormatAndNextMode) {
    const QStringList two{"Audio/Data", "Data/Data"}, three{"Audio/Data", "Data/Data", "Multisession"};
    const struct {
        const char* name;
        Handler start;
        std::vector<const char*> picks;
        std::vector<Handler> then;
        DiscFormat format;
        QStringList formats;
        bool cdda, folderExtras, iso, merge;
    } rows[] = {
        {"CDRecord, Audio/Data", &MainWindow::cdRecordClicked, {"Audio/Data"}, {}, DiscFormat::AudioData, three,
         true, true, true, false},
        {"CDRecord, Data/Data", &MainWindow::cdRecordClicked, {"Data/Data"}, {}, DiscFormat::DataData, three,
         false, true, true, false},
        {"CDRecord, Multisession", &MainWindow::cdRecordClicked, {"Multisession"}, {}, DiscFormat::Multisession,
         three, false, false, true, true},
        {"CDRecord, Multisession then Audio/Data", &MainWindow::cdRecordClicked, {"Multisession", "Audio/Data"}, {},
         DiscFormat::AudioData, three, true, true, true, false},
        {"Audio/Data into DiscJuggler", &MainWindow::cdRecordClicked, {"Audio/Data"},
         {&MainWindow::discJugglerClicked}, DiscFormat::AudioData, two, false, true, true, false},
        {"Data/Data into Nero TAO", &MainWindow::cdRecordClicked, {"Data/Data"}, {&MainWindow::neroTaoClicked},
         DiscFormat::DataData, two, false, true, true, false},
        {"Audio/Data into CD Image Burner", &MainWindow::cdRecordClicked, {"Audio/Data"},
         {&MainWindow::cdImageBurnerClicked}, DiscFormat::AudioData, three, false, false, false, false},
        {"Multisession into CD Image Burner", &MainWindow::cdRecordClicked, {"Multisession"},
         {&MainWindow::cdImageBurnerClicked}, DiscFormat::Multisession, three, false, false, false, false},
        {"Multisession into DiscJuggler", &MainWindow::cdRecordClicked, {"Multisession"},
         {&MainWindow::discJugglerClicked}, DiscFormat::AudioData, two, false, true, true, false},
        {"Multisession survives CD Image Burner", &MainWindow::cdRecordClicked, {"Multisession"},
         {&MainWindow::cdImageBurnerClicked, &MainWindow::cdRecordClicked}, DiscFormat::Multisession, three, false,
         false, true, true},
        // In the image modes the CDDA entry stays off: only the CDRecord burn reads it.
        {"DiscJuggler, Data/Data then Audio/Data", &MainWindow::discJugglerClicked, {"Data/Data", "Audio/Data"}, {},
         DiscFormat::AudioData, two, false, true, true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        (window.get()->*r.start)();
        for (const char* format : r.picks) pick(format);
        for (Handler next : r.then) (window.get()->*next)();
        EXPECT_EQ(window->session().discFormat, r.format);
        EXPECT_EQ(discFormats()->currentText(), Caption(r.format));
        EXPECT_EQ(formatList(), r.formats);
        EXPECT_EQ(action("mnuExtrasBurnCDDATracks")->isEnabled(), r.cdda);
        for (const char* name : {"mnuExtrasAddDummyFile", "mnuExtrasInsertMRlogo", "mnuExtrasBootsectorOnly"})
            EXPECT_EQ(action(name)->isEnabled(), r.folderExtras) << name;
        EXPECT_EQ(isoSettings()->isEnabled(), r.iso);
        EXPECT_EQ(shown("cbMerge"), r.merge);
        ExpectLaidOutCleanly(get<QGroupBox>("Frame1"));
    }
}

TEST_F(MainWindowModes, ImageExtensionDecidesTheMultisessionBox) {
    const struct {
        const char* file;
        bool shown;
    } cases[] = {{"/i/game.iso", true}, {"/i/game.Cue", true}, {"/i/gameiso", true}, {"/i/game.cdi", false},
                 {"/i/disc.bin", false}, {"", false},         {"is", false}};
    window->cdImageBurnerClicked();
    for (const auto& c : cases) {
        get<QLineEdit>("txtFilename")->setText(c.file);
        // Clicking the current mode's button again tests the extension anew.
        window->cdImageBurnerClicked();
        EXPECT_EQ(shown("chkMultisession"), c.shown) << c.file;
    }
    get<QLineEdit>("txtFilename")->setText("/i/game.iso");
    window->cdImageBurnerClicked();
    window->cdRecordClicked();
    EXPECT_FALSE(shown("chkMultisession")) << "the folder modes hide the image-only box";
}

TEST_F(MainWindowModes, DisabledEntryKeepsItsMark) {
    action("mnuExtrasInsertMRlogo")->trigger();
    ASSERT_TRUE(action("mnuExtrasInsertMRlogo")->isChecked());
    window->cdImageBurnerClicked();
    EXPECT_FALSE(action("mnuExtrasInsertMRlogo")->isEnabled());
    EXPECT_TRUE(action("mnuExtrasInsertMRlogo")->isChecked());
    window->discJugglerClicked();
    EXPECT_TRUE(action("mnuExtrasInsertMRlogo")->isEnabled());
    EXPECT_TRUE(action("mnuExtrasInsertMRlogo")->isChecked());
    EXPECT_TRUE(window->session().insertMrLogo);
}

// The seven Extras toggles as the user meets them: found by their captions, worked by
// their shortcuts; each flips its own option and no other.
TEST_F(MainWindowModes, EachShortcutTogglesItsOwnOption) {
    const struct {
        const char* caption;
        QKeySequence key;
        bool designed;
        bool SessionOptions::*field;
    } toggles[] = {
        {"&Level 2", QKeySequence(Qt::CTRL | Qt::Key_L), true, &SessionOptions::isoLevel2},
        {"&Joliet", QKeySequence(Qt::CTRL | Qt::Key_J), true, &SessionOptions::isoJoliet},
        {"&Rock Ridge", QKeySequence(Qt::CTRL | Qt::Key_R), true, &SessionOptions::isoRockRidge},
        {"Burn CDDA tracks", QKeySequence(Qt::CTRL | Qt::Key_T), false, &SessionOptions::burnCddaTracks},
        {"Add dummy file", QKeySequence(Qt::CTRL | Qt::Key_D), false, &SessionOptions::addDummyFile},
        {"Insert MR logo", QKeySequence(Qt::CTRL | Qt::Key_I), false, &SessionOptions::insertMrLogo},
        {"Bootsector only (IP.BIN)", QKeySequence(Qt::CTRL | Qt::Key_B), false, &SessionOptions::bootsectorOnly},
    };
    QStringList menus;
    for (QAction* a : window->menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, QStringList({"&File", "&Extras", "&Help"}));
    const auto byCaption = [&](const char* caption) {
        QAction* found = nullptr;
        for (QAction* a : window->findChildren<QAction*>())
            if (a->text() == caption) {
                EXPECT_EQ(found, nullptr) << "two entries are named " << caption;
                found = a;
            }
        return found;
    };
    for (const char* caption : {"E&xit", "ISO settings", "Associate Extensions", "Check for Update", "&About"})
        EXPECT_NE(byCaption(caption), nullptr) << caption;

    // CDRecord mode with Audio/Data enables every toggle.
    window->cdRecordClicked();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    for (const auto& t : toggles) {
        SCOPED_TRACE(t.caption);
        QAction* entry = byCaption(t.caption);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->isChecked(), t.designed);
        const SessionOptions before = window->session();
        QTest::keySequence(window.get(), t.key);
        const SessionOptions after = window->session();
        EXPECT_NE(entry->isChecked(), t.designed) << "its shortcut did not toggle it";
        for (const auto& other : toggles)
            EXPECT_EQ(after.*other.field, &other == &t ? !(before.*other.field) : before.*other.field)
                << t.caption << " changed " << other.caption;
    }
    window->hide();
}

TEST_F(MainWindowModes, ShortcutOfADisabledEntryDoesNothing) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(action("mnuExtrasAddDummyFile")->isChecked()) << "Ctrl+D did not toggle";
    window->cdImageBurnerClicked();
    QTest::keyClick(window.get(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(action("mnuExtrasAddDummyFile")->isChecked()) << "a disabled entry's shortcut toggled it";
    window->hide();
}

TEST_F(MainWindowModes, SessionReadsTheControls) {
    window->cdRecordClicked();
    get<QLineEdit>("txtFoldername")->setText("/home/me/game");
    get<QLineEdit>("txtCDlabel")->setText("MY GAME");
    get<QComboBox>("cboBurnSpeed")->setCurrentText("20x");
    pick("Multisession");
    get<QCheckBox>("cbMerge")->setChecked(false);
    get<QCheckBox>("chkMultisession")->setChecked(true);
    window->session().burnerDevice = "0,0,0";
    const SessionOptions& s = window->session();
    EXPECT_EQ(s.mode, Mode::CDRecord);
    EXPECT_EQ(s.selfbootFolder, "/home/me/game");
    EXPECT_EQ(s.cdLabel, "MY GAME");
    EXPECT_EQ(s.burnSpeed, "20x");
    EXPECT_EQ(s.discFormat, DiscFormat::Multisession);
    EXPECT_EQ(s.mergePreviousSession, 0);
    EXPECT_EQ(s.multisession, 1);
    EXPECT_EQ(s.burnerDevice, "0,0,0") << "a job field was lost when the controls were read";
}

// A typed speed is kept as typed: "5" must not become the list's "56", nor "3" its "32",
// when the user presses Enter or leaves the box.
TEST_F(MainWindowModes, TypedBurnSpeedStaysAsTyped) {
    window->cdRecordClicked();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    auto* speed = get<QComboBox>("cboBurnSpeed");
    auto* label = get<QLineEdit>("txtCDlabel");
    for (const char* typed : {"5", "3", "1", "20x"}) {
        for (bool enter : {false, true}) {
            SCOPED_TRACE(std::string(typed) + (enter ? " then Enter" : " then Tab"));
            speed->setFocus();
            speed->lineEdit()->clear();
            QTest::keyClicks(speed->lineEdit(), typed);
            QTest::keyClick(speed->lineEdit(), enter ? Qt::Key_Return : Qt::Key_Tab);
            label->setFocus();
            EXPECT_EQ(speed->currentText().toStdString(), typed);
            EXPECT_EQ(window->session().burnSpeed, typed);
        }
    }
    window->close();
    EXPECT_NE(settings().find("Burn speed=20x\n"), std::string::npos) << settings();
}

// The list opens on the speed the box shows, also when no drive answers (this folder's
// recorder is an empty file): Enter in the open list keeps that speed, not the first.
TEST_F(MainWindowModes, TheSpeedListOpensOnTheSpeedShown) {
    window->cdRecordClicked();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    auto* speed = get<QComboBox>("cboBurnSpeed");
    for (const char* shown : {"8", "24"}) {
        SCOPED_TRACE(shown);
        speed->setCurrentText(shown);
        speed->setFocus();
        QTest::keyClick(speed, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([speed] { return speed->view()->isVisible(); }));
        EXPECT_EQ(speed->view()->currentIndex().data().toString().toStdString(), shown);
        QTest::keyClick(speed->view(), Qt::Key_Return);
        EXPECT_EQ(speed->currentText().toStdString(), shown);
        EXPECT_EQ(window->session().burnSpeed, shown);
    }
}

// A typed speed that a burn would refuse is marked as it is typed, with the reason as
// the field's tooltip; a good one clears the mark.
TEST_F(MainWindowModes, TypedValuesAJobRefusesAreMarked) {
    window->cdRecordClicked();
    auto* speed = get<QComboBox>("cboBurnSpeed");
    const QColor plain = speed->palette().color(QPalette::Base);
    const struct {
        const char* typed;
        bool refused;
    } cases[] = {{"20x", true}, {"0", true}, {"12", false}, {"", false}, {"8.5", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        speed->setCurrentText(c.typed);
        EXPECT_EQ(speed->toolTip().contains(QString("\"%1\" is not a whole number").arg(c.typed)), c.refused)
            << speed->toolTip().toStdString();
        EXPECT_EQ(speed->palette().color(QPalette::Base) != plain, c.refused);
    }
    // A label longer than 32 characters comes only from a folder's name; typing it
    // shorter clears the mark.
    auto* label = get<QLineEdit>("txtCDlabel");
    label->setMaxLength(40);
    label->setText(QString(40, 'L'));
    EXPECT_TRUE(label->toolTip().contains("at most 32")) << label->toolTip().toStdString();
    label->setText(QString(32, 'L'));
    EXPECT_TRUE(label->toolTip().isEmpty());
}

TEST_F(MainWindowModes, LabelTypingStopsAt32Characters) {
    auto* label = get<QLineEdit>("txtCDlabel");
    label->setFocus();
    QTest::keyClicks(label, QString(40, 'A'));
    EXPECT_EQ(window->session().cdLabel, std::string(32, 'A'));
}

TEST_F(AppFixture, DesignedLayoutBeforeStartUp) {
    EXPECT_EQ(window->windowTitle(), "Wyvernkiln");
    EXPECT_EQ(get<QGroupBox>("Frame1")->title(), "DiscJuggler");
    EXPECT_EQ(get<QLabel>("lblFilename")->text(), "Selfboot folder:");
    EXPECT_EQ(get<QWidget>("client")->height(), px(4590 - 735));
    const struct {
        const char* name;
        const char* tip;
    } buttons[] = {{"imgDiscJuggler", "Create DiscJuggler images (Alt+J)"},
                   {"imgNeroDAO", "Create Nero DAO images (Alt+D)"},
                   {"imgNeroTAO", "Create Nero TAO images (Alt+T)"},
                   {"imgCDRecord", "CDRecord GUI (Alt+C)"},
                   {"imgCDImageBurner", "Burn CD images (Alt+I)"}};
    // The five mode buttons in one row, left to right in the order of the modes.
    const QWidget* previous = nullptr;
    for (const auto& b : buttons) {
        const QWidget* button = get<QWidget>(b.name);
        EXPECT_EQ(button->toolTip(), b.tip);
        if (previous) {
            EXPECT_EQ(button->y(), previous->y()) << b.name;
            EXPECT_GT(button->x(), previous->geometry().right()) << b.name;
        }
        previous = button;
    }
    EXPECT_EQ(get<QComboBox>("cboBurnSpeed")->currentText(), "8");
    EXPECT_EQ(get<QComboBox>("cboBurnSpeed")->count(), 12);
    EXPECT_EQ(formatList(), QStringList({"Audio/Data", "Data/Data"}));
    EXPECT_EQ(get<QWidget>("client")->palette().color(QPalette::Window), QColor(109, 65, 65));
}

// Tab visits every shown control in reading order, and wraps around; the picture
// buttons are in it.
TEST_F(AppFixture, TabGoesInReadingOrder) {
    ASSERT_TRUE(load());
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QStringList modes{"imgDiscJuggler", "imgNeroDAO", "imgNeroTAO", "imgCDRecord", "imgCDImageBurner"};
    const struct {
        void (MainWindow::*enter)();
        QString pick;  // a disc format to choose first, or none
        QStringList order;
    } cases[] = {
        {&MainWindow::discJugglerClicked, {}, {"txtFoldername", "imgBrowse", "txtCDlabel", "cboDiscFormat", "imgProcess"}},
        {&MainWindow::cdRecordClicked, "Multisession",
         {"txtFoldername", "imgBrowse", "txtCDlabel", "cboBurnSpeed", "cboDiscFormat", "cbMerge", "imgProcess"}},
        {&MainWindow::cdImageBurnerClicked, {}, {"txtFilename", "imgBrowse", "cboBurnSpeed", "imgProcess"}},
    };
    for (const auto& c : cases) {
        (window.get()->*c.enter)();
        if (!c.pick.isEmpty()) pick(c.pick);
        const QStringList expected = c.order + modes;
        QWidget* first = get<QWidget>(c.order.front().toLatin1().constData());
        first->setFocus();
        QStringList visited{QApplication::focusWidget()->objectName()};
        for (int i = 1; i <= expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // An editable combo box gives the focus to its line edit; the box is the stop.
            QWidget* now = QApplication::focusWidget();
            if (qobject_cast<QComboBox*>(now->parentWidget())) now = now->parentWidget();
            visited << now->objectName();
        }
        EXPECT_EQ(visited, expected + QStringList{expected.front()}) << visited.join(", ").toStdString();
    }
}

// Alt and a letter press each picture button (a moment later, as a button shows its
// press); Ctrl+P presses Process.
TEST_F(AppFixture, MnemonicsPressThePictureButtons) {
    ASSERT_TRUE(load());
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const struct {
        Qt::Key key;
        Mode mode;
    } modes[] = {{Qt::Key_C, Mode::CDRecord}, {Qt::Key_J, Mode::DiscJuggler}, {Qt::Key_D, Mode::NeroDAO},
                 {Qt::Key_T, Mode::NeroTAO},  {Qt::Key_I, Mode::CDImageBurner}};
    for (const auto& m : modes) {
        QTest::keyClick(window.get(), m.key, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->session().mode == m.mode; }, 2000))
            << QKeySequence(Qt::ALT | m.key).toString().toStdString();
    }
    // Process in CD Image Burner mode with no file: its first message, once for each key.
    for (const QKeyCombination key : {Qt::ALT | Qt::Key_P, Qt::CTRL | Qt::Key_P}) {
        ui.asked.clear();
        QTest::keyClick(window.get(), key.key(), key.keyboardModifiers());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ui.asked.empty(); }, 2000));
        EXPECT_EQ(ui.texts(), std::vector<std::string>{"Sorry, the file you selected does not exist."})
            << QKeySequence(key).toString().toStdString();
    }
    // Alt+B is Browse: in CD Image Burner mode it asks for the image.
    ui.choices = {""};
    QTest::keyClick(window.get(), Qt::Key_B, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui.choices.empty(); }, 2000)) << "Browse was not pressed";
}

}  // namespace
}  // namespace wk::test
