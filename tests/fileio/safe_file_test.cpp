#include "fileio/safe_file.h"
#include "tests/support/folder_snapshot.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using wk::test::TempFolder;

using wk::test::Names;

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(SafeFile, WritesAndReplacesKeepingTheRights) {
    TempFolder tmp;
    const std::string target = tmp.str() + "/out.bin";
    EXPECT_EQ(fileio::WriteWholeFile(target, {Bytes("one "), Bytes("two")}), 0);
    EXPECT_EQ(tmp.read("out.bin"), "one two");
    ::chmod(target.c_str(), 0640);
    EXPECT_EQ(fileio::WriteWholeFile(target, {Bytes("new")}), 0);
    EXPECT_EQ(tmp.read("out.bin"), "new");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(tmp.path()), std::vector<std::string>{"out.bin"});
}

TEST(SafeFile, WriteAtFillsPlacesInAnyOrder) {
    TempFolder tmp;
    fileio::SafeFile file(tmp.str() + "/out.bin");
    ASSERT_EQ(file.error(), 0);
    EXPECT_EQ(file.writeAt(4, "5678", 4), 0);
    EXPECT_EQ(file.writeAt(0, "1234", 4), 0);
    EXPECT_EQ(file.write(Bytes("9")), 0) << "an append goes after the furthest byte";
    EXPECT_EQ(file.commit(), 0);
    EXPECT_EQ(tmp.read("out.bin"), "123456789");
}

// Whatever goes wrong, the target keeps what it held and no temporary file stays.
TEST(SafeFile, FailureLeavesTheTargetAsItWas) {
    TempFolder tmp;
    tmp.write("kept.bin", "old");
    {
        fileio::SafeFile abandoned(tmp.str() + "/kept.bin");
        abandoned.write(Bytes("half"));
    }
    EXPECT_EQ(tmp.read("kept.bin"), "old");
    EXPECT_EQ(Names(tmp.path()), std::vector<std::string>{"kept.bin"});

    EXPECT_EQ(fileio::WriteWholeFile(tmp.str() + "/no/such/folder/x", {Bytes("x")}), ENOENT);
    std::filesystem::create_directory(tmp.path() / "folder");
    EXPECT_EQ(fileio::WriteWholeFile(tmp.str() + "/folder", {Bytes("x")}), EISDIR);
    EXPECT_EQ(Names(tmp.path()), (std::vector<std::string>{"folder", "kept.bin"}));

    // A write past the file size limit fails like a full disk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4, 4};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const int error = fileio::WriteWholeFile(tmp.str() + "/kept.bin", {Bytes("longer than four")});
        ::_exit(error == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not report EFBIG";
    EXPECT_EQ(tmp.read("kept.bin"), "old");
    EXPECT_EQ(Names(tmp.path()), (std::vector<std::string>{"folder", "kept.bin"}));
}

// A program ended by SIGTERM, SIGINT, SIGHUP or SIGPIPE (its console reader gone) while
// writing leaves no temporary file, and still ends by that signal.
TEST(SafeFile, SignalRemovesTheTemporaryFile) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(signal);
        TempFolder tmp;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            fileio::SafeFile first(tmp.str() + "/a.bin");
            fileio::SafeFile second(tmp.str() + "/b.bin");
            first.write(Bytes("partial"));
            second.write(Bytes("partial"));
            ::raise(signal);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        EXPECT_TRUE(Names(tmp.path()).empty());
    }
}

// The temporary file is created exclusively: a link in the folder is never followed,
// whatever it is named, and a link at the target is replaced, not written through.
TEST(SafeFile, NeverWritesThroughALink) {
    TempFolder tmp;
    tmp.write("victim", "keep me");
    std::filesystem::create_symlink(tmp.path() / "victim", tmp.path() / "out.bin");
    EXPECT_EQ(fileio::WriteWholeFile(tmp.str() + "/out.bin", {Bytes("new")}), 0);
    EXPECT_EQ(tmp.read("victim"), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(tmp.path() / "out.bin"));
    EXPECT_EQ(tmp.read("out.bin"), "new");
}

}  // namespace
