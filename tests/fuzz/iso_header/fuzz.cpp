// CreateISOHeader's reading of an ISO, on any ISO: it fails with the step's report, or
// the header image it writes is 300 sectors: IP.BIN, the ISO's descriptors from sector
// 16 up to and including the first terminator (each with the standard identifier, as
// the ISO holds them), and zeros after it.
#include "selfboot/dummy_file.h"

#include "tests/fuzz/scratch.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path work = fuzzscratch::Folder();
    static const std::vector<std::uint8_t> ipBin = [] {
        std::vector<std::uint8_t> bytes(32768);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i * 7 + 1);
        return bytes;
    }();
    fs::create_directories(work);
    const fs::path iso = work / "data.iso", ip = work / "IP.BIN", out = work / "data02.iso";
    std::ofstream(iso, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    std::ofstream(ip, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(ipBin.data()), std::streamsize(ipBin.size()));
    fs::remove(out);

    const wk::StepOutcome failure = wk::CreateISOHeader(iso.string(), ip.string(), out.string());
    if (failure) {
        if (fs::exists(out)) std::abort();  // a failed step leaves no header image
        return 0;
    }
    static std::vector<std::uint8_t> image(300 * 2048 + 1);
    std::ifstream in(out, std::ios::binary);
    in.read(reinterpret_cast<char*>(image.data()), std::streamsize(image.size()));
    if (in.gcount() != 300 * 2048) std::abort();
    if (std::memcmp(image.data(), ipBin.data(), ipBin.size()) != 0) std::abort();
    std::size_t sector = 16;
    for (;; ++sector) {
        const std::size_t at = sector * 2048;
        if (at + 2048 > size || sector >= 300) std::abort();  // no terminator, yet a header image
        if (std::memcmp(image.data() + at, data + at, 2048) != 0) std::abort();
        if (std::memcmp(image.data() + at + 1, "CD001", 5) != 0) std::abort();
        if (image[at] == 255) break;
    }
    static const std::vector<std::uint8_t> zeros(300 * 2048, 0);
    const std::size_t end = (sector + 1) * 2048;
    if (std::memcmp(image.data() + end, zeros.data(), 300 * 2048 - end) != 0) std::abort();
    return 0;
}
