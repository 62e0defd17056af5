// Runs a program of the tests (trackweld itself or an independent reader) without a
// shell and without a display, and collects what it printed.
#pragma once

#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace trackweld::test {

namespace fs = std::filesystem;

using Ran = wk::test::ProcessResult;

inline std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void Spit(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// argv[0] is the program. Without a display, so that trackweld never opens a dialog.
// fileSizeLimit > 0: the program's writes fail beyond that many bytes ("File too large").
inline Ran RunProgram(const std::vector<std::string>& argv, const fs::path& cwd, std::uint64_t fileSizeLimit = 0) {
    wk::test::ProcessOptions options;
    options.workingFolder = cwd;
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.fileSizeLimit = fileSizeLimit;
    return wk::test::RunProcess(argv[0], {argv.begin() + 1, argv.end()}, options);
}

using ScratchFolder = wk::test::TempFolder;

inline const std::string kTrackweld = std::string(WK_TEST_APP_DIR) + "tools/trackweld";

}  // namespace trackweld::test
