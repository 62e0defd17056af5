// The Browse button in both mode families: the fields it writes, the label from the
// folder name, the Multisession box by extension, and Cancel.
#include "app/browse.h"
#include "tests/support/scripted_interaction.h"

#include <gtest/gtest.h>

namespace wk::test {
namespace {

SessionOptions Filled(Mode mode) {
    SessionOptions options;
    options.mode = mode;
    options.selfbootFolder = "/old/folder";
    options.cdLabel = "OLD";
    options.imageFile = "/old/image.cdi";
    return options;
}

struct FolderCase {
    const char* name;
    std::string chosen;
    std::string folder;
    std::string label;
    friend void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }
};

class BrowseFolderModes : public ::testing::TestWithParam<FolderCase> {};

TEST_P(BrowseFolderModes, TakesTheFolderAndItsNameAsLabel) {
    const FolderCase& c = GetParam();
    for (Mode mode : {Mode::DiscJuggler, Mode::NeroDAO, Mode::NeroTAO, Mode::CDRecord}) {
        SessionOptions options = Filled(mode);
        ScriptedInteraction ui;
        ui.choices = {c.chosen};
        const BrowseResult result = BrowseClicked(options, ui);
        EXPECT_EQ(ui.asked.at(0).what, "folder");
        EXPECT_TRUE(result.changed);
        EXPECT_TRUE(result.focusLabel);
        EXPECT_FALSE(result.setMultisessionBox);
        EXPECT_EQ(options.selfbootFolder, c.folder);
        EXPECT_EQ(options.cdLabel, c.label);
        EXPECT_EQ(options.imageFile, "/old/image.cdi");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrowseFolderModes,
    ::testing::Values(FolderCase{"PlainFolder", "/home/u/Sonic Demo", "/home/u/Sonic Demo", "Sonic Demo"},
                      FolderCase{"RootFolder", "/", "/", ""},
                      FolderCase{"FortyCharacterName", "/d/" + std::string(40, 'N'), "/d/" + std::string(40, 'N'),
                                 std::string(40, 'N')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Browse, ImageBurnerShowsMultisessionForIsoAndCue) {
    const struct {
        std::string image;
        bool shown;
    } cases[] = {{"/i/game.iso", true}, {"/i/track.CUE", true}, {"/i/image.cdi", false}, {"/i/x.Iso", true},
                 {"/i/noext", false}};
    for (const auto& c : cases) {
        SessionOptions options = Filled(Mode::CDImageBurner);
        ScriptedInteraction ui;
        ui.choices = {c.image};
        const BrowseResult result = BrowseClicked(options, ui);
        EXPECT_EQ(ui.asked.at(0).what, "open");
        EXPECT_EQ(ui.asked.at(0).text, kImageFilter);
        EXPECT_TRUE(result.changed && result.setMultisessionBox);
        EXPECT_EQ(result.multisessionBoxShown, c.shown) << c.image;
        EXPECT_FALSE(result.focusLabel);
        EXPECT_EQ(options.imageFile, c.image);
        EXPECT_EQ(options.selfbootFolder, "/old/folder");
        EXPECT_EQ(options.cdLabel, "OLD");
    }
}

TEST(Browse, CancelChangesNothingInEitherFamily) {
    for (Mode mode : {Mode::DiscJuggler, Mode::CDImageBurner}) {
        SessionOptions options = Filled(mode);
        ScriptedInteraction ui;
        ui.choices = {""};
        const BrowseResult result = BrowseClicked(options, ui);
        EXPECT_FALSE(result.changed || result.focusLabel || result.setMultisessionBox);
        EXPECT_EQ(options.selfbootFolder, "/old/folder");
        EXPECT_EQ(options.cdLabel, "OLD");
        EXPECT_EQ(options.imageFile, "/old/image.cdi");
    }
}

TEST(Browse, MultisessionBoxRuleLooksAtTheLastThreeCharacters) {
    EXPECT_TRUE(MultisessionBoxShown("a.iso"));
    EXPECT_TRUE(MultisessionBoxShown("cue"));
    EXPECT_TRUE(MultisessionBoxShown("/x/imageISO"));
    EXPECT_FALSE(MultisessionBoxShown("is"));
    EXPECT_FALSE(MultisessionBoxShown("a.iso "));
}

}  // namespace
}  // namespace wk::test
