// cdi4dc: wraps an ISO 9660 image into a self-booting Dreamcast DiscJuggler image.
// Without -d: session 1 is 4 seconds of silence, session 2 the ISO (built for sector
// 11702) as an XA Mode 2 Form 1 track. With -d: session 1 is the ISO from sector 0,
// session 2 the ISO's boot area and volume descriptors followed by zeros.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "formats/volume_descriptors.h"

#include "command_line.h"
#include "descriptor.h"
#include "form1.h"
#include "output_file.h"

namespace fs = std::filesystem;
using namespace cdi4dc;
using cditools::Fail;
using cditools::Failure;
using cditools::OutputFile;
using cditools::Quoted;

namespace {

constexpr const char* kUsage = "usage: cdi4dc ISO OUTPUT [-d]\n";
constexpr std::size_t kSectorsPerChunk = 128;  // in and out fit a core's cache
constexpr std::uint32_t kHeaderSectors = 18;   // IP.BIN, a volume descriptor and the terminator
constexpr std::size_t kRawSector = 2352;

struct Input {
    int fd = -1;
    fs::path path;
    std::uint32_t sectors = 0;

    // Reads the sectors straight into the user data places of `count` units.
    void ReadIntoUnits(std::uint64_t sector, std::size_t count, std::uint8_t* units) const {
        std::vector<iovec> parts(count);
        for (std::size_t i = 0; i < count; ++i) parts[i] = {units + i * kUnitSize + 8, kUserSize};
        const ssize_t k = ::preadv(fd, parts.data(), int(count), off_t(sector * kUserSize));
        if (k < 0 && errno != EINTR) Fail("cannot read", path, errno);
        // A short read is finished sector by sector.
        for (std::size_t done = k < 0 ? 0 : std::size_t(k) / kUserSize; done < count; ++done)
            Read(sector + done, 1, units + done * kUnitSize + 8);
    }

