#include "support.h"

#include "tests/support/volume_descriptors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace cditest {

namespace {

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

fs::path Tool(const std::string& name) { return fs::path(WK_TEST_APP_DIR) / "tools" / name; }

void ExpectOutcome(const RunResult& result, const ToolCase& expected) {
    EXPECT_EQ(result.status, expected.status);
    if (expected.err.starts_with("~"))
        EXPECT_NE(result.err.find(expected.err.substr(1)), std::string::npos) << result.err;
    else
        EXPECT_EQ(result.err, expected.err);
}

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    const std::string s = Slurp(path);
    return {s.begin(), s.end()};
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// Bytes that differ from sector to sector, so that a misplaced sector shows.
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = seed;
    for (auto& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = std::uint8_t(x >> 24);
    }
    return bytes;
}

}  // namespace

SelfbootFolder MakeSelfbootFolder(const fs::path& where) {
    SelfbootFolder f{where / "selfboot", Pattern(32768, 1), Pattern(150001, 2)};
    fs::create_directories(f.folder / "DATA");
    WriteFile(f.folder / "IP.BIN", f.ipBin);
    WriteFile(f.folder / "1ST_READ.BIN", f.mainBinary);
    WriteFile(f.folder / "DATA" / "LEVEL1.DAT", Pattern(70000, 3));
    return f;
}

fs::path MakeIso(const SelfbootFolder& folder, const fs::path& iso, std::uint32_t startSector,
                 const std::vector<std::string>& isoSwitches) {
    std::vector<std::string> args = {"-quiet", "-G", (folder.folder / "IP.BIN").string(), "-V", "WKTEST"};
    args.insert(args.end(), isoSwitches.begin(), isoSwitches.end());
    if (startSector != 0) {
        args.push_back("-C");
        args.push_back("0," + std::to_string(startSector));
    }
    args.insert(args.end(), {"-o", iso.string(), folder.folder.string()});
    const RunResult r = RunProgram("/usr/bin/genisoimage", args);
    if (r.status != 0) throw std::runtime_error("genisoimage failed: " + r.err);
    return iso;
}

BuiltImage BuildCdi(const Layout& layout, const std::string& cdiName, const std::vector<std::string>& isoSwitches) {
    BuiltImage b;
    b.dir = std::make_unique<TempDir>();
    b.folder = MakeSelfbootFolder(b.dir->path());
    b.iso = MakeIso(b.folder, *b.dir / "data.iso", layout.isoStart, isoSwitches);
    b.isoBytes = ReadFile(b.iso);
    b.cdi = *b.dir / cdiName;
    std::vector<std::string> args = {b.iso.string(), b.cdi.string()};
    if (layout.dataData) args.push_back("-d");
    b.run = RunProgram(Tool("cdi4dc"), args);
    return b;
}

std::vector<std::uint8_t> ExpectedHeaderImage(const BuiltImage& built) {
    std::vector<std::uint8_t> header(300 * 2048, 0);
    std::copy(built.folder.ipBin.begin(), built.folder.ipBin.end(), header.begin());
    const std::size_t end = (16 + wk::test::DescriptorTypes(built.isoBytes).size()) * 2048;
    std::copy(built.isoBytes.begin() + 32768, built.isoBytes.begin() + std::ptrdiff_t(end), header.begin() + 32768);
    return header;
}

}  // namespace cditest
