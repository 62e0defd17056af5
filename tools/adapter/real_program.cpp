/*
 * Picks the executable an adapter should hand over to, trying /usr/bin before PATH, and then swaps
 * the process image for it. A failed lookup yields an empty string and a failed exec yields 127,
 * so the caller has to test for both.
 */
#include "real_program.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <unistd.h>

namespace adapter {
namespace {

namespace fs = std::filesystem;

bool IsExecutable(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindRealProgram(const std::string& name) {
    std::error_code ec;
    const fs::path self = fs::canonical("/proc/self/exe", ec);
    const auto isSelf = [&](const fs::path& file) {
        std::error_code same;
        // Compares file identity rather than spelling, so a symlink to the adapter counts as
        // itself. If /proc/self/exe could not be resolved, `self` is empty and no file is ruled
        // out.
        return !self.empty() && fs::equivalent(file, self, same);
    };
    const fs::path debian = "/usr/bin/" + name;
    if (IsExecutable(debian) && !isSelf(debian)) return debian.string();
    const char* path = std::getenv("PATH");
    const std::string dirs = path != nullptr ? path : "";
    std::size_t start = 0;
    // With `<=`, an empty last entry still gets its pass: "/a:" has size 3, and start 3 yields
    // ".".
    while (start <= dirs.size()) {
        auto end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const fs::path dir = end > start ? dirs.substr(start, end - start) : ".";
        start = end + 1;
        std::error_code same;
        if (!self.empty() && fs::equivalent(dir, self.parent_path(), same)) continue;
        const fs::path candidate = dir / name;
        if (IsExecutable(candidate) && !isSelf(candidate)) return candidate.string();
    }
    return {};
}

int ExecProgram(const std::string& label, const std::string& program, std::vector<std::string> args) {
    std::vector<char*> argv;
    // The pointers refer to this function's own copy of the strings, which must stay unchanged
    // until execv.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    std::fprintf(stderr, "%s: cannot run %s: %s\n", label.c_str(), program.c_str(), std::strerror(errno));
    return 127;
}

}  // namespace adapter
