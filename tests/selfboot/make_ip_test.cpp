// MakeIP: the new header byte for byte, the repair of the boot-file field and nothing
// else, the two questions and their answers, and the error report.
#include "selfboot/ip_bin.h"
#include "selfboot/ip_maker.h"
#include "selfboot_fixture.h"

namespace wk::test {
namespace {

const std::string kRepairQuestion = "Your IP.BIN has a invalid (missing) binary set. Do you want to fix this?";
const std::string kCreateQuestion = "You are missing a IP.BIN, do you want to create one?";

// The header of a new IP.BIN for 1ST_READ.BIN, field by field as the console reads it.
std::string ExpectedHeader(const std::string& date) {
    return std::string("SEGA SEGAKATANA ") + "SEGA ENTERPRISES" + "B6D8 CD-ROM1/1  " + "JUE     " + "E000010 " +
           "T0000     " + "V1.000" + date + "        " + "1ST_READ.BIN    " + "Oxbenharvelle   " + "Wyvernkiln" +
           std::string(118, ' ');
}

TEST(IpHeader, MatchesTheFieldTable) {
    const auto header = MakeIpHeader("1ST_READ.BIN", DiscHeader{}, "20261220");
    EXPECT_EQ(std::string(header.begin(), header.end()), ExpectedHeader("20261220"));
    const auto longName = MakeIpHeader("ABCDEFGHIJKLMNOPQRST.BIN", DiscHeader{}, "20261220");
    EXPECT_EQ(std::string(longName.begin() + 0x60, longName.begin() + 0x70), "ABCDEFGHIJKLMNOP");
}

TEST(IpBinField, TrimsBlanksOnlyAtBothEnds) {
    EXPECT_EQ(ipbin::TrimmedField("  MAIN.BIN      "), "MAIN.BIN");
    EXPECT_EQ(ipbin::TrimmedField("                "), "");
    EXPECT_EQ(ipbin::TrimmedField(std::string("1ST_READ.BIN\0\0\0\0", 16)), std::string("1ST_READ.BIN\0\0\0\0", 16));
    EXPECT_EQ(ipbin::TrimmedField("A B             "), "A B");
}

struct RepairCase {
    const char* name;
    std::string field;  // the 16 bytes at 0x60 of the existing IP.BIN
    std::string mainBinary;
    std::vector<bool> answers;
    bool asked;
    std::string fieldAfter;  // "" = file unchanged
    friend void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }
};

class MakeIpExisting : public SelfbootFixture, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(MakeIpExisting, AsksAndRepairsOnlyTheBootFileField) {
    const RepairCase& c = GetParam();
    Bytes original = Pattern(ipbin::kFileSize);
    std::copy(c.field.begin(), c.field.end(), original.begin() + 0x60);
    WriteBytes(folder / "IP.BIN", original);
    options.mainBinary = (folder / c.mainBinary).string();
    ui.answers.assign(c.answers.begin(), c.answers.end());

    ShowFailure(ui, MakeIP(ctx(), options));

    EXPECT_TRUE(options.ipReady);
    EXPECT_EQ(ui.texts(), c.asked ? std::vector<std::string>{kRepairQuestion} : std::vector<std::string>{});
    if (c.asked) {
        EXPECT_EQ(ui.asked[0].kind, MessageKind::Warning);
    }
    Bytes expected = original;
    if (!c.fieldAfter.empty()) std::copy(c.fieldAfter.begin(), c.fieldAfter.end(), expected.begin() + 0x60);
    EXPECT_EQ(ReadBytes(folder / "IP.BIN"), expected);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"IP.BIN"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MakeIpExisting,
    ::testing::Values(
        RepairCase{"MatchingFieldIsLeftAlone", "1ST_READ.BIN    ", "1st_read.bin", {}, false, ""},
        RepairCase{"LeadingBlanksStillMatch", "  1ST_READ.BIN  ", "1ST_READ.BIN", {}, false, ""},
        RepairCase{"LowerCaseFieldRepairedOnYes", "1st_read.bin    ", "1st_read.bin", {true}, true, "1ST_READ.BIN    "},
        RepairCase{"DeclinedRepairLeavesFile", "1st_read.bin    ", "1st_read.bin", {false}, true, ""},
        RepairCase{"NulPaddingNeverMatches", std::string("1ST_READ.BIN\0\0\0\0", 16), "1ST_READ.BIN", {true}, true,
                   "1ST_READ.BIN    "},
        RepairCase{"LongNameCutToSixteen", "1ST_READ.BIN    ", "abcdefghijklmnopqrs.bin", {true}, true,
                   "ABCDEFGHIJKLMNOP"},
        RepairCase{"OtherBinaryRepaired", "GAME.BIN        ", "MAIN.BIN", {true}, true, "MAIN.BIN        "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelfbootFixture, ExistingIpBinInLowerCaseIsRepairedNotDuplicated) {
    Bytes original = Pattern(ipbin::kFileSize);
    WriteBytes(folder / "ip.bin", original);
    options.mainBinary = (folder / "1ST_READ.BIN").string();
    ui.answers = {true};
    ShowFailure(ui, MakeIP(ctx(), options));
    EXPECT_TRUE(options.ipReady);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"ip.bin"});
    const Bytes after = ReadBytes(folder / "ip.bin");
    EXPECT_EQ(std::string(after.begin() + 0x60, after.begin() + 0x70), "1ST_READ.BIN    ");
}

TEST_F(SelfbootFixture, ShortIpBinIsRepairedInPlaceNeverRecreated) {
    WriteBytes(folder / "IP.BIN", Pattern(0x40));
    options.mainBinary = (folder / "1ST_READ.BIN").string();
    WriteBytes(app / "tools" / "IP.TMPL", Pattern(ipbin::kFileSize, 1));
    ui.answers = {true};
    ShowFailure(ui, MakeIP(ctx(), options));
    const Bytes after = ReadBytes(folder / "IP.BIN");
    ASSERT_EQ(after.size(), 0x70u);
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 0x40, Pattern(0x40).begin()));
    EXPECT_EQ(std::string(after.begin() + 0x60, after.end()), "1ST_READ.BIN    ");
}

