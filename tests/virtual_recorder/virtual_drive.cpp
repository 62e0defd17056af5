#include "virtual_drive.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace vrtest {

VirtualDrive::VirtualDrive() : folder_(dir_ / "drive") { fs::create_directories(folder_); }

std::map<std::string, std::string> VirtualDrive::environment() const {
    return {{"PATH", std::string(WK_VIRTUAL_RECORDER_BIN) + ":/usr/bin:/bin"},
            {"WK_VIRTUAL_DRIVE", folder_.string()},
            {"WK_VIRTUAL_SCAN", scan_},
            {"WK_VIRTUAL_FAIL_WRITE", failWrite_ == 0 ? "" : std::to_string(failWrite_)},
            {"WK_VIRTUAL_FAIL_MSINFO", failMsinfo_ ? "1" : ""}};
}

void VirtualDrive::applyToProcess() const {
    for (const auto& [name, value] : environment()) ::setenv(name.c_str(), value.c_str(), 1);
}

tools_test::RunResult VirtualDrive::cdrecord(const std::vector<std::string>& args) const {
    return tools_test::run(tools_test::toolPath("cdrecord"), args, environment());
}

std::string VirtualDrive::msinfo() const {
    const tools_test::RunResult r = cdrecord({"dev=" + device(), "-msinfo"});
    return r.out + r.err;
}

fs::path VirtualDrive::exportCdi(const std::string& name) const {
    const fs::path out = dir_ / name;
    const tools_test::RunResult r = tools_test::run(WK_VIRTUAL_RECORDER, {"cdi", out.string()}, environment());
    if (r.status != 0) throw std::runtime_error("virtual recorder cdi: " + r.err);
    return out;
}

fs::path BuildIso(const fs::path& folder, const fs::path& iso, const std::vector<std::string>& extra) {
    std::vector<std::string> args{"-quiet", "-V", "WKTEST", "-l"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-o", iso.string(), folder.string()});
    const tools_test::RunResult r = tools_test::run("/usr/bin/genisoimage", args);
    if (r.status != 0) throw std::runtime_error("genisoimage: " + r.err);
    return iso;
}

fs::path DataFile(const fs::path& path, std::int64_t sectors) {
    std::vector<std::uint8_t> bytes(std::size_t(sectors) * 2048, 0);
    for (std::int64_t k = 0; k < sectors; ++k) {
        const std::string mark = "SECTOR " + std::to_string(k);
        std::copy(mark.begin(), mark.end(), bytes.begin() + k * 2048);
    }
    tools_test::writeFile(path, bytes);
    return path;
}

fs::path ToneWav(const fs::path& path, int rate, int channels, double seconds) {
    const tools_test::RunResult r =
        tools_test::run("/usr/bin/sox", {"-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16",
                                         path.string(), "synth", std::to_string(seconds), "sine", "440"});
    if (r.status != 0) throw std::runtime_error("sox: " + r.err);
    return path;
}

std::string IsoListing(const fs::path& image, std::int64_t sessionStart, bool onDevice) {
    const tools_test::RunResult r = tools_test::run(
        "/usr/bin/isoinfo", {"-l", "-i", image.string(), onDevice ? "-T" : "-N", std::to_string(sessionStart)});
    if (r.status != 0) throw std::runtime_error("isoinfo: " + r.err);
    return r.out;
}

}  // namespace vrtest
