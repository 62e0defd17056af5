#include "app/tool_console.h"
#include "tests/app/app_fixture.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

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

}  // namespace
}  // namespace wk::test
