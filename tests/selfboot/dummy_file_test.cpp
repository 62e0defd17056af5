// MakeDummyFile's sizes and command lines through a stand-in file maker that records its
// arguments, and CreateISOHeader on an ISO made by the real genisoimage.
#include "selfboot/dummy_file.h"
#include "selfboot_fixture.h"
#include "tests/support/process.h"
#include "tests/support/volume_descriptors.h"

namespace wk::test {
namespace {

class DummyFile : public SelfbootFixture {
protected:
    void SetUp() override {
        SelfbootFixture::SetUp();
        // One line per run: the arguments, each in brackets. Like the real file maker it
        // makes the file at its second argument (with a short text of its own).
        WriteScript(app / "tools" / "newfile", "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" +
                                                   (root / "newfile.log").string() + "'; echo >> '" +
                                                   (root / "newfile.log").string() + "'; echo made > \"$2\"");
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

    ShowFailure(ui, MakeDummyFile(ctx(), DummyKind(c.kind), c.start, options));

    EXPECT_TRUE(ui.asked.empty()) << ui.texts()[0];
    EXPECT_EQ(Runs(), c.size.empty() ? "" : "[" + c.size + "][" + target.string() + "]\n");
    // The file maker's file where it ran; where it did not, the old file is gone all the same.
    if (c.size.empty())
        EXPECT_FALSE(std::filesystem::exists(target));
    else
        EXPECT_EQ(ReadBytes(target), ToBytes("made\n"));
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
    ShowFailure(ui, MakeDummyFile(ctx(), DummyKind(2), 0, options));
    ShowFailure(ui, MakeDummyFile(ctx(), DummyKind(-1), 0, options));
    EXPECT_EQ(Runs(), "");
    EXPECT_TRUE(std::filesystem::exists(folder / "000DUMMY.DAT"));
    EXPECT_TRUE(std::filesystem::exists(app / "audio.raw"));
    EXPECT_TRUE(ui.asked.empty());
}

TEST_F(DummyFile, OverflowEndsInTheErrorReport) {
    ShowFailure(ui, MakeDummyFile(ctx(), DummyKind(1), 1000000, options));  // 1,000,000 raw sectors do not fit 32 bits
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"MakeDummyFile - modDummyFile\r\n\r\n6 - Overflow"});
    EXPECT_EQ(Runs(), "");
}

TEST_F(DummyFile, NegativeStartSectorStillFitsOrOverflows) {
    EXPECT_THROW(DummySize(DummyKind(1), -1000000, folder.string()), RuntimeError);
    Sparse(folder / "GAME.BIN", 2000000000);
    EXPECT_EQ(DummySize(DummyKind(1), 0, folder.string()), 702545920 - 2000000000);
    EXPECT_EQ(DummySize(DummyKind(7), 0, folder.string()), std::nullopt);
}

class IsoHeader : public SelfbootFixture {
protected:
    // An ISO of a small folder, made by the real genisoimage with the ISO switches in the
    // order the disc jobs give them.
    std::filesystem::path MakeIso(bool rockRidge, bool joliet, bool level2) {
        const auto content = root / "iso content";
        std::filesystem::create_directories(content);
        WriteBytes(content / "1ST_READ.BIN", Pattern(100000));
        const auto iso = root / "data01.iso";
        std::vector<std::string> args{"-quiet", "-V", "TESTDISC"};
        if (rockRidge) args.push_back("-R");
        if (joliet) args.push_back("-J");
        if (level2) args.push_back("-l");
        args.insert(args.end(), {"-o", iso.string(), content.string()});
        const ProcessResult made = RunProcess("genisoimage", args);
        EXPECT_EQ(made.status, 0) << made.err;
        return iso;
    }
    std::string Report(const std::string& error) { return "CreateISOHeader - modISOHeader\r\n\r\n" + error; }
};

class IsoHeaderSwitches : public IsoHeader, public ::testing::WithParamInterface<int> {};

TEST_P(IsoHeaderSwitches, CopiesTheWholeDescriptorSetIntoThreeHundredSectors) {
    const bool rockRidge = GetParam() & 1, joliet = GetParam() & 2, level2 = GetParam() & 4;
    const auto iso = MakeIso(rockRidge, joliet, level2);
    const Bytes ip = Pattern(32768, 9);
    WriteBytes(folder / "IP.BIN", ip);
    WriteBytes(app / "data02.iso", Pattern(900000));  // an earlier, longer run

    ShowFailure(ui, CreateISOHeader(iso.string(), (folder / "IP.BIN").string(), (app / "data02.iso").string()));

    ASSERT_TRUE(ui.asked.empty()) << ui.texts()[0];
    const Bytes out = ReadBytes(app / "data02.iso");
    const Bytes isoBytes = ReadBytes(iso);
    ASSERT_EQ(out.size(), 614400u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 32768, ip.begin()));
    // The primary descriptor, Joliet's supplementary one when chosen, the terminator.
    const std::vector<int> expected = joliet ? std::vector<int>{1, 2, 255} : std::vector<int>{1, 255};
    ASSERT_EQ(DescriptorTypes(out), expected);
    ASSERT_EQ(DescriptorTypes(isoBytes), expected);
    const std::size_t end = (16 + expected.size()) * 2048;
    EXPECT_TRUE(std::equal(out.begin() + 32768, out.begin() + std::ptrdiff_t(end), isoBytes.begin() + 32768));
    EXPECT_TRUE(std::all_of(out.begin() + std::ptrdiff_t(end), out.end(), [](std::uint8_t b) { return b == 0; }));

