// BrowseForFolder, ShowOpen and ShowSave over scripted answers: what the choosers are
// asked and what comes back.
#include "services/dialogs.h"
#include "tests/support/scripted_interaction.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace wk::test {
namespace {

const std::string kAllFiles = "All files (*.*)|*.*|";

struct SaveCase {
    const char* name;
    std::string label;
    int kind;
    std::string chosen;
    std::string defaultName;
    std::string defaultExtension;
    std::string result;
    friend void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }
};

class ShowSaveCases : public ::testing::TestWithParam<SaveCase> {};

TEST_P(ShowSaveCases, OffersTheDefaultNameAndReturnsThePath) {
    const SaveCase& c = GetParam();
    ScriptedInteraction ui;
    ui.choices = {c.chosen};
    EXPECT_EQ(ShowSave(ui, kAllFiles, c.kind, kOverwritePrompt, c.label), c.result);
    ASSERT_EQ(ui.saves.size(), 1u);
    EXPECT_EQ(ui.saves[0].defaultName, c.defaultName);
    EXPECT_EQ(ui.saves[0].defaultExtension, c.defaultExtension);
    EXPECT_EQ(ui.saves[0].filter, kAllFiles);
    EXPECT_TRUE(ui.saves[0].overwritePrompt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShowSaveCases,
    ::testing::Values(
        SaveCase{"DotsRemovedFromTheLabel", "MY.GAME", 3, "/out/MYGAME DAO.nrg", "MYGAME DAO.nrg", "nrg",
                 "/out/MYGAME DAO.nrg"},
        SaveCase{"EmptyLabelDiscJuggler", "", 1, "/out/.cdi", ".cdi", "cdi", "/out/.cdi"},
        SaveCase{"EmptyLabelNeroTao", "", 2, "/out/ TAO.nrg", " TAO.nrg", "nrg", "/out/ TAO.nrg"},
        SaveCase{"TypedNameWithoutExtension", "GAME", 1, "/home/u/game", "GAME.cdi", "cdi", "/home/u/game.cdi"},
        SaveCase{"TypedNameWithItsOwnExtension", "GAME", 2, "/home/u/game.bin", "GAME TAO.nrg", "nrg",
                 "/home/u/game.bin"},
        SaveCase{"ShortPathComesBackExactly", std::string(200, 'L'), 3, "/a.nrg", std::string(200, 'L') + " DAO.nrg",
                 "nrg", "/a.nrg"},
        SaveCase{"LabelLongerThanTheOldBuffer", std::string(300, 'L'), 1, "/x/y.cdi", std::string(300, 'L') + ".cdi",
                 "cdi", "/x/y.cdi"},
        SaveCase{"CancelReturnsNothing", "GAME", 1, "", "GAME.cdi", "cdi", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShowSave, OverwritePromptFollowsTheFlag) {
    ScriptedInteraction ui;
    ui.choices = {"/x.cdi"};
    ShowSave(ui, kAllFiles, 1, 0, "GAME");
    EXPECT_FALSE(ui.saves[0].overwritePrompt);
}

TEST(ShowOpen, PassesTheFilterAndTheMustExistFlag) {
    ScriptedInteraction ui;
    ui.choices = {"/images/game.iso", "", "/images/new.iso"};
    EXPECT_EQ(ShowOpen(ui, "ISO image (*.iso)|*.iso|", kFileMustExist), "/images/game.iso");
    EXPECT_EQ(ShowOpen(ui, "ISO image (*.iso)|*.iso|", kFileMustExist), "");
    EXPECT_EQ(ShowOpen(ui, "ISO image (*.iso)|*.iso|", kOverwritePrompt), "/images/new.iso");
    ASSERT_EQ(ui.asked.size(), 3u);
    EXPECT_EQ(ui.asked[0].what, "open");
    EXPECT_EQ(ui.asked[0].text, "ISO image (*.iso)|*.iso|");
    // 0x1000 asks for an existing file; other bits do not.
    EXPECT_EQ(ui.openMustExist, (std::vector<bool>{true, true, false}));
}

// A name that ends in a dot gets the default extension before the question about an
// existing file, so the question is about the file that will be written.
TEST(ShowSave, AsksAboutTheFileItWillWrite) {
    TempFolder dir;
    dir.write("image.cdi", "old image");
    const struct {
        const char* typed;
        bool asked;
    } cases[] = {{"image.", true}, {"image", true}, {"image.cdi", true}, {"other.", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ScriptedInteraction ui;
        ui.choices = {(dir / c.typed).string()};
        ui.answers = {true};
        const std::string written = ShowSave(ui, kAllFiles, 1, kOverwritePrompt, "GAME");
        EXPECT_EQ(written, (dir / (c.asked ? "image.cdi" : "other.cdi")).string());
        EXPECT_EQ(ui.texts(), c.asked ? std::vector<std::string>{"image.cdi already exists.\nDo you want to replace it?"}
                                      : std::vector<std::string>{});
    }
    // No goes back to the dialog; the next name is taken.
    ScriptedInteraction ui;
    ui.choices = {(dir / "image.").string(), (dir / "fresh").string()};
    ui.answers = {false};
    EXPECT_EQ(ShowSave(ui, kAllFiles, 1, kOverwritePrompt, "GAME"), (dir / "fresh.cdi").string());
    EXPECT_EQ(dir.read("image.cdi"), "old image");
}

TEST(SettledSaveName, DefaultExtensionOnlyWhereTheNameHasNone) {
    const struct {
        const char* chosen;
        const char* settled;
    } cases[] = {{"/o/image", "/o/image.cdi"},   {"/o/image.", "/o/image.cdi"}, {"/o/image..", "/o/image.cdi"},
                 {"/o/image.iso", "/o/image.iso"}, {"/o/my.dir/game", "/o/my.dir/game.cdi"},
                 {"/o/.", "/o/."},               {"/o/", "/o/"},               {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(SettledSaveName(c.chosen, "cdi"), c.settled) << c.chosen;
    EXPECT_EQ(SettledSaveName("/o/image.", ""), "/o/image.");
}

TEST(BrowseForFolder, AsksWithTheInstructionAndTrimsTrailingSlashes) {
    const struct {
        std::string chosen, result;
    } cases[] = {{"/home/u/game", "/home/u/game"}, {"/home/u/game/", "/home/u/game"}, {"/", "/"}, {"", ""}};
    for (const auto& c : cases) {
        ScriptedInteraction ui;
        ui.choices = {c.chosen};
        EXPECT_EQ(BrowseForFolder(ui), c.result) << c.chosen;
        EXPECT_EQ(ui.asked.at(0).text, "Browse for a folder.");
    }
}

}  // namespace
}  // namespace wk::test
