// Running the tools folder's programs and the independent readers from the tests, and
// the small selfboot folders and ISO images the tests build with genisoimage.
#pragma once

#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace cditest {

namespace fs = std::filesystem;

using RunResult = wk::test::ProcessResult;

// Runs `program` with `args` (no shell), its output streams captured.
inline RunResult RunProgram(const fs::path& program, const std::vector<std::string>& args) {
    return wk::test::RunProcess(program, args);
}
// The same with the files it writes limited to `bytes`, which fails its writes past it
// as a full disk would.
inline RunResult RunWithFileSizeLimit(std::uint64_t bytes, const fs::path& program, const std::vector<std::string>& args) {
    wk::test::ProcessOptions options;
    options.fileSizeLimit = bytes;
    return wk::test::RunProcess(program, args, options);
}

using wk::test::StartProcess;
using wk::test::WaitForProcess;

fs::path Tool(const std::string& name);  // a program of the built tools folder

// A row of a usage and failure table: the arguments, the exit status, and the whole
// standard error or, after "~", a part of it.
struct ToolCase {
    std::vector<std::string> args;
    int status;
    std::string err;
};
void ExpectOutcome(const RunResult& result, const ToolCase& expected);

using TempDir = wk::test::TempFolder;

std::vector<std::uint8_t> ReadFile(const fs::path& path);
void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::string> Listing(const fs::path& folder);  // sorted file names

// A selfboot folder: IP.BIN (32,768 bytes), 1ST_READ.BIN, a data file in a subfolder.
struct SelfbootFolder {
    fs::path folder;
    std::vector<std::uint8_t> ipBin, mainBinary;
};
SelfbootFolder MakeSelfbootFolder(const fs::path& where);

// genisoimage with IP.BIN as boot area, laid out for `startSector` (0 or 11702), with
// the ISO switches of the disc jobs.
fs::path MakeIso(const SelfbootFolder& folder, const fs::path& iso, std::uint32_t startSector,
                 const std::vector<std::string>& isoSwitches = {"-l"});

// The two disc layouts: the ISO's start sector and cdi4dc's switch.
struct Layout {
    const char* name;
    bool dataData;
    std::uint32_t isoStart;
};
inline const Layout kAudioData{"Audio/Data", false, 11702};
inline const Layout kDataData{"Data/Data", true, 0};
inline const Layout kLayouts[] = {kAudioData, kDataData};

// A selfboot folder, its ISO for the layout, and cdi4dc's image of it.
struct BuiltImage {
    std::unique_ptr<TempDir> dir;
    SelfbootFolder folder;
    fs::path iso, cdi;
    std::vector<std::uint8_t> isoBytes;
    RunResult run;  // of cdi4dc
};
BuiltImage BuildCdi(const Layout& layout, const std::string& cdiName = "game.cdi",
                    const std::vector<std::string>& isoSwitches = {"-l"});

// What the Data/Data disc's second session holds: IP.BIN, the ISO's volume descriptor
// set from sector 16 up to and including its terminator, zeros, 300 sectors in all.
std::vector<std::uint8_t> ExpectedHeaderImage(const BuiltImage& built);

}  // namespace cditest
