// Benchmark of the CDI builder: cdi4dc on an ISO of a full CD (650 MiB by default) as a
// ratio of its wall time to that of cp copying the same ISO in the same run, and how
// much of that time the EDC/ECC coding of the Form 1 sectors takes on its own.
//
//   cmake --build build --target cdi4dc cdi4dc_bench
//   taskset -c 0,1 build/bench/cdi4dc/cdi4dc_bench [MiB [work folder]]
//
// Goal: a ratio of at most 2.0 on a machine with two cores.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "form1.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Timing {
    double wall = 1e30, cpu = 0;  // seconds; cpu is the child's user and system time
};

bool RunProgram(const std::vector<std::string>& args, double& cpu) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (!started || wait4(pid, &status, 0, &usage) != pid) return false;
    cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One timed run, started with no dirty pages of earlier runs waiting to be written, so
// that neither program pays for the other's writeback; its output is removed first.
// Keeps the best run.
void TimedRun(const std::vector<std::string>& args, const fs::path& output, Timing& best) {
    std::error_code ec;
    fs::remove(output, ec);
    sync();
    const auto start = Clock::now();
    double cpu = 0;
    if (!RunProgram(args, cpu)) {
        std::fprintf(stderr, "cdi4dc_bench: %s failed\n", args[0].c_str());
        std::exit(1);
    }
    const double wall = Seconds(start);
    if (wall < best.wall) best = {wall, cpu};
}

void MakeIso(const fs::path& path, std::size_t sectors) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<std::uint8_t> chunk(1024 * cdi4dc::kUserSize);
    std::uint32_t x = 12345;
    for (std::size_t done = 0; done < sectors;) {
        const std::size_t n = std::min<std::size_t>(1024, sectors - done);
        for (std::size_t i = 0; i < n * cdi4dc::kUserSize; ++i) {
            x = x * 1664525u + 1013904223u;
            chunk[i] = std::uint8_t(x >> 24);
        }
        out.write(reinterpret_cast<const char*>(chunk.data()), std::streamsize(n * cdi4dc::kUserSize));
        done += n;
    }
}

// EDC/ECC alone over the same number of sectors, in memory, split over `threads`
// threads in the tool's chunks.
double CodingSeconds(std::size_t sectors, unsigned threads) {
    constexpr std::size_t kChunk = 128;
    const auto start = Clock::now();
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([=] {
            std::vector<std::uint8_t> user(kChunk * cdi4dc::kUserSize, 0x5A), units(kChunk * cdi4dc::kUnitSize);
            for (std::size_t done = t * kChunk; done < sectors; done += threads * kChunk)
                cdi4dc::EncodeForm1Units(user.data(), std::min(kChunk, sectors - done), units.data());
        });
    workers.clear();
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 650;
    const fs::path work = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "cdi4dc_bench";
    const std::size_t sectors = mib * 512;
    fs::create_directories(work);
    const fs::path iso = work / "bench.iso", copy = work / "copy.iso", cdi = work / "bench.cdi";
    std::printf("ISO of %zu MiB (%zu sectors) in %s; %u usable processors\n", mib, sectors, work.c_str(),
                cdi4dc::UsableThreads());
    MakeIso(iso, sectors);

    // The two programs take turns; each keeps its best of three runs, the figure least
    // disturbed by the rest of the machine.
    Timing cp, build;
    for (int i = 0; i < 3; ++i) {
        TimedRun({"cp", iso.string(), copy.string()}, copy, cp);
        TimedRun({CDI4DC_PATH, iso.string(), cdi.string()}, cdi, build);
    }
    const unsigned threads = cdi4dc::UsableThreads();
    const double coding = CodingSeconds(sectors, threads);
    const double codingOne = CodingSeconds(sectors, 1);

    std::printf("cp:       %.3f s\n", cp.wall);
    std::printf("cdi4dc:   %.3f s, %.3f s of processor time; ratio to cp %.2f (goal: at most 2.0 on two cores)\n",
                build.wall, build.cpu, build.wall / cp.wall);
    std::printf("EDC/ECC:  %.3f s on one thread = %.0f%% of cdi4dc's processor time; %.3f s on %u threads\n",
                codingOne, 100.0 * codingOne / build.cpu, coding, threads);
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