TEST_F(SelfbootFixture, MissingIpBinDeclinedWritesNothing) {
    options.mainBinary = (folder / "1ST_READ.BIN").string();
    ui.answers = {false};
    options.ipReady = true;
    ShowFailure(ui, MakeIP(ctx(), options));
    EXPECT_FALSE(options.ipReady);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{kCreateQuestion});
    EXPECT_TRUE(FolderNames().empty());
}

TEST_F(SelfbootFixture, MissingIpBinIsCreatedFromTheTemplate) {
    const Bytes tmpl = Pattern(ipbin::kFileSize, 5);
    WriteBytes(app / "tools" / "IP.TMPL", tmpl);
    options.mainBinary = (folder / "1st_read.bin").string();
    ui.answers = {true};
    const std::string before = TodayYyyymmdd();
    ShowFailure(ui, MakeIP(ctx(), options));
    const std::string after = TodayYyyymmdd();

    EXPECT_TRUE(options.ipReady);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{kCreateQuestion});
    const Bytes made = ReadBytes(folder / "IP.BIN");
    ASSERT_EQ(made.size(), 32768u);
    const std::string header(made.begin(), made.begin() + 256);
    EXPECT_TRUE(header == ExpectedHeader(before) || header == ExpectedHeader(after)) << header;
    EXPECT_TRUE(std::equal(made.begin() + 0x100, made.end(), tmpl.begin() + 0x100));
}

TEST_F(SelfbootFixture, ShortTemplateIsMadeUpWithZeros) {
    WriteBytes(app / "tools" / "IP.TMPL", Pattern(0x300));
    options.mainBinary = (folder / "1ST_READ.BIN").string();
    ui.answers = {true};
    ShowFailure(ui, MakeIP(ctx(), options));
    const Bytes made = ReadBytes(folder / "IP.BIN");
    ASSERT_EQ(made.size(), 32768u);
    const Bytes tmpl = Pattern(0x300);
    EXPECT_TRUE(std::equal(made.begin() + 0x100, made.begin() + 0x300, tmpl.begin() + 0x100));
    EXPECT_TRUE(std::all_of(made.begin() + 0x300, made.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(SelfbootFixture, MissingTemplateEndsInTheErrorReport) {
    options.mainBinary = (folder / "1ST_READ.BIN").string();
    ui.answers = {true};
    options.ipReady = true;
    ShowFailure(ui, MakeIP(ctx(), options));
    EXPECT_FALSE(options.ipReady);
    ASSERT_EQ(ui.texts().size(), 2u);
    EXPECT_EQ(ui.asked[1].kind, MessageKind::Error);
    EXPECT_EQ(ui.texts()[1], "MakeIP - modIP\r\n\r\n2 - No such file or directory");
}

TEST_F(SelfbootFixture, UnwritableIpBinEndsInTheErrorReport) {
    std::filesystem::create_directory(folder / "IP.BIN");  // a folder in its place cannot be read
    options.mainBinary = (folder / "1ST_READ.BIN").string();
    options.ipReady = true;
    ShowFailure(ui, MakeIP(ctx(), options));
    EXPECT_FALSE(options.ipReady);
    ASSERT_EQ(ui.texts().size(), 1u);
    EXPECT_EQ(ui.texts()[0].rfind("MakeIP - modIP\r\n\r\n", 0), 0u) << ui.texts()[0];
}

}  // namespace
}  // namespace wk::test
