// FolderSize over a generated selfboot-like tree: 100,000 files of 0 to 4,095 bytes
// in 100 folders three levels deep, hidden files among them. The tree is made once in
// a temporary folder and removed at the end.
#include "services/paths.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;

struct Tree {
    fs::path root;
    std::int64_t bytes = 0;

    Tree() {
        std::string pattern = (fs::temp_directory_path() / "wk-folder-size-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        for (int f = 0; f < kFolders; ++f) {
            const fs::path folder = root / ("d" + std::to_string(f % 10)) / ("e" + std::to_string(f / 10)) / "data";
            fs::create_directories(folder);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const std::string name = (i % 50 == 0 ? "." : "") + std::string("f") + std::to_string(i) + ".bin";
                const int fd = ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                const off_t length = (f * 7919 + i * 104729) % 4096;
                if (fd < 0 || ::ftruncate(fd, length) != 0) std::abort();
                ::close(fd);
                bytes += length;
            }
        }
    }
    ~Tree() { fs::remove_all(root); }
};

Tree& tree() {
    static Tree t;
    return t;
}

void BM_FolderSize(benchmark::State& state) {
    Tree& t = tree();
    for (auto _ : state) {
        const std::int32_t total = wk::FolderSize(t.root.string());
        if (total != t.bytes) state.SkipWithError("wrong total");
        benchmark::DoNotOptimize(total);
    }
    state.counters["files"] = kFolders * kFilesPerFolder;
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(kFolders * kFilesPerFolder) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FolderSize)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
