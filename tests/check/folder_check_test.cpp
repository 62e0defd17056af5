// The disc check of selfboot folders: each folder of the table has one known fault and
// must give its finding; the good folder must pass.
#include "check/disc_check.h"
#include "check/iso_names.h"
#include "fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

namespace {

using namespace checktest;
using cditest::WriteFile;
using wk::check::CheckFolder;
using wk::check::FolderSettings;
using wk::check::Report;
using wk::check::Severity;
using wk::check::Topic;


TEST(FolderCheck, AGoodFolderShouldBoot) {
    TempDir dir;
    const Report r = CheckFolder(GoodFolder(dir.path()).string(), {});
    EXPECT_TRUE(r.Boots()) << Texts(r);
    EXPECT_EQ(r.Verdict(), "This disc should boot.");
    EXPECT_TRUE(r.Has(Topic::MainBinaryScrambled)) << Texts(r);
    const auto* regions = Find(r, Topic::Regions);
    ASSERT_NE(regions, nullptr);
    EXPECT_EQ(regions->text, "IP.BIN enables the regions Japan, USA, Europe.");
    EXPECT_EQ(Find(r, Topic::Vga)->text, "The disc supports the VGA box.");
    EXPECT_FALSE(r.Has(Topic::NamesChanged)) << Texts(r);
    EXPECT_EQ(Find(r, Topic::MrLogo)->text, "IP.BIN carries no logo; the licence screen shows none.");
}

// An MR file of one colour, laid out as the MR notes give it: a 30-byte header, the
// palette, then runs of 2 pixels (0x82, index).
std::vector<std::uint8_t> MrFile(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> runs;
    for (std::uint32_t i = 0; i < width * height / 2; ++i) runs.insert(runs.end(), {0x82, 0x00});
    std::vector<std::uint8_t> mr(34 + runs.size());
    auto le = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) mr[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    mr[0] = 'M', mr[1] = 'R';
    le(2, static_cast<std::uint32_t>(34 + runs.size()));
    le(10, 34);
    le(14, width);
    le(18, height);
    le(26, 1);
    mr[30] = 0x10, mr[31] = 0x20, mr[32] = 0x30;  // B, G, R, A
    std::copy(runs.begin(), runs.end(), mr.begin() + 34);
    return mr;
}

std::vector<std::uint8_t> WithLogo(const std::vector<std::uint8_t>& mr) {
    auto ip = IpBin("1ST_READ.BIN");
    std::copy(mr.begin(), mr.end(), ip.begin() + 0x3820);
    return ip;
}

struct FolderCase {
    const char* name;
    std::function<void(const fs::path& folder)> spoil;
    Topic topic;
    Severity severity;
    const char* words;  // a part of the finding's sentence
    FolderSettings settings = {};
};

class FolderFaults : public testing::TestWithParam<FolderCase> {};

TEST_P(FolderFaults, GiveTheirFinding) {
    const FolderCase& c = GetParam();
    TempDir dir;
    const fs::path folder = GoodFolder(dir.path());
    c.spoil(folder);
    const Report r = CheckFolder(folder.string(), c.settings);
    const auto* finding = Find(r, c.topic);
    ASSERT_NE(finding, nullptr) << Texts(r);
    EXPECT_EQ(finding->severity, c.severity) << finding->text;
    EXPECT_NE(finding->text.find(c.words), std::string::npos) << finding->text;
    EXPECT_EQ(r.Boots(), c.severity != Severity::Fault) << Texts(r);
    if (c.severity == Severity::Fault) {
        EXPECT_EQ(r.Verdict().rfind("This disc will not boot: ", 0), 0u) << r.Verdict();
    }
}

const FolderCase kFolderCases[] = {
    {"NoIpBin", [](const fs::path& f) { fs::remove(f / "IP.BIN"); }, Topic::IpBinMissing, Severity::Fault, "no IP.BIN"},
    {"ShortIpBin",
     [](const fs::path& f) { fs::resize_file(f / "IP.BIN", 32767); }, Topic::IpBinSize, Severity::Fault, "32,767 bytes"},
    {"WrongHardwareField",
     [](const fs::path& f) {
         auto ip = IpBin("1ST_READ.BIN");
         ip[5] = 'X';
         WriteFile(f / "IP.BIN", ip);
     },
     Topic::IpBinHardwareId, Severity::Fault, "SEGA SEGAKATANA"},
    {"BootFileMissing", [](const fs::path& f) { WriteFile(f / "IP.BIN", IpBin("MAIN.BIN")); }, Topic::BootFileMissing,
     Severity::Fault, "\"MAIN.BIN\", which is not in the folder"},
    {"BootFileOutsideTheFolder",
     [](const fs::path& f) {
         WriteFile(f.parent_path() / "OUTSIDE.BIN", KosStyleBinary());
         WriteFile(f / "IP.BIN", IpBin("../OUTSIDE.BIN"));
     },
     Topic::BootFileMissing, Severity::Fault, "\"../OUTSIDE.BIN\", which is not in the folder"},
    {"BootFieldEmpty", [](const fs::path& f) { WriteFile(f / "IP.BIN", IpBin("")); }, Topic::BootFileEmpty,
     Severity::Fault, "empty"},
    {"BootFileInOtherCase",
     [](const fs::path& f) { fs::rename(f / "1ST_READ.BIN", f / "1st_read.bin"); }, Topic::MainBinaryScrambled,
     Severity::Info, "1st_read.bin is scrambled"},
    {"BootFileRenamedByTheIsoBuilder",
     [](const fs::path& f) {
         WriteFile(f / "IP.BIN", IpBin("MAIN-GAME.BIN"));
         fs::rename(f / "1ST_READ.BIN", f / "MAIN-GAME.BIN");
     },
     Topic::BootFileRenamed, Severity::Fault, "as \"MAIN_GAME.BIN\"", {false, true}},
    {"UnscrambledKosBinary",
     [](const fs::path& f) { WriteFile(f / "1ST_READ.BIN", KosStyleBinary()); }, Topic::MainBinaryUnscrambled,
     Severity::Fault, "1ST_READ.BIN is not scrambled"},
    {"KatanaBanner",
     [](const fs::path& f) {
         auto bin = std::vector<std::uint8_t>(5000, 0x90);
         const std::string banner = "SHINOBI LIBRARY FOR DREAMCAST VERSION 1.0";
         std::copy(banner.begin(), banner.end(), bin.begin() + 1000);
         WriteFile(f / "1ST_READ.BIN", bin);
     },
     Topic::MainBinaryUnscrambled, Severity::Fault, "Katana"},
    {"ElfBinary",
     [](const fs::path& f) {
         auto elf = KosStyleBinary(4096);
         elf[0] = 0x7F, elf[1] = 'E', elf[2] = 'L', elf[3] = 'F';
         WriteFile(f / "1ST_READ.BIN", elf);
     },
     Topic::MainBinaryElf, Severity::Info, "converts it"},
    {"UnknownBinary",
     [](const fs::path& f) { WriteFile(f / "1ST_READ.BIN", std::vector<std::uint8_t>(4096, 0x99)); },
     Topic::MainBinaryUnknown, Severity::Warning, "cannot be told"},
    {"NoRegion",
     [](const fs::path& f) { WriteFile(f / "IP.BIN", IpBin("1ST_READ.BIN", "        ")); }, Topic::Regions,
     Severity::Warning, "no region"},
    {"NoVga",
     [](const fs::path& f) { WriteFile(f / "IP.BIN", IpBin("1ST_READ.BIN", "JUE     ", "0000000 ")); }, Topic::Vga,
     Severity::Info, "does not claim"},
    {"ValidLogo", [](const fs::path& f) { WriteFile(f / "IP.BIN", WithLogo(MrFile(2, 1))); }, Topic::MrLogo,
     Severity::Info, "a logo of 2 x 1 pixels in 1 colours"},
    {"LogoTooWide", [](const fs::path& f) { WriteFile(f / "IP.BIN", WithLogo(MrFile(400, 1))); }, Topic::MrLogo,
     Severity::Warning, "no valid MR image"},
    {"NamesChangedAtLevel1",
     [](const fs::path& f) { WriteFile(f / "DATA" / "level-two.dat", {1}); }, Topic::NamesChanged, Severity::Warning,
     "\"DATA/level-two.dat\" becomes \"LEVEL_TW.DAT\""},
    {"OversizedFolder",
     // A sparse file: its length counts, its blocks are never written.
     [](const fs::path& f) {
         WriteFile(f / "MOVIE.SFD", {});
         fs::resize_file(f / "MOVIE.SFD", 700ull * 1024 * 1024 + 100);
     },
     Topic::DiscTooLarge, Severity::Fault, "more than the 348,298"},
};

INSTANTIATE_TEST_SUITE_P(Table, FolderFaults, testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The names the check predicts against the names genisoimage really records.
TEST(IsoNames, AreTheNamesGenisoimageRecords) {
    const char* files[] = {"1st_read.bin", "MAIN-GAME.BIN", "a.b.c.txt", "verylongfilename.bin", "NOEXT", "sp ace.bin",
                           "abcdefgh.ijkl", "x.tar.gz", "A.TAR.GZ", ".hidden", "ab..cd",
                           "averyveryveryverylongnamethatisover31chars.bin", "ext.toolongextensionhereokay"};
    const char* folders[] = {"sub.dir", "LongDirectoryName", "a.b.c.d.e.f", "my dir"};
    for (const bool level2 : {false, true}) {
        SCOPED_TRACE(level2 ? "-l" : "level 1");
        TempDir dir;
        const fs::path src = dir / "src";
        fs::create_directories(src);
        for (const char* f : files) WriteFile(src / f, {1});
        for (const char* d : folders) fs::create_directories(src / d);
        std::vector<std::string> args = {"-quiet", "-o", (dir / "t.iso").string(), src.string()};
        if (level2) args.insert(args.begin(), "-l");
        ASSERT_EQ(cditest::RunProgram("/usr/bin/genisoimage", args).status, 0);
        const auto listing = cditest::RunProgram("/usr/bin/isoinfo", {"-l", "-i", (dir / "t.iso").string()});
        ASSERT_EQ(listing.status, 0);
        // isoinfo ends each entry's line with "]  ", the recorded name and a blank.
        std::set<std::string> recorded;
        std::istringstream lines(listing.out);
        for (std::string line; std::getline(lines, line);) {
            const auto at = line.find("]  ");
            if (at == std::string::npos) continue;
            std::string name = line.substr(at + 3);
            while (!name.empty() && name.back() == ' ') name.pop_back();
            recorded.insert(name);
        }
        for (const char* f : files)
            EXPECT_TRUE(recorded.count(wk::check::IsoName(f, false, level2) + ";1"))
                << f << " -> " << wk::check::IsoName(f, false, level2);
        for (const char* d : folders)
            EXPECT_TRUE(recorded.count(wk::check::IsoName(d, true, level2))) << d << " -> " << wk::check::IsoName(d, true, level2);
    }
}

}  // namespace
