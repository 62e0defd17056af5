// What the safe write and the input open do with names that hold something other than a
// regular file, with two writers of one name, and with what a killed writer left.
#include "fileio/regular_file.h"
#include "fileio/safe_file.h"
#include "tests/support/folder_snapshot.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using fileio::FileKind;
using fileio::Replace;
using wk::test::TempFolder;

using wk::test::Names;

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

int Write(const std::string& target, const std::string& text, Replace replace) {
    fileio::SafeFile file(target, replace);
    file.write(Bytes(text));
    return file.commit();
}

// What stands at the output's name, and what each way of writing does with it: a link
// is replaced and never followed (a dangling one too), a folder, a named pipe or a
// device is never replaced, and Replace::Never replaces nothing at all.
TEST(SafeFileTarget, WhatStandsAtTheName) {
    const struct {
        const char* name;
        void (*make)(const TempFolder&);
        int replaceExisting;
        int replaceNever;
    } cases[] = {
        {"nothing", [](const TempFolder&) {}, 0, 0},
        {"regular file", [](const TempFolder& t) { t.write("out", "old"); }, 0, EEXIST},
        {"link to a file", [](const TempFolder& t) { fs::create_symlink(t / "victim", t / "out"); }, 0, EEXIST},
        {"dangling link", [](const TempFolder& t) { fs::create_symlink(t / "nowhere", t / "out"); }, 0, EEXIST},
        {"link to a pipe", [](const TempFolder& t) {
             ::mkfifo((t / "pipe").c_str(), 0600);
             fs::create_symlink(t / "pipe", t / "out");
         }, 0, EEXIST},
        {"folder", [](const TempFolder& t) { fs::create_directory(t / "out"); }, EISDIR, EISDIR},
        {"named pipe", [](const TempFolder& t) { ::mkfifo((t / "out").c_str(), 0600); }, fileio::kNotRegular,
         fileio::kNotRegular},
    };
    for (const auto& c : cases) {
        for (const Replace replace : {Replace::Existing, Replace::Never}) {
            SCOPED_TRACE(std::string(c.name) + (replace == Replace::Never ? ", never replace" : ", replace"));
            TempFolder tmp;
            tmp.write("victim", "keep me");
            c.make(tmp);
            const auto before = fileio::KindAt((tmp / "out").string(), false);
            const int expected = replace == Replace::Never ? c.replaceNever : c.replaceExisting;
            EXPECT_EQ(Write((tmp / "out").string(), "new", replace), expected);
            EXPECT_EQ(tmp.read("victim"), "keep me");
            if (expected == 0) {
                EXPECT_EQ(fileio::KindAt((tmp / "out").string(), false), FileKind::Regular);
                EXPECT_EQ(tmp.read("out"), "new");
            } else {
                EXPECT_EQ(fileio::KindAt((tmp / "out").string(), false), before) << "the name was changed";
            }
            for (const std::string& name : Names(tmp.path())) EXPECT_EQ(name.find("wkpart"), std::string::npos) << name;
        }
    }
    // A device node, even where the writer may write to it.
    EXPECT_EQ(Write("/dev/full", "x", Replace::Existing), fileio::kNotRegular);
    EXPECT_EQ(fileio::KindAt("/dev/full", false), FileKind::Device);
    EXPECT_EQ(fileio::ErrorText("/dev/full", fileio::kNotRegular, false), "/dev/full is a device, not a file");
}

// Two writers of one new name: the second to finish finds the name taken and fails,
// and the first one's file stays.
TEST(SafeFileTarget, TwoWritersOfOneNewNameCannotBothSucceed) {
    TempFolder tmp;
    const std::string target = (tmp / "out.nrg").string();
    fileio::SafeFile first(target, Replace::Never), second(target, Replace::Never);
    ASSERT_EQ(first.error(), 0);
    ASSERT_EQ(second.error(), 0);
    first.write(Bytes("first"));
    second.write(Bytes("second"));
    EXPECT_EQ(second.commit(), 0);
    EXPECT_EQ(first.commit(), EEXIST);
    EXPECT_EQ(tmp.read("out.nrg"), "second");
    EXPECT_EQ(Names(tmp.path()), std::vector<std::string>{"out.nrg"});
}

