#include "app/tool_console.h"
#include "tests/app/app_fixture.h"

#include "tests/support/scripted_interaction.h"
#include "tests/support/temp_folder.h"
#include "virtual_drive.h"

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace wk::test {
namespace {

const std::string kHelper = WK_RUNNER_HELPER;

class ToolConsoleTest : public AppFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(load());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Runs the call after the tool has had time to start, while the runner waits.
    void during(int milliseconds, std::function<void()> check) { QTimer::singleShot(milliseconds, window.get(), check); }

    RunResult run(std::vector<std::string> args, ConsoleWindow shown, bool capture = false) {
        RunOptions options;
        options.window = shown;
        options.capture = capture;
        return runner.run({kHelper, std::move(args)}, options);
    }

    ToolConsole console{nullptr};
    ProcessRunner runner{&console};
};

TEST_F(ToolConsoleTest, ShownToolGetsAConsoleWithCommandAndOutput) {
    bool checked = false;
    during(200, [&] {
        checked = true;
        ASSERT_NE(console.window(), nullptr);
        EXPECT_TRUE(console.window()->isVisible());
        const QString text = console.window()->findChild<QPlainTextEdit*>()->toPlainText();
        EXPECT_TRUE(text.startsWith(QString::fromStdString("$ " + kHelper + " say-sleep 'hello there' 500")))
            << text.toStdString();
        EXPECT_TRUE(text.contains("hello there")) << text.toStdString();
    });
    run({"say-sleep", "hello there", "500"}, ConsoleWindow::Shown);
    EXPECT_TRUE(checked) << "no events were processed while the tool ran";
    EXPECT_EQ(console.window(), nullptr) << "the console outlived its tool";
}

TEST_F(ToolConsoleTest, HiddenToolShowsNoConsole) {
    bool checked = false;
    during(150, [&] {
        checked = true;
        EXPECT_EQ(console.window(), nullptr);
    });
    EXPECT_EQ(run({"say-sleep", "quiet", "400"}, ConsoleWindow::Hidden, true).output, "quiet\n");
    EXPECT_TRUE(checked);
}

TEST_F(ToolConsoleTest, MainWindowTakesNoInputWhileAToolRuns) {
    window->cdRecordClicked();
    during(150, [&] {
        QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier);
        QTest::mouseClick(get<QWidget>("imgDiscJuggler"), Qt::LeftButton);
        window->close();
    });
    run({"say-sleep", "busy", "400"}, ConsoleWindow::Hidden);
    EXPECT_EQ(window->session().mode, Mode::CDRecord) << "a click reached a mode button";
    EXPECT_FALSE(window->session().burnCddaTracks) << "a shortcut reached the menu";
    EXPECT_TRUE(window->isVisible()) << "the close box closed the window during a run";
    // The dropped click is not delivered afterwards either; new input works again.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->session().mode, Mode::CDRecord);
    QTest::mouseClick(get<QWidget>("imgDiscJuggler"), Qt::LeftButton);
    EXPECT_EQ(window->session().mode, Mode::DiscJuggler);
}

TEST_F(ToolConsoleTest, CarriageReturnRewritesTheLastLine) {
    console.started({"/t/cdrecord", {}}, ConsoleWindow::Shown);
    console.output("first\nTrack 01:   1 of 10 MB\rTrack 01:  ");
    console.output("10 of 10 MB\r\nlast");
    const QString text = console.window()->findChild<QPlainTextEdit*>()->toPlainText();
    EXPECT_EQ(text, "$ /t/cdrecord\nfirst\nTrack 01:  10 of 10 MB\nlast");
    console.finished();
    EXPECT_EQ(console.window(), nullptr);
}

// The bar shows the job's figures; the console reads none of its own from the output.
TEST_F(ToolConsoleTest, TheBarShowsTheStepAndTheJobsFigures) {
    ConsoleJob job(console);
    job.step("Building the DiscJuggler image", 2, 3);
    console.started({"/t/cdi4dc", {}}, ConsoleWindow::Shown);
    auto* bar = console.window()->findChild<QProgressBar*>("barProgress");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(console.window()->findChild<QLabel*>("lblStep")->text(), "Step 2 of 3: building the DiscJuggler image");
    // No figure yet: a moving bar.
    EXPECT_EQ(bar->maximum(), 0);
    console.output("Session 1: audio track\r  42% done\r");
    EXPECT_EQ(bar->maximum(), 0) << "the console read a figure of its own";
    job.progress(42.0);
    EXPECT_EQ(bar->maximum(), 1000);
    EXPECT_EQ(bar->value(), 420);
    job.progress(std::nullopt);
    EXPECT_EQ(bar->maximum(), 0) << "an unknown share shows as a moving bar";
    EXPECT_TRUE(console.window()->findChild<QPushButton*>("cmdCancel")->isEnabled());
    console.finished();
}

