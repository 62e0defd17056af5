// The one listing of a folder's files that every file list shows.
#include "services/error.h"
#include "services/folder_listing.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Names = std::vector<std::string>;

TEST(FolderListing, PlainVisibleFilesMatchingThePatternInOneOrder) {
    wk::test::TempFolder tmp;
    for (const char* name : {"b.mr", "A.MR", "notes.txt", ".hidden.mr", "c.mr.bak", "\xC3\x89" "2.mr", "\xC3\xA9" "1.mr"})
        tmp.write(name, "x");
    std::filesystem::create_directory(tmp / "sub.mr");
    std::filesystem::create_symlink(tmp / "b.mr", tmp / "link.mr");
    std::filesystem::create_symlink(tmp / "nowhere", tmp / "dangling.mr");
    // Letters compare without case in ASCII only: É (C3 89) comes before é (C3 A9).
    const struct {
        const char* pattern;
        Names names;
    } cases[] = {
        {"", {"A.MR", "b.mr", "c.mr.bak", "link.mr", "notes.txt", "\xC3\x89" "2.mr", "\xC3\xA9" "1.mr"}},
        {"*.mr", {"A.MR", "b.mr", "link.mr", "\xC3\x89" "2.mr", "\xC3\xA9" "1.mr"}},
        {"*.MR", {"A.MR", "b.mr", "link.mr", "\xC3\x89" "2.mr", "\xC3\xA9" "1.mr"}},
        {"*.txt", {"notes.txt"}},
        {"*.txt;*.BAK", {"c.mr.bak", "notes.txt"}},
        {"*.iso", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(wk::ListFolderFiles(tmp.str(), c.pattern), c.names) << c.pattern;
}

TEST(FolderListing, NamesOfOneSpellingInTwoCasesKeepAFixedOrder) {
    wk::test::TempFolder tmp;
    for (const char* name : {"game.bin", "GAME.BIN", "Game.Bin"}) tmp.write(name, "x");
    EXPECT_EQ(wk::ListFolderFiles(tmp.str()), (Names{"GAME.BIN", "Game.Bin", "game.bin"}));
}

TEST(FolderListing, MissingFolderIsAnError) {
    try {
        wk::ListFolderFiles("/nonexistent/wyvernkiln");
        ADD_FAILURE() << "listed a missing folder";
    } catch (const wk::RuntimeError& e) {
        EXPECT_EQ(e.kind(), wk::ErrorKind::System);
        EXPECT_EQ(e.number(), ENOENT);
    }
}

}  // namespace
