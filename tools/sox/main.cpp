// sox: the audio converter of the tools folder. Wyvernkiln's conversion command line
// still uses the old output switches -s (signed) and -w (16-bit words), which SoX 14
// refuses; this adapter turns exactly those two into -e signed-integer and -b 16 and
// hands everything else unchanged to Debian's real sox.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

bool isExecutable(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

// The real sox: Debian's, or the first on PATH that is not this adapter. The adapter's
// own folder is skipped, so a tools folder on PATH cannot make it start itself.
std::string findRealSox() {
    std::error_code ec;
    const fs::path self = fs::canonical("/proc/self/exe", ec);
    const auto isSelf = [&](const fs::path& file) {
        std::error_code same;
        return !self.empty() && fs::equivalent(file, self, same);
    };
    if (isExecutable("/usr/bin/sox") && !isSelf("/usr/bin/sox")) return "/usr/bin/sox";
    const char* path = std::getenv("PATH");
    const std::string dirs = path != nullptr ? path : "";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        auto end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const fs::path dir = end > start ? dirs.substr(start, end - start) : ".";
        start = end + 1;
        std::error_code same;
        if (!self.empty() && fs::equivalent(dir, self.parent_path(), same)) continue;
        const fs::path candidate = dir / "sox";
        if (isExecutable(candidate) && !isSelf(candidate)) return candidate.string();
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: sox [sox options] INPUT [format options] OUTPUT  (-s and -w are taken as in SoX 12)\n",
                   stderr);
        return 2;
    }
    const std::string sox = findRealSox();
    if (sox.empty()) {
        std::fputs("sox: cannot find the real sox program (install the Debian package sox)\n", stderr);
        return 127;
    }
    std::vector<std::string> args{sox};
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "-s") == 0) {
            args.insert(args.end(), {"-e", "signed-integer"});
        } else if (std::strcmp(argv[k], "-w") == 0) {
            args.insert(args.end(), {"-b", "16"});
        } else {
            args.emplace_back(argv[k]);
        }
    }
    std::vector<char*> soxArgv;
    for (auto& arg : args) soxArgv.push_back(arg.data());
    soxArgv.push_back(nullptr);
    ::execv(sox.c_str(), soxArgv.data());
    std::fprintf(stderr, "sox: cannot run %s: %s\n", sox.c_str(), std::strerror(errno));
    return 127;
}