TEST_F(ToolConsoleTest, WithoutAJobCancelIsOff) {
    console.started({"/t/cdi4dc", {}}, ConsoleWindow::Shown);
    EXPECT_FALSE(console.window()->findChild<QPushButton*>("cmdCancel")->isEnabled());
    console.finished();
}

// A job's tool run through its context, as the pipelines run them.
struct ConsoleJobRun {
    ScriptedInteraction ui;
    ToolConsole& console;
    ProcessRunner& runner;
    ConsoleJob events{console};
    JobContext ctx{ui, runner, events, ToolRegistry(WK_TEST_APP_DIR), "/tmp/"};
};

TEST_F(ToolConsoleTest, CancelEndsTheRunningToolAndTheJob) {
    ConsoleJobRun job{{}, console, runner};
    const std::string screenshots = qEnvironmentVariable("WK_SCREENSHOT_DIR").toStdString();
    during(400, [&] {
        ASSERT_NE(console.window(), nullptr);
        // The tool's figure, read by the job's context, is on the bar.
        auto* bar = console.window()->findChild<QProgressBar*>("barProgress");
        EXPECT_EQ(bar->maximum(), 1000);
        EXPECT_EQ(bar->value(), 371);
        if (!screenshots.empty()) {
            QTest::qWait(300);  // let it paint the new line and the bar
            const QRect frame = console.window()->frameGeometry();
            EXPECT_TRUE(console.window()->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                            .save(QString::fromStdString(screenshots + "/tool-console-progress.png")));
        }
        QTest::mouseClick(console.window()->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
    });
    job.events.step("Building the ISO image", 1, 3);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(job.ctx.run({kHelper, {"say-sleep", " 37.12% done, estimate finish Sun Dec 20 10:02:11 2026", "20000"}}),
                 JobCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the tool was not ended";
    EXPECT_TRUE(job.events.cancelled());
    EXPECT_EQ(console.window(), nullptr);
}

TEST_F(ToolConsoleTest, CancelDuringADiscWriteAsksFirst) {
    TempFolder dir;
    // The helper under the recorder's name: a run of it writes a disc.
    const std::string recorder = (dir / "cdrecord").string();
    std::filesystem::create_symlink(kHelper, recorder);
    ConsoleJobRun job{{}, console, runner};
    int questions = 0;
    auto answer = [&](QMessageBox::StandardButton button) {
        return [&, button] {
            auto* box = console.window()->findChild<QMessageBox*>("stopWritingQuestion");
            ASSERT_NE(box, nullptr);
            ++questions;
            EXPECT_EQ(box->text().toStdString(), kStopWritingQuestion);
            QTest::mouseClick(box->button(button), Qt::LeftButton);
        };
    };
    // No: the write goes on. Then Escape asks the same, and Yes stops it.
    during(300, [&] {
        QTimer::singleShot(200, answer(QMessageBox::No));
        QTest::mouseClick(console.window()->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
        EXPECT_FALSE(job.events.cancelled());
        QTimer::singleShot(200, answer(QMessageBox::Yes));
        QTest::keyClick(console.window()->findChild<QPlainTextEdit*>(), Qt::Key_Escape);
    });
    EXPECT_THROW(job.ctx.run({recorder, {"say-sleep", "writing", "20000"}}), JobCancelled);
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(job.events.cancelled());
}

TEST(WritesDisc, TheRecordersWritesButNotItsQueries) {
    EXPECT_TRUE(WritesDisc({"/app/tools/cdrecord", {"-v", "dev=/dev/sr0", "-multi", "-tao", "-audio", "a.wav"}}));
    EXPECT_TRUE(WritesDisc({"/app/tools/cdrecord", {"-dao", "cuefile=/x/disc.cue"}}));
    EXPECT_FALSE(WritesDisc({"/app/tools/cdrecord", {"dev=/dev/sr0", "-msinfo"}}));
    EXPECT_FALSE(WritesDisc({"/app/tools/cdrecord", {"-scanbus"}}));
    EXPECT_FALSE(WritesDisc({"/app/tools/cdrecord", {"dev=/dev/sr0", "-atip"}}));
    EXPECT_FALSE(WritesDisc({"/app/tools/cdi4dc", {"data.iso", "data.cdi"}}));
}

// Escape is Cancel: the button answers at once with "Stopping..." while the tool ends.
TEST_F(ToolConsoleTest, EscapeCancelsAndTheButtonSaysStopping) {
    ConsoleJobRun job{{}, console, runner};
    QString caption;
    bool enabled = true;
    during(300, [&] {
        ASSERT_NE(console.window(), nullptr);
        QTest::keyClick(console.window()->findChild<QPlainTextEdit*>(), Qt::Key_Escape);
        auto* cancel = console.window()->findChild<QPushButton*>("cmdCancel");
        caption = cancel->text();
        enabled = cancel->isEnabled();
    });
    job.events.step("Converting to a Nero image", 4, 4);
    EXPECT_THROW(job.ctx.run({kHelper, {"say-sleep", "converting", "20000"}}, ConsoleWindow::Shown), JobCancelled);
    EXPECT_EQ(caption, "Stopping...");
    EXPECT_FALSE(enabled);
    EXPECT_EQ(console.window(), nullptr) << "the cancelled job's console stayed";
}

// During a job the console is modal to the main window, so a click there neither
// reaches the window nor raises it over the console; the title names the job and its
// step; one window serves all the job's tools and closes with the job.
TEST_F(ToolConsoleTest, AJobsConsoleStaysAboveTheWindowUntilTheJobEnds) {
    ToolConsole& owned = window->toolConsole();
    ProcessRunner windowRunner{&owned};
    window->cdRecordClicked();
    std::optional<ConsoleJob> job;
    job.emplace(owned, "Audio/Data Nero DAO image");
    job->step("Building the DiscJuggler image", 3, 4);
    QPointer<QWidget> first;
    QString title;
    bool modal = false, onTop = false, wideEnough = false;
    QTimer::singleShot(300, [&] {
        first = owned.window();
        ASSERT_NE(first, nullptr);
        modal = first->windowModality() == Qt::WindowModal && first->parentWidget() == window.get();
        QTest::mouseClick(get<QWidget>("imgDiscJuggler"), Qt::LeftButton);
        window->raise();
        window->activateWindow();
        QCoreApplication::processEvents();
        onTop = QApplication::activeModalWidget() == first;
        title = first->windowTitle();
        auto* left = first->findChild<QLabel*>("lblRemaining");
        wideEnough = left->minimumWidth() >= left->fontMetrics().horizontalAdvance("about 60 seconds left") &&
                     left->minimumWidth() >= left->fontMetrics().horizontalAdvance("about 12 minutes left");
    });
    RunOptions shown;
    shown.window = ConsoleWindow::Shown;
    windowRunner.run({kHelper, {"say-sleep", "building", "600"}}, shown);
    EXPECT_TRUE(modal) << "the console is not modal to the main window";
    EXPECT_TRUE(onTop) << "the main window came over the console";
    EXPECT_EQ(window->session().mode, Mode::CDRecord) << "the click reached the main window";
    EXPECT_EQ(title, "Audio/Data Nero DAO image - Step 3 of 4: building the DiscJuggler image");
    EXPECT_TRUE(wideEnough) << "the time left does not fit its label";

    // Between two tools of the job the same window stays up: no ghost, no flash.
    ASSERT_NE(first, nullptr) << "the console closed between the steps";
    EXPECT_TRUE(first->isVisible());
    job->step("Converting to a Nero image", 4, 4);
    QPointer<QWidget> second;
    QTimer::singleShot(200, [&] {
        second = owned.window();
        title = second ? second->windowTitle() : QString();
    });
    // A hidden tool of the job, run through its context: neither its text nor its figure
    // reaches the open console.
    ScriptedInteraction ui;
    JobContext ctx{ui, windowRunner, *job, ToolRegistry(WK_TEST_APP_DIR), "/tmp/"};
    RunOptions hidden;
    hidden.window = ConsoleWindow::Hidden;
    hidden.capture = true;
    EXPECT_EQ(ctx.run({kHelper, {"say-sleep", "a query 42% done", "50"}}, hidden).output, "a query 42% done\n");
    EXPECT_EQ(first->findChild<QProgressBar*>("barProgress")->maximum(), 0) << "a hidden tool's figure showed on the bar";
    windowRunner.run({kHelper, {"say-sleep", "converting", "400"}}, shown);
    EXPECT_EQ(second, first);
    const QString text = first->findChild<QPlainTextEdit*>()->toPlainText();
    EXPECT_TRUE(text.contains("converting")) << text.toStdString();
    EXPECT_FALSE(text.contains("a query")) << "a hidden tool's output showed in the console";
    EXPECT_EQ(title, "Audio/Data Nero DAO image - Step 4 of 4: converting to a Nero image");
    job.reset();
    EXPECT_EQ(owned.window(), nullptr) << "the console outlived its job";
}

// The text line by line without trailing blanks and empty lines at the end, as a
// terminal's pane is read back.
QString Trimmed(const QString& text) {
    QStringList lines = text.split('\n');
    for (QString& line : lines) {
        while (line.endsWith(' ')) line.chop(1);
    }
    while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines.join('\n');
}

// What a terminal shows of the bytes: the tmux pane they are written into.
QString TerminalShows(const std::string& bytes) {
    TempFolder dir;
    const std::string file = (dir / "output").string();
    std::ofstream(file, std::ios::binary) << bytes;
    static int runs = 0;  // a server of its own each time: the last one may still be ending
    const std::string server = "wk-console-test-" + std::to_string(::getpid()) + "-" + std::to_string(++runs);
    ProcessRunner tmux;
    RunOptions captured;
    captured.capture = true;
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"-L", server, "-f", "/dev/null"});
        return tmux.run({"/usr/bin/tmux", args}, captured);
    };
    EXPECT_TRUE(run({"start-server", ";", "set-option", "-g", "remain-on-exit", "on", ";", "set-option", "-g",
                     "remain-on-exit-format", "", ";", "new-session", "-d", "-x",
                     "200", "-y", "50", "/bin/cat", file})
                    .succeeded());
    // Generous limits: a machine of two busy cores has taken more than 5 s to draw a pane.
    constexpr int kPatience = 30000;
    EXPECT_TRUE(QTest::qWaitFor([&] { return run({"display-message", "-p", "#{pane_dead}"}).output == "1\n"; }, kPatience));
    // tmux may see cat end before it has drawn the last of its output (on a busy machine
    // it has drawn none yet): the pane counts once two captures in a row agree.
    std::string pane, previous;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            pane = run({"capture-pane", "-p", "-S", "-"}).output;
            const bool settled = !Trimmed(QString::fromStdString(pane)).isEmpty() && pane == previous;
            previous = pane;
            return settled;
        },
        kPatience));
    run({"kill-server"});
    return Trimmed(QString::fromStdString(pane));
}

