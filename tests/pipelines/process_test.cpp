// The Process command: its input tests in their order, and the job table: each row's
// question, and the job that Yes runs.
#include "pipelines/process.h"
#include "tests/pipelines/job_fixture.h"

namespace wk::test {
namespace {

using Process_ = JobFixture;

TEST_F(Process_, InputsAreTestedFolderFirst) {
    const struct {
        const char* name;
        Mode mode;
        std::string folder;
        std::string label;
        std::string image;
        const char* message;
        MessageKind kind;
    } cases[] = {
        {"empty folder text, empty label", Mode::DiscJuggler, "", "", "", "Sorry, the folder you selected does not exist.",
         MessageKind::Error},
        {"missing folder", Mode::CDRecord, "/no/such/folder", "X", "", "Sorry, the folder you selected does not exist.",
         MessageKind::Error},
        {"empty label", Mode::NeroDAO, "<folder>", "", "", "Please enter in a CD label.", MessageKind::Warning},
        {"missing image", Mode::CDImageBurner, "", "", "/no/such.iso", "Sorry, the file you selected does not exist.",
         MessageKind::Error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui = {};
        options.mode = c.mode;
        options.selfbootFolder = c.folder == "<folder>" ? folder : c.folder;
        options.cdLabel = c.label;
        options.imageFile = c.image;
        EXPECT_EQ(Process(*ctx, options), JobResult::Failed);
        ASSERT_EQ(ui.asked.size(), 1u);
        EXPECT_EQ(ui.asked[0].text, c.message);
        EXPECT_EQ(ui.asked[0].kind, c.kind);
    }
}

// The question names the job, and Yes runs that job, told by its closing message and the
// ISO it builds (data.iso for the images and the multisession session, data02.iso after
// the audio session, data01.iso for Data/Data, none for an image burn); No ends
// silently before any tool. The folder modes pass with a label of blanks and with a
// folder text that names a file; an image's kind is its last three characters in any case.
TEST_F(Process_, YesRunsTheJobTheQuestionNames) {
    root.write("images/game.Iso", "");
    root.write("images/gameiso", "");
    root.write("images/disc.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
    root.write("images/disc.bin", std::string(2352 * 300, '\0'));
    root.write("images/disc.CDI", "");
    root.write("images/game.nrg", "");
    const std::string images = (root / "images").string() + "/";
    runner.scripts["cdrecord"] = [](const Command& c) {
        if (c.args.front() == "-scanbus") return Reply{0, {}, "\t1,0,0\t100) 'WK' 'Drive' '1.0' Removable CD-ROM\n"};
        if (c.args.back() == "-msinfo") return Reply{0, {}, "0,11702\n"};
        return Reply{};
    };
    // An ISO with no more than its volume descriptor set, for the Data/Data header image.
    std::string iso(18 * 2048, '\0');
    for (const auto [sector, type] : {std::pair{16, 1}, std::pair{17, 255}}) {
        iso[sector * 2048] = char(type);
        iso.replace(sector * 2048 + 1, 6, "CD001\1");
    }
    runner.scripts["mkisofs"] = [iso](const Command& c) { return Made(ArgAfter(c, "-o"), iso); };
    const struct {
        Mode mode;
        DiscFormat format;
        std::string image;
        const char* question;  // nullptr: no row, nothing asked
        const char* done;      // the closing message begins so
        const char* mark;      // the ISO built, or "" for none
        JobResult result = JobResult::Succeeded;
    } cases[] = {
        {Mode::DiscJuggler, DiscFormat::AudioData, "", "Are you sure you want to create an Audio/Data DiscJuggler image?",
         "The Audio/Data DiscJuggler image was successfully created.", "data.iso"},
        {Mode::DiscJuggler, DiscFormat::DataData, "", "Are you sure you want to create a Data/Data DiscJuggler image?",
         "The Data/Data DiscJuggler image was successfully created.", "data.iso"},
        {Mode::NeroDAO, DiscFormat::AudioData, "", "Are you sure you want to create an Audio/Data Nero DAO image?",
         "The Audio/Data Nero (DAO) image was successfully created.", "data.iso"},
        {Mode::NeroDAO, DiscFormat::DataData, "", "Are you sure you want to create a Data/Data Nero DAO image?",
         "The Data/Data Nero (DAO) image was successfully created.", "data.iso"},
        {Mode::NeroTAO, DiscFormat::AudioData, "", "Are you sure you want to create an Audio/Data Nero TAO image?",
         "The Audio/Data Nero (TAO) image was successfully created.", "data.iso"},
        {Mode::NeroTAO, DiscFormat::DataData, "", "Are you sure you want to create a Data/Data Nero TAO image?",
         "The Data/Data Nero (TAO) image was successfully created.", "data.iso"},
        {Mode::DiscJuggler, DiscFormat::Multisession, "", nullptr, nullptr, nullptr},
        {Mode::CDRecord, DiscFormat::AudioData, "", "Are you sure you want to burn an Audio/Data CD?",
         "The CD was successfully written.", "data02.iso"},
        {Mode::CDRecord, DiscFormat::DataData, "", "Are you sure you want to burn a Data/Data CD?",
         "The CD was successfully written.", "data01.iso"},
        {Mode::CDRecord, DiscFormat::Multisession, "", "Are you sure you want to burn a multisession CD?",
         "The multisession CD was successfully written.", "data.iso"},
        // Only the DiscJuggler burn reads the image as one.
        {Mode::CDImageBurner, DiscFormat::AudioData, images + "disc.CDI", "Are you sure you want to burn this CDI image?",
         "Sorry, this is not a DiscJuggler image that can be read", "", JobResult::Failed},
        {Mode::CDImageBurner, DiscFormat::AudioData, images + "disc.cue", "Are you sure you want to burn this CUE sheet?",
         "The CUE sheet was successfully written.", ""},
        {Mode::CDImageBurner, DiscFormat::AudioData, images + "game.Iso", "Are you sure you want to burn this ISO image?",
         "The ISO image was successfully written.", ""},
        {Mode::CDImageBurner, DiscFormat::AudioData, images + "gameiso", "Are you sure you want to burn this ISO image?",
         "The ISO image was successfully written.", ""},
        // Only a file of Nero's own layout is burned as one.
        {Mode::CDImageBurner, DiscFormat::AudioData, images + "game.nrg", "Are you sure you want to burn this Nero image?",
         "Sorry, this Nero image cannot be read", "", JobResult::Failed},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Caption(c.mode)) + " " + Caption(c.format) + " " + c.image);
        ++row;
        options.mode = c.mode;
        options.discFormat = c.format;
        options.imageFile = c.image;
        options.selfbootFolder = folder + "/1ST_READ.BIN";
        options.cdLabel = "   ";
        options.verifyAfterBurn = false;  // the scripted recorder holds no disc to read back
        ui = {};
        runner.commands.clear();
        ui.answers = {false};
        EXPECT_EQ(Process(*ctx, options), JobResult::Ended);
        EXPECT_TRUE(runner.commands.empty());
        if (!c.question) {
            EXPECT_TRUE(ui.asked.empty());
            continue;
        }
        ASSERT_EQ(ui.asked.size(), 1u);
        EXPECT_EQ(ui.asked[0].text, c.question);
        EXPECT_EQ(ui.asked[0].kind, MessageKind::Question);

        // Yes, the folder itself as the selfboot folder, the drive, and Yes to the rest.
        ui = {};
        options.selfbootFolder = folder;
        ui.answers = {true, false, false};
        // The stand-in images would not boot: Yes to burning them all the same.
        if (c.mode == Mode::CDImageBurner) ui.defaultNoAnswers = {true};
        ui.choices = {c.mode == Mode::CDRecord || c.mode == Mode::CDImageBurner ? "0" : out("x" + std::to_string(row))};
        EXPECT_EQ(Process(*ctx, options), c.result) << ::testing::PrintToString(ui.texts());
        ASSERT_FALSE(ui.texts().empty());
        EXPECT_EQ(ui.texts().front(), c.question);
        EXPECT_EQ(ui.texts().back().rfind(c.done, 0), 0u) << ui.texts().back();
        bool marked = std::string(c.mark).empty();
        for (const Command& command : runner.commands) {
            const std::string program = std::filesystem::path(command.program).filename().string();
            if (program == "mkisofs") {
                EXPECT_FALSE(std::string(c.mark).empty()) << "an image burn builds no ISO";
                marked = marked || ArgAfter(command, "-o") == work(c.mark);
            }
        }
        EXPECT_TRUE(marked) << c.mark;
    }
}

// What a tool would refuse, and an image no row burns, are refused before any step:
// nothing is asked, nothing runs and the folder is as it was. The limits next to them
// pass on to the row's question.
TEST_F(Process_, RefusesWhatAToolWouldRefuseBeforeAnyStep) {
    root.write("images/disc.bin", "");
    const std::string images = (root / "images").string() + "/";
    const std::string label40(40, 'L');
    const struct {
        const char* name;
        Mode mode;
        std::string label;
        std::string speed;
        std::string image;
        const char* says;  // a part of the one message, or nullptr: the question is asked
    } cases[] = {
        {"a 40-character label", Mode::DiscJuggler, label40, "8", "", "has 40 characters"},
        {"a 40-character label for a burn", Mode::CDRecord, label40, "8", "", "at most 32"},
        {"a 32-character label", Mode::NeroDAO, std::string(32, 'L'), "8", "", nullptr},
        {"20x for a burn", Mode::CDRecord, "GAME", "20x", "", "\"20x\" is not a whole number"},
        {"speed 0", Mode::CDRecord, "GAME", "0", "", "\"0\" is not a whole number"},
        // wodim reads "010" in octal, as 8x, and refuses "08" once the disc check is passed.
        {"a speed that begins with 0", Mode::CDRecord, "GAME", "010", "", "\"010\" begins with 0"},
        {"08", Mode::CDImageBurner, "", "08", images + "disc.CDI", "\"08\" begins with 0"},
        {"a speed past any drive's", Mode::CDRecord, "GAME", "99999999999", "", "\"99999999999\" is faster than"},
        {"100x: the drive's nearest", Mode::CDRecord, "GAME", "100", "", nullptr},
        {"20x for an image burn", Mode::CDImageBurner, "", "20x", images + "disc.CDI", "20x"},
        {"no speed: the drive's choice", Mode::CDRecord, "GAME", "", "", nullptr},
        {"20x where nothing is burned", Mode::DiscJuggler, "GAME", "20x", "", nullptr},
        {"a .bin file", Mode::CDImageBurner, "", "8", images + "disc.bin", "burns DiscJuggler (.cdi),\r\nNero (.nrg),"},
    };
    root.write("images/disc.CDI", "");
    const auto before = root.snapshot("my game");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui = {};
        ui.answers = {false};
        options.mode = c.mode;
        options.discFormat = DiscFormat::AudioData;
        options.cdLabel = c.label;
        options.burnSpeed = c.speed;
        options.imageFile = c.image;
        if (c.says) {
            EXPECT_EQ(Process(*ctx, options), JobResult::Failed);
            ASSERT_EQ(ui.asked.size(), 1u);
            EXPECT_EQ(ui.asked[0].what, "message");
            EXPECT_NE(ui.asked[0].text.find(c.says), std::string::npos) << ui.asked[0].text;
        } else {
            EXPECT_EQ(Process(*ctx, options), JobResult::Ended);
            ASSERT_EQ(ui.asked.size(), 1u);
            EXPECT_EQ(ui.asked[0].kind, MessageKind::Question);
        }
        EXPECT_TRUE(runner.commands.empty());
        EXPECT_EQ(root.snapshot("my game"), before);
    }
}

// Without the confirmation, as the command line runs it, the job starts at once.
TEST_F(Process_, SkippedConfirmationRunsTheJob) {
    options.mode = Mode::DiscJuggler;
    ui.choices = {out("game.cdi")};
    EXPECT_EQ(Process(*ctx, options, Confirmation::Skip), JobResult::Succeeded);
    for (const Asked& a : ui.asked) EXPECT_NE(a.kind, MessageKind::Question) << a.text;
    EXPECT_EQ(runner.programs(), (std::vector<std::string>{"mkisofs", "cdi4dc"}));
}

// Yes runs the row's job: the Nero rows give their layout to the converter.
TEST_F(Process_, YesRunsTheRowsJob) {
    const struct {
        Mode mode;
        const char* digit;
    } cases[] = {{Mode::NeroDAO, "1"}, {Mode::NeroTAO, "2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Caption(c.mode));
        ui = {};
        runner.commands.clear();
        options.mode = c.mode;
        ui.answers = {true};
        ui.choices = {out(std::string("x ") + Caption(c.mode) + ".nrg")};
        EXPECT_EQ(Process(*ctx, options), JobResult::Succeeded);
        ASSERT_EQ(runner.programs(), (std::vector<std::string>{"mkisofs", "cdi4dc", "trackweld"}));
        EXPECT_EQ(runner.commands[2].args.at(1), c.digit);
    }
}

}  // namespace
}  // namespace wk::test
