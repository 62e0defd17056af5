// The ISO 9660 reader on an image that genisoimage builds, against isoinfo's listing
// of it, and on records spoilt one way each.
#include "formats/iso9660.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace {

namespace iso = formats::iso9660;
using wk::test::TempFolder;

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sectors of an image built for `base`: logical sector base + i is the file's sector i.
iso::SectorReader Reader(const std::vector<std::uint8_t>& image, std::uint32_t base) {
    return [&image, base](std::uint32_t lba, std::span<std::uint8_t, iso::kSectorSize> sector) {
        if (lba < base || (std::uint64_t{lba - base} + 1) * iso::kSectorSize > image.size()) return false;
        std::copy_n(image.begin() + std::ptrdiff_t{lba - base} * iso::kSectorSize, iso::kSectorSize, sector.begin());
        return true;
    };
}

// The names isoinfo lists for the folder `path` of the image.
std::set<std::string> IsoinfoNames(const std::filesystem::path& image, std::uint32_t base, const std::string& path) {
    const auto listing = wk::test::RunProcess("isoinfo", {"-N", std::to_string(base), "-l", "-i", image.string()});
    std::set<std::string> names;
    std::istringstream lines(listing.out);
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Directory listing of ", 0) == 0) inside = line == "Directory listing of " + path;
        const auto at = line.find("]  ");
        if (!inside || at == std::string::npos) continue;
        std::string name = line.substr(at + 3);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (name != "." && name != "..") names.insert(name);
    }
    return names;
}

TEST(Iso9660, WalksWhatGenisoimageBuildsAtEitherStart) {
    TempFolder dir;
    dir.write("src/1ST_READ.BIN", std::string(5000, 'x'));
    dir.write("src/DATA/LEVEL1.DAT", "level");
    for (int i = 0; i < 80; ++i) dir.write("src/MANY/FILE" + std::to_string(i) + ".DAT", "m");
    for (const std::uint32_t base : {0u, 11702u}) {
        SCOPED_TRACE(base);
        std::vector<std::string> args = {"-quiet", "-o", (dir / "t.iso").string()};
        if (base) args.insert(args.end(), {"-C", "0," + std::to_string(base)});
        args.push_back((dir / "src").string());
        ASSERT_EQ(wk::test::RunProcess("genisoimage", args).status, 0);
        const auto image = ReadAll(dir / "t.iso");
        const auto read = Reader(image, base);
        std::array<std::uint8_t, iso::kSectorSize> sector;
        ASSERT_TRUE(read(base + 16, sector));
        const auto volume = iso::ParsePrimaryVolume(sector);
        ASSERT_TRUE(volume);
        EXPECT_EQ(volume->volumeSpaceSize, image.size() / iso::kSectorSize);  // the new session alone
        const auto root = iso::ReadDirectory(read, volume->root);
        EXPECT_EQ(root[0].extent, volume->root.extent);  // "." names the directory itself
        std::set<std::string> names;
        for (std::size_t i = 2; i < root.size(); ++i) names.insert(root[i].name);
        EXPECT_EQ(names, IsoinfoNames(dir / "t.iso", base, "/"));
        const auto boot = iso::FindEntry(root, "1st_read.bin");
        ASSERT_TRUE(boot);
        EXPECT_EQ(boot->size, 5000u);
        // A directory of more than one sector.
        const auto many = iso::FindEntry(root, "MANY");
        ASSERT_TRUE(many && many->IsDirectory());
        EXPECT_GT(many->size, iso::kSectorSize);
        std::set<std::string> inside;
        for (const auto& e : iso::ReadDirectory(read, *many))
            if (e.name.size() > 1) inside.insert(e.name);
        EXPECT_EQ(inside, IsoinfoNames(dir / "t.iso", base, "/MANY/"));
        EXPECT_EQ(inside.size(), 80u);
    }
}

TEST(Iso9660, PlainNames) {
    EXPECT_EQ(iso::PlainName("1ST_READ.BIN;1"), "1ST_READ.BIN");
    EXPECT_EQ(iso::PlainName("NOEXT.;1"), "NOEXT");
    EXPECT_EQ(iso::PlainName("DATA"), "DATA");
}

std::vector<std::uint8_t> Record(std::uint8_t length, std::uint8_t nameLength) {
    std::vector<std::uint8_t> r(64, 0);
    r[0] = length;
    r[32] = nameLength;
    return r;
}

TEST(Iso9660, RefusesRecordsThatRunPastTheirBounds) {
    EXPECT_THROW(iso::ParseDirectoryRecord(Record(20, 1)), formats::FormatError);  // shorter than the fixed part
    EXPECT_THROW(iso::ParseDirectoryRecord(Record(40, 10)), formats::FormatError);  // name past the record
    const auto longer = Record(60, 1);
    EXPECT_THROW(iso::ParseDirectoryRecord(std::span(longer).first(40)), formats::FormatError);  // past the bytes
    EXPECT_EQ(iso::ParseDirectoryRecord(Record(34, 1)).name, std::string(1, '\0'));
    // A directory whose size asks for more sectors than allowed, or that is unreadable.
    const auto nothing = [](std::uint32_t, std::span<std::uint8_t, iso::kSectorSize>) { return false; };
    iso::DirectoryRecord huge{100, 4096u * 1024, iso::kDirectoryFlag, ""};
    EXPECT_THROW(iso::ReadDirectory(nothing, huge, 256), formats::FormatError);
    iso::DirectoryRecord gone{100, 2048, iso::kDirectoryFlag, ""};
    EXPECT_THROW(iso::ReadDirectory(nothing, gone), formats::FormatError);
    // Not a primary volume descriptor.
    std::vector<std::uint8_t> sector(iso::kSectorSize, 0);
    EXPECT_FALSE(iso::ParsePrimaryVolume(sector));
}

}  // namespace
