// The boot-sector-only option with the real genisoimage and cdi4dc, read back by iat and
// isoinfo, and with stand-in builders that fail or are killed: the folder's IP.BIN is
// the system area and no file of the tree, and the folder itself never changes.
#include "tests/pipelines/job_fixture.h"
#include "tests/support/folder_snapshot.h"
#include "tests/support/process.h"

#include <sys/stat.h>

#include <map>

namespace wk::test {
namespace {

namespace fs = std::filesystem;

class BootSectorOnly : public JobFixture {
protected:
    void SetUp() override {
        JobFixture::SetUp();
        // A folder name the ISO builder would read as a pattern if it were not escaped.
        const fs::path named = root / "my [game] *";
        fs::rename(folder, named);
        folder = named.string();
        options.selfbootFolder = folder;
        options.bootsectorOnly = true;
        std::string ip = root.read("my [game] */IP.BIN");
        for (std::size_t i = 0x100; i < ip.size(); ++i) ip[i] = char(i * 13 + 7);
        root.write("my [game] */IP.BIN", ip);
        root.write("my [game] */SUB/IP.BIN", "a file of the disc that happens to be called IP.BIN");
        before = Snapshot(folder);
    }
    JobContext RealTools(const fs::path& app) {
        return JobContext{ui, processes, *events, ToolRegistry(app.string()), (root / "work").string() + "/"};
    }

    ProcessRunner processes;
    std::map<std::string, std::string> before;
};

// Also when the folder is spelt with a trailing slash, as it may be typed.
TEST_F(BootSectorOnly, IpBinIsTheSystemAreaAndNoFileOfTheRoot) {
    JobContext real = RealTools(WK_TEST_APP_DIR);
    for (const std::string& spelling : {folder, folder + "/"}) {
        SCOPED_TRACE(spelling);
        options.selfbootFolder = spelling;
        ui.choices = {out("disc.cdi")};
        ASSERT_EQ(Create_DiscJuggler_Image(real, options), JobResult::Succeeded) << ui.texts().back();
        EXPECT_EQ(Snapshot(folder), before);

        const std::string iso = (root / "user.iso").string();
        ASSERT_EQ(RunProcess("iat", {out("disc.cdi"), iso}).status, 0);
        const ProcessResult list = RunProcess("isoinfo", {"-N", "11702", "-f", "-i", iso});
        EXPECT_EQ(list.out.find("\n/IP.BIN;1"), std::string::npos) << list.out;
        EXPECT_NE(list.out.find("/SUB/IP.BIN;1"), std::string::npos) << list.out;
        EXPECT_NE(list.out.find("/1ST_READ.BIN;1"), std::string::npos) << list.out;
        EXPECT_EQ(root.read("user.iso").substr(0, 32768), before.at("IP.BIN"));
        fs::remove(out("disc.cdi"));
    }
}

// Builders that fail in three ways: the folder is as it was, no ISO is left, and the
// builder's own last words are offered.
TEST_F(BootSectorOnly, FolderIsUntouchedWhenTheBuilderFails) {
    const struct {
        const char* name;
        const char* script;
    } cases[] = {
        {"status 1 after half a file", "echo half > \"$out\"; exit 1"},
        {"killed after half a file", "echo half > \"$out\"; kill -KILL $$"},
        {"no file, status 0", "exit 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui = {};
        const fs::path app = root / "standin";
        fs::create_directories(app / "tools");
        const fs::path tool = app / "tools" / "mkisofs";
        // The stand-in takes its output from after -o, as the real builder does.
        std::ofstream(tool) << "#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=$2; shift; done\n"
                            << "echo 'mkisofs: the reason' >&2\n" << c.script << "\n";
        ::chmod(tool.c_str(), 0755);
        JobContext real = RealTools(app);
        ui.choices = {out("disc.cdi")};
        ui.answers = {true};
        EXPECT_EQ(Create_DiscJuggler_Image(real, options), JobResult::Failed);
        // After the disc check's warnings about the noise in IP.BIN's region and logo areas.
        const std::vector<std::string> texts = ui.texts();
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(texts.end() - 2, texts.end()),
                  (std::vector<std::string>{"Sorry, there was an error creating the ISO image.\r\n"
                                            "Do you want to read the error the ISO builder gave?",
                                            "mkisofs: the reason"}));
        EXPECT_EQ(Snapshot(folder), before);
        EXPECT_TRUE(WorkFiles().empty());
        EXPECT_TRUE(OutFiles().empty());
    }
}

// A main binary linked into the folder from a build folder: the disc holds its bytes,
// not a Rock Ridge link, which the console would read as an empty file. Read back from
// the image with iat and isoinfo.
TEST_F(BootSectorOnly, LinkedMainBinaryReachesTheDiscWithItsBytes) {
    options.bootsectorOnly = false;
    fs::rename(folder + "/1ST_READ.BIN", root / "built.bin");
    fs::create_symlink(root / "built.bin", folder + "/1ST_READ.BIN");
    const std::map<std::string, std::string> linked = FolderBytes();
    JobContext real = RealTools(WK_TEST_APP_DIR);
    ui.choices = {out("disc.cdi")};
    ASSERT_EQ(Create_DiscJuggler_Image(real, options), JobResult::Succeeded) << ui.texts().back();
    EXPECT_EQ(FolderBytes(), linked) << "the link was replaced";

    const std::string iso = (root / "user.iso").string();
    ASSERT_EQ(RunProcess("iat", {out("disc.cdi"), iso}).status, 0);
    const ProcessResult read = RunProcess("isoinfo", {"-N", "11702", "-x", "/1ST_READ.BIN;1", "-i", iso});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, root.read("built.bin"));
}

}  // namespace
}  // namespace wk::test