// trackweld draws its progress with backspaces over one line. The console shows what a
// terminal shows, after the whole run and at the moment of the last figure, with the
// output arriving in small pieces.
TEST_F(ToolConsoleTest, TrackweldsOutputReadsAsInATerminal) {
    TempFolder dir;
    std::filesystem::create_directories(dir / "disc");
    std::ofstream(dir / "disc" / "DATA.BIN", std::ios::binary) << std::string(3 << 20, 'w');
    const std::filesystem::path iso = vrtest::BuildIso(dir / "disc", dir / "data.iso", {});
    const std::string tools = std::string(WK_TEST_APP_DIR) + "tools/";
    ProcessRunner plain;
    ASSERT_TRUE(plain.run({tools + "cdi4dc", {iso.string(), (dir / "data.cdi").string()}}, {}).succeeded());
    RunOptions captured;
    captured.capture = true;
    const RunResult converted =
        plain.run({tools + "trackweld", {(dir / "data.cdi").string(), "1", (dir / "out.nrg").string()}}, captured);
    ASSERT_TRUE(converted.succeeded()) << converted.output;
    const std::string& bytes = converted.output;
    const std::size_t lastFigure = bytes.rfind("[Current:");
    ASSERT_NE(lastFigure, std::string::npos) << bytes;
    ASSERT_NE(bytes.find('\b'), std::string::npos) << "trackweld drew its progress without backspaces";

    const QString screenshots = qEnvironmentVariable("WK_SCREENSHOT_DIR");
    for (const std::string& shown : {bytes, bytes.substr(0, bytes.find(']', lastFigure) + 1)}) {
        ConsoleJob job(console, "Audio/Data Nero DAO image");
        job.step("Converting to a Nero image", 4, 4);
        console.started({tools + "trackweld", {(dir / "data.cdi").string(), "1", (dir / "out.nrg").string()}},
                        ConsoleWindow::Shown);
        for (std::size_t at = 0; at < shown.size(); at += 7) console.output(std::string_view(shown).substr(at, 7));
        const QString text = console.window()->findChild<QPlainTextEdit*>()->toPlainText();
        if (!screenshots.isEmpty() && shown.size() < bytes.size()) {
            // The console during the Nero step at its last figure, then after Cancel.
            for (const char* picture : {"/tool-console-nero.png", "/tool-console-stopping.png"}) {
                QTest::qWait(400);  // let the window manager frame and paint it
                const QRect frame = console.window()->frameGeometry();
                EXPECT_TRUE(console.window()->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                                .save(screenshots + picture));
                console.cancelClicked();
            }
        }
        console.finished();
        const QString drawn = Trimmed(text.mid(text.indexOf('\n') + 1));
        EXPECT_EQ(drawn.toStdString(), TerminalShows(shown).toStdString());
        EXPECT_FALSE(drawn.contains('\b') || drawn.contains('\r'));
    }
    // At the last figure the line reads it, not the first one.
    const std::size_t figureEnd = bytes.find(']', lastFigure) + 1;
    const QString atLast = TerminalShows(bytes.substr(0, figureEnd));
    EXPECT_EQ(atLast.split('\n').back().toStdString(), bytes.substr(lastFigure, figureEnd - lastFigure));
}

}  // namespace
}  // namespace wk::test