    void Read(std::uint64_t sector, std::size_t count, std::uint8_t* into) const {
        std::size_t n = count * kUserSize;
        auto offset = off_t(sector * kUserSize);
        while (n > 0) {
            const ssize_t k = ::pread(fd, into, n, offset);
            if (k < 0 && errno == EINTR) continue;
            if (k < 0) Fail("cannot read", path, errno);
            if (k == 0) throw Failure{Quoted(path) + " became shorter while it was read"};
            into += k;
            n -= std::size_t(k);
            offset += k;
        }
    }
};

Input OpenIso(const fs::path& path, bool dataData) {
    Input in{::open(path.c_str(), O_RDONLY | O_CLOEXEC), path};
    if (in.fd < 0) Fail("cannot open", path, errno);
    struct stat st {};
    if (fstat(in.fd, &st) != 0) Fail("cannot read", path, errno);
    if (!S_ISREG(st.st_mode)) throw Failure{Quoted(path) + " is not a file"};
    if (st.st_size == 0) throw Failure{Quoted(path) + " is empty"};
    if (st.st_size % off_t(kUserSize) != 0)
        throw Failure{Quoted(path) + " is not a whole number of 2048-byte sectors"};
    // Data, run-out and pregap sectors must still fit the image's signed 32-bit counts.
    if (st.st_size / off_t(kUserSize) > 0x7FFF0000) throw Failure{Quoted(path) + " is too large for a CD image"};
    in.sectors = std::uint32_t(st.st_size / off_t(kUserSize));
    if (dataData && in.sectors < kHeaderSectors)
        throw Failure{Quoted(path) + " is too short for a Data/Data image (it needs at least 18 sectors)"};
    return in;
}

// The primary volume descriptor's volume identifier, trailing blanks removed.
std::string VolumeId(const Input& iso) {
    if (iso.sectors <= 16) return {};
    std::uint8_t pvd[kUserSize];
    iso.Read(16, 1, pvd);
    if (pvd[0] != 1 || std::memcmp(pvd + 1, "CD001", 5) != 0) return {};
    std::string id(reinterpret_cast<const char*>(pvd + 40), 32);
    id.erase(id.find_last_not_of(" \0", std::string::npos, 2) + 1);
    for (char& c : id)
        if (c < 0x20 || c > 0x7E) c = '_';
    return id;
}

// Readers show the image's name from the descriptor; it is kept to printable ASCII.
std::string DescriptorName(const fs::path& output) {
    std::string name = output.filename().string().substr(0, 255);
    for (char& c : name)
        if (c < 0x20 || c > 0x7E) c = '_';
    return name;
}

void WriteSilence(OutputFile& out, std::int32_t sectors) {
    const std::vector<std::uint8_t> zeros(kRawSector * std::size_t(sectors), 0);
    out.Write(zeros.data(), zeros.size());
}

// Pregap and run-out sectors: Form 1 units with zero user data.
void WriteBlankUnits(OutputFile& out, std::int32_t count) {
    static const std::vector<std::uint8_t> blank = [] {
        std::vector<std::uint8_t> unit(kUnitSize);
        EncodeForm1Unit(nullptr, unit.data());
        return unit;
    }();
    for (std::int32_t i = 0; i < count; ++i) out.Write(blank.data(), blank.size());
}

// The ISO's sectors as Form 1 units. Each thread takes the next chunk, reads, encodes
// and writes it in its place, so that reading and writing overlap with the coding.
void WriteIsoUnits(OutputFile& out, const Input& iso) {
    const std::uint64_t base = out.Reserve(std::uint64_t(iso.sectors) * kUnitSize);
    std::atomic<std::uint64_t> nextChunk{0};
    std::atomic<bool> failed{false};
    std::optional<Failure> failure;
    std::mutex failureLock;
    auto record = [&](const Failure& f) {
        const std::lock_guard<std::mutex> lock(failureLock);
        if (!failure) failure = f;
        failed = true;
    };
    auto work = [&] {
        std::vector<std::uint8_t> units(kSectorsPerChunk * kUnitSize);
        while (!failed) {
            const std::uint64_t first = nextChunk++ * kSectorsPerChunk;
            if (first >= iso.sectors) return;
            const std::size_t n = std::min<std::uint64_t>(kSectorsPerChunk, iso.sectors - first);
            try {
                iso.ReadIntoUnits(first, n, units.data());
                for (std::size_t i = 0; i < n; ++i) CompleteForm1Unit(units.data() + i * kUnitSize);
                out.WriteAt(base + first * kUnitSize, units.data(), n * kUnitSize);
            } catch (const Failure& f) {
                record(f);
            } catch (const std::exception& e) {
                record(Failure{e.what()});
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (unsigned i = 1; i < UsableThreads(); ++i) helpers.emplace_back(work);
        work();
    }
    if (failure) throw *failure;
}

// IP.BIN, the volume descriptor set up to and including its terminator, then zeros:
// the same 300 sectors as data02.iso.
void WriteHeaderImage(OutputFile& out, const Input& iso, std::int32_t sectors) {
    std::vector<std::uint8_t> user(std::size_t(sectors) * kUserSize, 0);
    const std::uint32_t present = std::min(iso.sectors, std::uint32_t(sectors));
    iso.Read(0, present, user.data());
    const std::size_t setStart = formats::kDescriptorSetFirstSector * kUserSize;
    const formats::DescriptorSet set =
        formats::FindDescriptorSet(std::span(user).subspan(setStart, present * kUserSize - setStart));
    if (set.end != formats::DescriptorSetEnd::Terminated)
        throw Failure{Quoted(iso.path) + " has no volume descriptor set terminator within its first " +
                      std::to_string(sectors) + " sectors"};
    std::fill(user.begin() + std::ptrdiff_t(setStart + set.sectors * kUserSize), user.end(), 0);
    std::vector<std::uint8_t> units(std::size_t(sectors) * kUnitSize);
    EncodeForm1Units(user.data(), std::size_t(sectors), units.data());
    out.Write(units.data(), units.size());
}

void WriteImage(OutputFile& out, const Input& iso, const Disc& disc, bool dataData) {
    const Track& first = disc.sessions[0].tracks[0];
    const Track& second = disc.sessions[1].tracks[0];
    if (dataData) {
        WriteBlankUnits(out, first.pregap);
        WriteIsoUnits(out, iso);
        WriteBlankUnits(out, kRunOut);
        WriteBlankUnits(out, second.pregap);
        WriteHeaderImage(out, iso, second.length - kRunOut);
        WriteBlankUnits(out, kRunOut);
    } else {
        WriteSilence(out, first.Total());
        WriteBlankUnits(out, second.pregap);
        WriteIsoUnits(out, iso);
        WriteBlankUnits(out, kRunOut);
    }
    const std::vector<std::uint8_t> descriptor = BuildDescriptor(disc);
    out.Write(descriptor.data(), descriptor.size());
}

void PrintTrack(int session, const Track& t) {
    std::printf("Session %d: %s track, %d sectors after a pregap of %d, start %u\n", session,
                t.mode == kAudio ? "audio" : "Mode 2 data", t.length, t.pregap, t.start);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // a console window shows each line as it comes
    const cditools::CommandLine line = cditools::ParseCommandLine(argc, argv, "cdi4dc", kUsage, {"-d"}, 2);
    const bool dataData = line.switches.count("-d") != 0;
    const fs::path isoPath = line.operands[0], outPath = line.operands[1];
    try {
        const Input iso = OpenIso(isoPath, dataData);
        const Disc disc{dataData ? DataDataSessions(iso.sectors) : AudioDataSessions(iso.sectors), DescriptorName(outPath),
                  VolumeId(iso)};
        OutputFile out(outPath);
        WriteImage(out, iso, disc, dataData);
        out.Commit();
        std::printf("%s layout, ISO of %u sectors\n", dataData ? "Data/Data" : "Audio/Data", iso.sectors);
        PrintTrack(1, disc.sessions[0].tracks[0]);
        PrintTrack(2, disc.sessions[1].tracks[0]);
        std::printf("Wrote %s (%llu bytes)\n", outPath.c_str(), static_cast<unsigned long long>(out.Length()));
    } catch (const Failure& f) {
        std::fprintf(stderr, "cdi4dc: %s\n", f.message.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cdi4dc: %s\n", e.what());
        return 1;
    }
    return 0;
}
