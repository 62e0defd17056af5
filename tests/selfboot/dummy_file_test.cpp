// MakeDummyFile's sizes and command lines through a stand-in file maker that records its
// arguments, and CreateISOHeader on an ISO made by the real genisoimage.
#include "selfboot/dummy_file.h"
#include "selfboot_fixture.h"

namespace wk::test {
namespace {

class DummyFile : public SelfbootFixture {
protected:
    void SetUp() override {
        SelfbootFixture::SetUp();
        // One line per run: the arguments, each in brackets.
        WriteScript(app / "tools" / "newfile", "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" +
                                                   (root / "newfile.log").string() + "'; echo >> '" +
                                                   (root / "newfile.log").string() + "'");
    }
    std::string Runs() {
        const Bytes log = ReadBytes(root / "newfile.log");
        return std::string(log.begin(), log.end());
    }
    // A file of the given length that takes no disk space.
    void Sparse(const std::filesystem::path& path, std::uintmax_t size) {
        WriteBytes(path, {});
        std::filesystem::resize_file(path, size);
    }
};

struct DummyCase {
    const char* name;
    int kind;
    std::int32_t start;
    std::uintmax_t folderBytes;
    bool oldDummy;  // an earlier 000DUMMY.DAT (or audio.raw) of 5,000,000 bytes
    std::string size;  // what the file maker is asked for; "" = not run
    friend void PrintTo(const DummyCase& c, std::ostream* os) { *os << c.name; }
};

class DummyFileCases : public DummyFile, public ::testing::WithParamInterface<DummyCase> {};

TEST_P(DummyFileCases, AsksTheFileMakerForTheSize) {
    const DummyCase& c = GetParam();
    Sparse(folder / "GAME.BIN", c.folderBytes);
    const auto target = c.kind == 0 ? app / "audio.raw" : folder / "000DUMMY.DAT";
    if (c.oldDummy) Sparse(target, 5000000);

    MakeDummyFile(ctx(), c.kind, c.start, options);

    EXPECT_TRUE(ui.asked.empty()) << ui.texts()[0];
    EXPECT_EQ(Runs(), c.size.empty() ? "" : "[" + c.size + "][" + target.string() + "]\n");
    EXPECT_FALSE(std::filesystem::exists(target));  // the stand-in writes nothing, the old file is gone
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DummyFileCases,
    ::testing::Values(DummyCase{"DataFileForAnImage", 1, 11702, 100000000, false, "575022816"},
                      DummyCase{"OldDataFileNeverCounts", 1, 11702, 100000000, true, "575022816"},
                      DummyCase{"DataFileForDataData", 1, 0, 100000000, false, "602545920"},
                      DummyCase{"AudioTrackIgnoresTheStart", 0, 11702, 100000000, true, "602544752"},
                      DummyCase{"FolderOverTheBudgetMakesNoFile", 1, 11702, 700000000, true, ""},
                      DummyCase{"FolderFillingTheBudgetExactly", 0, 0, 702544752, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DummyFile, OtherKindsTouchNothing) {
    Sparse(folder / "000DUMMY.DAT", 10);
    Sparse(app / "audio.raw", 10);
    MakeDummyFile(ctx(), 2, 0, options);
    MakeDummyFile(ctx(), -1, 0, options);
    EXPECT_EQ(Runs(), "");
    EXPECT_TRUE(std::filesystem::exists(folder / "000DUMMY.DAT"));
    EXPECT_TRUE(std::filesystem::exists(app / "audio.raw"));
    EXPECT_TRUE(ui.asked.empty());
}

TEST_F(DummyFile, OverflowEndsInTheErrorReport) {
    MakeDummyFile(ctx(), 1, 1000000, options);  // 1,000,000 raw sectors do not fit 32 bits
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"MakeDummyFile - modDummyFile\r\n\r\n6 - Overflow"});
    EXPECT_EQ(Runs(), "");
}

TEST_F(DummyFile, NegativeStartSectorStillFitsOrOverflows) {
    EXPECT_THROW(DummySize(1, -1000000, folder.string()), RuntimeError);
    Sparse(folder / "GAME.BIN", 2000000000);
    EXPECT_EQ(DummySize(1, 0, folder.string()), 702545920 - 2000000000);
    EXPECT_EQ(DummySize(7, 0, folder.string()), std::nullopt);
}

class IsoHeader : public SelfbootFixture {
protected:
    // An ISO of a small folder, made by the real genisoimage.
    std::filesystem::path MakeIso() {
        const auto content = root / "iso content";
        std::filesystem::create_directories(content);
        WriteBytes(content / "1ST_READ.BIN", Pattern(100000));
        const auto iso = root / "data01.iso";
        const std::string command = "genisoimage -quiet -V TESTDISC -l -o '" + iso.string() + "' '" +
                                    content.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return iso;
    }
};

TEST_F(IsoHeader, IpBinThenVolumeDescriptorsThenZeros) {
    const auto iso = MakeIso();
    const Bytes ip = Pattern(32768, 9);
    WriteBytes(folder / "IP.BIN", ip);
    WriteBytes(app / "data02.iso", Pattern(900000));  // an earlier, longer run

    CreateISOHeader(iso.string(), (folder / "IP.BIN").string(), ui);

    EXPECT_TRUE(ui.asked.empty()) << ui.texts()[0];
    const Bytes out = ReadBytes(app / "data02.iso");
    const Bytes isoBytes = ReadBytes(iso);
    ASSERT_EQ(out.size(), 614400u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 32768, ip.begin()));
    EXPECT_TRUE(std::equal(out.begin() + 32768, out.begin() + 36864, isoBytes.begin() + 32768));
    EXPECT_EQ(std::string(out.begin() + 32769, out.begin() + 32774), "CD001");
    EXPECT_TRUE(std::all_of(out.begin() + 36864, out.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(IsoHeader, FailuresReportAndWriteNothing) {
    const auto iso = MakeIso();
    WriteBytes(folder / "IP.BIN", {});
    CreateISOHeader(iso.string(), (folder / "IP.BIN").string(), ui);
    WriteBytes(folder / "IP.BIN", Pattern(32768));
    WriteBytes(root / "short.iso", Pattern(36000));
    CreateISOHeader((root / "short.iso").string(), (folder / "IP.BIN").string(), ui);
    CreateISOHeader(iso.string(), (folder / "NONE.BIN").string(), ui);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{
                              "CreateISOHeader - modISOHeader\r\n\r\n62 - Input past end of file",
                              "CreateISOHeader - modISOHeader\r\n\r\n62 - Input past end of file",
                              "CreateISOHeader - modISOHeader\r\n\r\n2 - No such file or directory"}));
    EXPECT_FALSE(std::filesystem::exists(app / "data02.iso"));
}

}  // namespace
}  // namespace wk::test