// A writer killed with SIGKILL cannot remove its temporary file; the next writer of the
// same name does, once nobody holds it. A living writer's file is left alone.
TEST(SafeFileTarget, NextWriterRemovesWhatAKilledOneLeft) {
    TempFolder tmp;
    const std::string target = (tmp / "out.nrg").string();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        fileio::SafeFile file(target);
        file.write(Bytes("half an image"));
        ::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(Names(tmp.path()).size(), 1u);
    {
        fileio::SafeFile meanwhile((tmp / "out.nrg").string());
        EXPECT_EQ(Names(tmp.path()).size(), 2u) << "a living writer's file was removed";
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(Names(tmp.path()).size(), 1u);  // the killed writer's file
    EXPECT_EQ(Write(target, "whole", Replace::Never), 0);
    EXPECT_EQ(Names(tmp.path()), std::vector<std::string>{"out.nrg"});
}

// Inputs: only a regular file is opened, and nothing blocks; the sentence says what the
// name holds.
TEST(OpenInput, OnlyRegularFilesAndNeverABlock) {
    TempFolder tmp;
    tmp.write("game.cdi", "12345");
    ::mkfifo((tmp / "pipe.cdi").c_str(), 0600);
    fs::create_directory(tmp / "folder.cdi");
    fs::create_symlink(tmp / "loop.cdi", tmp / "loop.cdi");
    fs::create_symlink(tmp / "pipe.cdi", tmp / "link.cdi");
    const struct {
        const char* name;
        std::string path;
        int error;
        FileKind kind;
        std::string text;  // ErrorText's
    } cases[] = {
        {"regular", (tmp / "game.cdi").string(), 0, FileKind::Regular, ""},
        {"named pipe", (tmp / "pipe.cdi").string(), fileio::kNotRegular, FileKind::NamedPipe, "pipe.cdi is a named pipe, not a file"},
        {"link to a pipe", (tmp / "link.cdi").string(), fileio::kNotRegular, FileKind::NamedPipe, "link.cdi is a named pipe, not a file"},
        {"folder", (tmp / "folder.cdi").string(), EISDIR, FileKind::Folder, "folder.cdi is a folder, not a file"},
        {"device", "/dev/zero", fileio::kNotRegular, FileKind::Device, "/dev/zero is a device, not a file"},
        {"link loop", (tmp / "loop.cdi").string(), ELOOP, FileKind::Missing, std::strerror(ELOOP)},
        {"missing", (tmp / "none.cdi").string(), ENOENT, FileKind::Missing, std::strerror(ENOENT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fileio::Input input = fileio::OpenInput(c.path);
        EXPECT_EQ(input.error, c.error);
        EXPECT_EQ(input.kind, c.kind);
        if (c.error == 0) {
            EXPECT_GE(input.fd, 0);
            EXPECT_EQ(input.size, 5u);
            char bytes[5];
            EXPECT_EQ(::read(input.fd, bytes, 5), 5) << "the file reads as an ordinary blocking one";
            ::close(input.fd);
        } else {
            EXPECT_EQ(input.fd, -1);
            const std::string text = fileio::ErrorText(c.path, input.error);
            EXPECT_NE(text.find(c.text), std::string::npos) << text;
        }
    }
    if (::geteuid() != 0) {  // root reads anything
        tmp.write("locked.cdi", "x");
        ::chmod((tmp / "locked.cdi").c_str(), 0);
        EXPECT_EQ(fileio::OpenInput((tmp / "locked.cdi").string()).error, EACCES);
    }
}

// Across file systems the move copies through the safe write; it needs a second one
// (/dev/shm beside the temporary folder) and skips without it.
TEST(MoveFile, AcrossFileSystemsCopiesAndRefusesAsTheRename) {
    TempFolder tmp;
    struct stat a {}, b {};
    if (::stat(tmp.str().c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    const std::string from = "/dev/shm/wk-move-test-" + std::to_string(::getpid());
    { std::ofstream(from) << "moved"; }
    tmp.write("taken", "old");
    EXPECT_EQ(fileio::MoveFile(from, (tmp / "taken").string(), Replace::Never), EEXIST);
    EXPECT_EQ(fileio::MoveFile(from, (tmp / "new").string(), Replace::Never), 0);
    EXPECT_EQ(tmp.read("new"), "moved");
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(Names(tmp.path()), (std::vector<std::string>{"new", "taken"}));
}

}  // namespace
