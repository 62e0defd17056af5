#include "services/paths.h"
#include "services/runner.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <vector>

namespace {

const std::string kHelper = WK_RUNNER_HELPER;

wk::Command helper(std::vector<std::string> args) {
    return {kHelper, std::move(args)};
}

// Records what the runner tells its watcher.
struct RecordingWatcher : wk::ToolWatcher {
    std::vector<std::string> events;
    std::string seen;
    int idles = 0;
    void started(const wk::Command& command, int showWindow) override {
        events.push_back("started " + wk::QuotedForReading(command) + " " + std::to_string(showWindow));
    }
    void output(std::string_view bytes) override { seen.append(bytes); }
    void idle() override { ++idles; }
    void finished() override { events.push_back("finished"); }
};

struct WatcherScope {
    explicit WatcherScope(wk::ToolWatcher* watcher) { wk::SetToolWatcher(watcher); }
    ~WatcherScope() { wk::SetToolWatcher(nullptr); }
};

TEST(Runner, HostileArgumentsArriveUnchanged) {
    const std::vector<std::string> args = {
        "a value with blanks", "\"double\" quotes", "'single' quotes", "$(touch /tmp/wk-pwned)", "`id`",
        "back\\slash\\", "-leading-dash", "--", "semi;colon && pipe | x", "*.iso", "~", "", "new\nline",
        "tab\there", "$HOME", "100%", "ünïcödé"};
    std::vector<std::string> sent = {"args"};
    sent.insert(sent.end(), args.begin(), args.end());
    std::string expected;
    for (const std::string& arg : args) expected += arg + '\0';
    EXPECT_EQ(wk::RunAndCapture(helper(sent), wk::swHide), expected);
    EXPECT_FALSE(wk::FileExists("/tmp/wk-pwned"));
}

TEST(Runner, CapturesAllOutputWithStandardErrorInterleaved) {
    std::string expected;
    for (int i = 0; i < 200; ++i) expected += "out " + std::to_string(i) + "\nerr " + std::to_string(i) + "\n";
    ASSERT_GT(expected.size(), 256u);
    EXPECT_EQ(wk::RunAndCapture(helper({"interleave", "200"}), wk::swHide), expected);

    const std::string big = wk::RunAndCapture(helper({"bytes", "300000"}), wk::swHide);
    ASSERT_EQ(big.size(), 300000u);
    EXPECT_EQ(big.substr(0, 4), "abcd");
    EXPECT_EQ(big.back(), static_cast<char>('a' + 299999 % 26));
}

TEST(Runner, ProgramThatCannotStart) {
    RecordingWatcher watcher;
    WatcherScope scope(&watcher);
    wk::test::TempFolder tmp;
    const std::string notExecutable = tmp.write("plain.txt", "echo hi\n").string();
    for (const std::string& program : {std::string("/nonexistent/tool"), notExecutable, tmp.str(), std::string()}) {
        EXPECT_EQ(wk::RunAndCapture({program, {"x"}}, wk::swShowNormal), "") << program;
        wk::RunAndWait({program, {"x"}}, wk::swShowNormal);
    }
    EXPECT_TRUE(watcher.events.empty()) << "a tool that never started was shown";
}

TEST(Runner, RunAndWaitReturnsWhenTheToolHasEnded) {
    wk::test::TempFolder tmp;
    const std::string marker = tmp.str() + "/done";
    wk::RunAndWait(helper({"sleep-touch", "150", marker}), wk::swHide);
    EXPECT_TRUE(wk::FileExists(marker));
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child was left unreaped";
    EXPECT_EQ(errno, ECHILD);
}

// A child of the tool that keeps the pipe open: the capture reads until the pipe's end,
// the plain run returns when the tool itself has ended.
TEST(Runner, OutputOfTheToolsChildren) {
    wk::test::TempFolder tmp;
    EXPECT_EQ(wk::RunAndCapture(helper({"late", "from the child", "200", tmp.str() + "/a"}), wk::swHide), "from the child");
    EXPECT_TRUE(wk::FileExists(tmp.str() + "/a"));
    wk::RunAndWait(helper({"late", "x", "1500", tmp.str() + "/b"}), wk::swHide);
    EXPECT_FALSE(wk::FileExists(tmp.str() + "/b")) << "RunAndWait waited for the tool's child";
}

TEST(Runner, WatcherSeesTheCommandTheOutputAndIdleTurns) {
    RecordingWatcher watcher;
    WatcherScope scope(&watcher);
    wk::test::TempFolder tmp;
    wk::RunAndWait(helper({"sleep-touch", "300", tmp.str() + "/x"}), wk::swShowNormal);
    EXPECT_GE(watcher.idles, 3) << "the window would not repaint while the tool runs";
    EXPECT_EQ(wk::RunAndCapture(helper({"args", "two words"}), wk::swHide), std::string("two words") + '\0');
    ASSERT_EQ(watcher.events.size(), 4u);
    EXPECT_EQ(watcher.events[0], "started " + kHelper + " sleep-touch 300 " + tmp.str() + "/x 1");
    EXPECT_EQ(watcher.events[1], "finished");
    EXPECT_EQ(watcher.events[2], "started " + kHelper + " args 'two words' 0");
    EXPECT_EQ(watcher.seen, std::string("two words") + '\0');
}

TEST(Runner, QuotedForReading) {
    const struct {
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {{}, "/t/cdrecord"},
        {{"-v", "dev=0,0,0", "speed=8"}, "/t/cdrecord -v dev=0,0,0 speed=8"},
        {{"My Game", ""}, "/t/cdrecord 'My Game' ''"},
        {{"it's", "$(x)"}, "/t/cdrecord 'it'\\''s' '$(x)'"},
    };
    for (const auto& c : cases) EXPECT_EQ(wk::QuotedForReading({"/t/cdrecord", c.args}), c.text);
}

}  // namespace
