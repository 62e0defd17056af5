#include "services/error.h"
#include "services/paths.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

namespace fs = std::filesystem;
using wk::test::TempFolder;

namespace {

TEST(Paths, AppFolderIsTheProgramsFolderWithOneSlash) {
    wk::SetAppFolderOverride("");
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(wk::AppFolder(), exe.parent_path().string() + "/");
    EXPECT_EQ(wk::AppExePath(), exe.parent_path().string() + "/wk_services_test");
}

TEST(Paths, AppFolderOverrideEndsInExactlyOneSlash) {
    const struct {
        const char* given;
        const char* expected;
    } cases[] = {{"/", "/"}, {"//", "/"}, {"/opt/wk", "/opt/wk/"}, {"/opt/wk//", "/opt/wk/"}};
    for (const auto& c : cases) {
        wk::SetAppFolderOverride(c.given);
        EXPECT_EQ(wk::AppFolder(), c.expected) << c.given;
    }
    wk::SetAppFolderOverride("/opt/wk");
    EXPECT_EQ(wk::AppExePath(), "/opt/wk/wk_services_test");
    wk::SetAppFolderOverride("");
}

TEST(Paths, FileNameAndExtension) {
    const struct {
        const char* path;
        const char* name;
        const char* extension;
    } cases[] = {
        {"/a/b.iso", "b.iso", "iso"},
        {"b.iso", "b.iso", "iso"},
        {"/a/", "", ""},
        {"", "", ""},
        {"/My.Music/track", "track", ""},
        {"/a/song.MP3", "song.MP3", "MP3"},
        {"a.tar.gz", "a.tar.gz", "gz"},
        {"/a/name.", "name.", ""},
        {"/a/.hidden", ".hidden", "hidden"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wk::FileNameOf(c.path), c.name) << c.path;
        EXPECT_EQ(wk::ExtensionOf(c.path), c.extension) << c.path;
    }
}

TEST(Paths, FileExistsForFilesAndFolders) {
    TempFolder tmp;
    const fs::path file = tmp.write("file.bin", "x");
    fs::create_symlink(tmp.path() / "gone", tmp.path() / "dangling");
    EXPECT_FALSE(wk::FileExists(""));
    EXPECT_TRUE(wk::FileExists(tmp.str()));
    EXPECT_TRUE(wk::FileExists(tmp.str() + "/"));
    EXPECT_TRUE(wk::FileExists(file.string()));
    EXPECT_FALSE(wk::FileExists(tmp.str() + "/missing"));
    EXPECT_FALSE(wk::FileExists((tmp.path() / "dangling").string()));
}

TEST(Paths, MultiplyRaisesOverflow) {
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(wk::Multiply(2048, 1000), 2048000);
    EXPECT_EQ(wk::Multiply(-46341, 46340), -2147441940);
    EXPECT_EQ(wk::Multiply(min, 1), min);
    for (auto [a, b] : {std::pair{46341, 46341}, {max, 2}, {min, -1}, {-2, 1073741825}}) {
        try {
            wk::Multiply(a, b);
            ADD_FAILURE() << a << " * " << b << " did not overflow";
        } catch (const wk::RuntimeError& e) {
            EXPECT_TRUE(e.is(wk::errOverflow));
            EXPECT_EQ(e.description(), "Overflow");
        }
    }
}

TEST(FolderSize, CountsHiddenAndNestedFilesOnly) {
    TempFolder tmp;
    EXPECT_EQ(wk::FolderSize(tmp.str()), 0);
    tmp.write("a.bin", std::string(100, 'a'));
    tmp.write(".hidden", std::string(20, 'h'));
    tmp.write("sub/deeper/b.bin", std::string(3000, 'b'));
    tmp.write("sub/.secret/c", std::string(7, 'c'));
    fs::create_directories(tmp.path() / "empty/also-empty");
    EXPECT_EQ(wk::FolderSize(tmp.str()), 3127);
    EXPECT_EQ(wk::FolderSize(tmp.str() + "/"), 3127);
    EXPECT_EQ(wk::FolderSize(tmp.str() + "/sub"), 3007);
}

TEST(FolderSize, LinksAreNotFollowedIntoFolders) {
    TempFolder tmp;
    tmp.write("dir/a.bin", std::string(10, 'a'));
    fs::create_directory_symlink(tmp.path(), tmp.path() / "dir/loop");
    fs::create_directory_symlink(tmp.path() / "dir", tmp.path() / "again");
    fs::create_symlink(tmp.path() / "dir/a.bin", tmp.path() / "link-to-file");
    fs::create_symlink(tmp.path() / "nowhere", tmp.path() / "dangling");
    // The file link counts its file; the folder links and the loop add nothing.
    EXPECT_EQ(wk::FolderSize(tmp.str()), 20);
}

TEST(FolderSize, MissingFolderIsZero) {
    EXPECT_EQ(wk::FolderSize("/nonexistent/wyvernkiln"), 0);
}

TEST(FolderSize, TwoGibibytesOverflow) {
    TempFolder tmp;
    // Sparse files: the lengths count, not the blocks on disk.
    for (auto [name, length] : {std::pair{"a", 1073741824}, {"b", 1073741823}}) {
        std::ofstream(tmp.path() / name).close();
        fs::resize_file(tmp.path() / name, length);
    }
    EXPECT_EQ(wk::FolderSize(tmp.str()), 2147483647);
    std::ofstream(tmp.path() / "c") << "x";
    try {
        wk::FolderSize(tmp.str());
        ADD_FAILURE() << "2 GiB did not overflow";
    } catch (const wk::RuntimeError& e) {
        EXPECT_TRUE(e.is(wk::errOverflow));
    }
}

TEST(Errors, ReportAndTable) {
    EXPECT_EQ(wk::errorReport("Form_Load", "frmMain", wk::programError(13)),
              "Form_Load - frmMain\r\n\r\n13 - Type mismatch");
    EXPECT_EQ(wk::programError(380).description(), "Invalid property value");
    const wk::RuntimeError missing = wk::systemError(ENOENT);
    EXPECT_EQ(missing.number(), ENOENT);
    EXPECT_EQ(missing.description(), "No such file or directory");
    // 13 is both the program's "Type mismatch" and the system's EACCES: the report shows
    // the number as it is, the kind tells them apart.
    const wk::RuntimeError mismatch = wk::programError(wk::errTypeMismatch), denied = wk::systemError(EACCES);
    EXPECT_EQ(mismatch.number(), denied.number());
    EXPECT_EQ(mismatch.kind(), wk::ErrorKind::Program);
    EXPECT_EQ(denied.kind(), wk::ErrorKind::System);
    EXPECT_TRUE(mismatch.is(wk::errTypeMismatch));
    EXPECT_FALSE(denied.is(wk::errTypeMismatch));
    EXPECT_EQ(wk::errorReport("Form_Load", "frmMain", denied), "Form_Load - frmMain\r\n\r\n13 - Permission denied");
}

}  // namespace