    // genisoimage's own reader finds the same volume in the header image.
    const ProcessResult info = RunProcess("isoinfo", {"-d", "-i", (app / "data02.iso").string()});
    EXPECT_NE(info.out.find("Volume id: TESTDISC"), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find("Joliet with UCS level") != std::string::npos, joliet) << info.out;
}

INSTANTIATE_TEST_SUITE_P(RockRidgeJolietLevel2, IsoHeaderSwitches, ::testing::Range(0, 8), [](const auto& info) {
    return std::string(info.param & 1 ? "R" : "") + (info.param & 2 ? "J" : "") + (info.param & 4 ? "L" : "") +
           (info.param == 0 ? "None" : "");
});

TEST_F(IsoHeader, RefusesWhatWouldBreakTheLayoutAndWritesNothing) {
    const Bytes iso = ReadBytes(MakeIso(false, true, false));
    Bytes noTerminator(300 * 2048, 0);
    for (std::size_t at = 16 * 2048; at < noTerminator.size(); at += 2048) {
        noTerminator[at] = 1;
        std::copy_n("CD001", 5, noTerminator.begin() + std::ptrdiff_t(at) + 1);
    }
    const struct {
        const char* name;
        std::optional<std::size_t> ipBinSize;  // nothing: no IP.BIN at all
        Bytes iso;
        std::string report;
    } cases[] = {
        {"empty IP.BIN", 0, iso, "62 - Input past end of file"},
        {"1 KiB IP.BIN", 1024, iso, "62 - Input past end of file"},
        {"40 KiB IP.BIN", 40960, iso, "321 - Invalid file format"},
        {"missing IP.BIN", std::nullopt, iso, "2 - No such file or directory"},
        {"no descriptor at sector 16", 32768, Pattern(36000), "321 - Invalid file format"},
        {"ISO ends before its terminator", 32768, Bytes(iso.begin(), iso.begin() + 18 * 2048), "62 - Input past end of file"},
        {"no terminator in 284 sectors", 32768, noTerminator, "321 - Invalid file format"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(folder / "IP.BIN");
        if (c.ipBinSize) WriteBytes(folder / "IP.BIN", Pattern(*c.ipBinSize));
        WriteBytes(root / "given.iso", c.iso);
        ui.asked.clear();
        ShowFailure(ui, CreateISOHeader((root / "given.iso").string(), (folder / "IP.BIN").string(), (app / "data02.iso").string()));
        EXPECT_EQ(ui.texts(), std::vector<std::string>{Report(c.report)}) << c.name;
        EXPECT_FALSE(std::filesystem::exists(app / "data02.iso")) << c.name;
    }
}

}  // namespace
}  // namespace wk::test
