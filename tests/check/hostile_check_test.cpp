// The disc check on what a hostile or unlucky user hands it: a root directory of many
// sectors, a CDI cut in half that keeps its descriptor, folders nested deeper than the
// ISO builder allows, sparse files of gigabytes, pipes, link loops and unreadable paths.
// The oracles are genisoimage and isoinfo, trackweld, and the size of memory the
// system reports for a child process.
#include "check/disc_check.h"
#include "fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace checktest;
using cditest::WriteFile;
using wk::check::CheckFolder;
using wk::check::CheckImage;
using wk::check::CheckPath;
using wk::check::Report;
using wk::check::Severity;
using wk::check::Topic;

// Folder `levels` deep below `top`, each named "d", made through directory descriptors
// so that no path grows with the depth; returns the descriptor of the deepest.
int NestFolders(const fs::path& top, int levels) {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < levels && fd >= 0; ++i) {
        ::mkdirat(fd, "d", 0755);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    return fd;
}

// Thousands of files in the root: its directory spans many sectors (some hundred with
// Rock Ridge). The file system is found where it belongs, the boot file in it, and the
// disc should boot.
TEST(HostileCheck, RootDirectoriesOfManySectors) {
    for (const int files : {4000, 50000}) {
        SCOPED_TRACE(files);
        TempDir dir;
        const fs::path folder = GoodFolder(dir.path());
        for (int i = 0; i < files; ++i) std::ofstream(folder / ("F" + std::to_string(i) + ".DAT"));
        // As the image jobs run the builder: Rock Ridge and Joliet, which make each
        // record of the root three times as long.
        const fs::path iso = dir / "data.iso";
        ASSERT_EQ(cditest::RunProgram("/usr/bin/genisoimage", {"-quiet", "-G", (folder / "IP.BIN").string(), "-V", "CHECK",
                                                               "-C", "0,11702", "-R", "-J", "-l", "-o", iso.string(),
                                                               folder.string()})
                      .status,
                  0);
        const auto listed = cditest::RunProgram("/usr/bin/isoinfo", {"-N", "11702", "-f", "-i", iso.string()});
        ASSERT_GE(std::count(listed.out.begin(), listed.out.end(), '\n'), files) << "isoinfo does not list every file";
        const Report r = CheckImage(Cdi(iso, dir / "game.cdi", false).string());
        EXPECT_FALSE(r.Has(Topic::FileSystemElsewhere)) << Texts(r);
        EXPECT_TRUE(r.Has(Topic::MainBinaryScrambled)) << Texts(r);
        EXPECT_TRUE(r.Boots()) << Texts(r);
    }
}

