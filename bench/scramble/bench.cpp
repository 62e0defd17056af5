// The scrambler on a 16 MiB main binary (goal: under 50 ms), once in memory and once as
// the whole program run Wyvernkiln starts: read, scramble, write under a temporary name.
// Not part of the test run; prints Google Benchmark's figures.
#include "scrambler.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr std::size_t kSize = 16 * 1024 * 1024;

std::vector<std::uint8_t> binary() {
    std::vector<std::uint8_t> bytes(kSize);
    std::uint32_t x = 12345;
    for (auto& b : bytes) b = static_cast<std::uint8_t>((x = x * 1103515245 + 12345) >> 24);
    return bytes;
}

void ScrambleInMemory(benchmark::State& state) {
    const auto in = binary();
    std::vector<std::uint8_t> out(in.size());
    for (auto _ : state) {
        scramble::scrambleImage(in, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
}

void ScrambleProgram(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("wk-scramble-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string in = (dir / "1ST_READ_UNSCRAMBLED.BIN").string();
    const std::string out = (dir / "1ST_READ.BIN").string();
    {
        const auto bytes = binary();
        std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), kSize);
    }
    std::string program = SCRAMBLE_PATH;
    char* argv[] = {program.data(), const_cast<char*>(in.c_str()), const_cast<char*>(out.c_str()), nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0 || ::waitpid(pid, &status, 0) < 0 ||
            status != 0) {
            state.SkipWithError("scramble failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(ScrambleInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ScrambleProgram)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