// Half the data cut away, the descriptor at the end kept: trackweld says the image
// ends early, and the check must not say that it should boot.
TEST(HostileCheck, CdiCutInHalfKeepingItsDescriptor) {
    TempDir dir;
    const fs::path cdi = Cdi(Iso(GoodFolder(dir.path()), dir / "data.iso", 11702), dir / "game.cdi", false);
    std::ifstream in(cdi, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // v3.5: the last word is the descriptor's length, counted back from the end.
    std::uint32_t length = 0;
    std::memcpy(&length, whole.data() + whole.size() - 4, 4);
    ASSERT_LT(length, whole.size());
    const std::string descriptor = whole.substr(whole.size() - length);
    const std::string cut = whole.substr(0, (whole.size() - length) / 2) + descriptor;
    std::ofstream(dir / "cut.cdi", std::ios::binary) << cut;

    const auto converted = cditest::RunProgram(std::string(WK_TEST_APP_DIR) + "tools/trackweld",
                                               {(dir / "cut.cdi").string(), "1", (dir / "cut.nrg").string()});
    EXPECT_EQ(converted.status, 1) << "trackweld took the cut image: " << converted.out;
    const Report r = CheckImage((dir / "cut.cdi").string());
    EXPECT_FALSE(r.Boots()) << Texts(r);
    const auto* finding = Find(r, Topic::ImageUnreadable);
    ASSERT_NE(finding, nullptr) << Texts(r);
    EXPECT_NE(finding->text.find("the image is cut short"), std::string::npos) << finding->text;
}

// genisoimage leaves a folder seven levels down out of the disc and keeps one six
// levels down; the check faults the one and not the other, and it handles 1,500 levels
// (the figure of its speed is the benchmark's).
TEST(HostileCheck, FoldersDeeperThanTheIsoBuilderAllows) {
    for (const int levels : {6, 7, 1500}) {
        SCOPED_TRACE(levels);
        TempDir dir;
        const fs::path folder = GoodFolder(dir.path());
        const int deepest = NestFolders(folder, levels);
        ASSERT_GE(deepest, 0);
        const int file = ::openat(deepest, "DEEP.TXT", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(file, 0);
        ::write(file, "x", 1);
        ::close(file);
        ::close(deepest);
        if (levels < 100) {
            // Without Rock Ridge: the plain ISO 9660 tree the console reads.
            const fs::path iso = dir / "plain.iso";
            ASSERT_EQ(cditest::RunProgram("/usr/bin/genisoimage", {"-quiet", "-l", "-o", iso.string(), folder.string()}).status, 0);
            const auto listed = cditest::RunProgram("/usr/bin/isoinfo", {"-f", "-i", iso.string()});
            const bool onDisc = listed.out.find("DEEP.TXT") != std::string::npos;
            EXPECT_EQ(onDisc, levels <= 6) << listed.out;
        }
        const Report r = CheckFolder(folder.string(), {false, true});
        const auto* finding = Find(r, Topic::FoldersTooDeep);
        if (levels <= 6) {
            EXPECT_EQ(finding, nullptr) << Texts(r);
            EXPECT_TRUE(r.Boots()) << Texts(r);
        } else {
            ASSERT_NE(finding, nullptr) << Texts(r);
            EXPECT_EQ(finding->severity, Severity::Fault);
            EXPECT_NE(finding->text.find("\"d/d/d/d/d/d/d\" lies more than 6 levels below the selfboot folder"), std::string::npos)
                << finding->text;
        }
    }
}

// The peak memory of the check in a child process, in kibibytes.
long PeakKib(const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    rusage usage {};
    ::wait4(child, &status, 0, &usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

// A sparse 5 GB main binary, IP.BIN and image: refused from their sizes, never read
// into memory; the check's peak stays under 64 MB.
TEST(HostileCheck, SparseGigabyteFilesAreToldFromTheirSize) {
    constexpr std::uintmax_t kFiveGb = 5ull << 30;
    TempDir dir;
    const fs::path folder = GoodFolder(dir.path());
    fs::resize_file(folder / "1ST_READ.BIN", kFiveGb);
    long peak = 0;
    Report r;
    peak = PeakKib([&] { r = CheckFolder(folder.string(), {false, true}); std::exit(r.Has(Topic::MainBinaryTooLarge) ? 0 : 3); });
    EXPECT_GT(peak, 0) << "the child found no too-large finding";
    EXPECT_LT(peak, 64 * 1024) << "peak " << peak << " KiB";
    r = CheckFolder(folder.string(), {false, true});
    const auto* finding = Find(r, Topic::MainBinaryTooLarge);
    ASSERT_NE(finding, nullptr) << Texts(r);
    EXPECT_NE(finding->text.find("5,368,709,120 bytes, more than the 16,711,680"), std::string::npos) << finding->text;

    fs::resize_file(folder / "IP.BIN", kFiveGb);
    peak = PeakKib([&] { CheckFolder(folder.string(), {false, true}); });
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 64 * 1024) << "peak " << peak << " KiB";
    const Report big = CheckFolder(folder.string(), {false, true});
    ASSERT_NE(Find(big, Topic::IpBinSize), nullptr) << Texts(big);
    EXPECT_NE(Find(big, Topic::IpBinSize)->text.find("5,368,709,120 bytes"), std::string::npos);
}

// What is not a regular file is named for what it is, and nothing waits on a pipe.
TEST(HostileCheck, PipesLoopsAndUnreadablePaths) {
    TempDir dir;
    const fs::path folder = GoodFolder(dir.path());
    fs::remove(folder / "1ST_READ.BIN");
    ASSERT_EQ(::mkfifo((folder / "1ST_READ.BIN").c_str(), 0600), 0);
    Report r = CheckFolder(folder.string(), {false, true});
    const auto* finding = Find(r, Topic::BootFileMissing);
    ASSERT_NE(finding, nullptr) << Texts(r);
    EXPECT_NE(finding->text.find("1ST_READ.BIN is a named pipe, not a file"), std::string::npos) << finding->text;

    ASSERT_EQ(::mkfifo((dir / "game.cdi").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "track.bin").c_str(), 0600), 0);
    std::ofstream(dir / "game.cue") << "FILE \"track.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
    fs::create_symlink(dir / "loop.cdi", dir / "loop.cdi");
    // A pipe is no file at all (the burns refuse it whatever the answer); a loop is a
    // name that cannot be read.
    const struct {
        fs::path path;
        const char* words;
        Topic topic;
    } images[] = {
        {dir / "game.cdi", "game.cdi is a named pipe, not a file", Topic::ImageNotAFile},
        {dir / "loop.cdi", "Too many levels of symbolic links", Topic::ImageUnreadable},
        {dir / "game.cue", "track.bin is a named pipe, not a file", Topic::ImageNotAFile},
    };
    for (const auto& image : images) {
        SCOPED_TRACE(image.path);
        r = CheckPath(image.path.string(), {false, true});
        EXPECT_FALSE(r.Boots());
        const auto* unreadable = Find(r, image.topic);
        ASSERT_NE(unreadable, nullptr) << Texts(r);
        EXPECT_NE(unreadable->text.find(image.words), std::string::npos) << unreadable->text;
    }
}

}  // namespace
