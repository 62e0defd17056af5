// A virtual CD recorder for one test: the drive folder of the virtual recorder, the
// environment that puts it behind the tools folder's cdrecord adapter, and what the
// tests ask of the disc.
#pragma once

#include "tool_run.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vrtest {

namespace fs = std::filesystem;

class VirtualDrive {
public:
    VirtualDrive();
    // The drive's device name: the file that holds its data sectors at N x 2048.
    std::string device() const { return (folder_ / "device").string(); }
    const fs::path& folder() const { return folder_; }
    const tools_test::TempDir& scratch() const { return dir_; }

    // What the bus scan finds: "devices", "scsibus", "aspi" or "none".
    void setScan(const std::string& mode) { scan_ = mode; }
    // The Nth write run from now on fails half-way; 0 for none.
    void failWrite(int run) { failWrite_ = run; }
    // The multisession query fails from now on.
    void failMultisessionQuery(bool fail) { failMsinfo_ = fail; }
    // PATH (the virtual wodim first) and the drive's variables.
    std::map<std::string, std::string> environment() const;
    // Puts environment() into this process's environment, for code that starts the
    // adapter itself.
    void applyToProcess() const;

    tools_test::RunResult cdrecord(const std::vector<std::string>& args) const;
    // All that the adapter's multisession query printed, standard output first.
    std::string msinfo() const;
    // Writes the disc out as a DiscJuggler image.
    fs::path exportCdi(const std::string& name = "disc.cdi") const;

private:
    tools_test::TempDir dir_;
    fs::path folder_;
    std::string scan_ = "devices";
    int failWrite_ = 0;
    bool failMsinfo_ = false;
};

// genisoimage over a folder; `extra` comes before -o (for example -C 0,11702 or -M DEV).
fs::path BuildIso(const fs::path& folder, const fs::path& iso, const std::vector<std::string>& extra);
// A file of `sectors` data sectors whose sector k begins with the text "SECTOR k".
fs::path DataFile(const fs::path& path, std::int64_t sectors);
// A WAV made by sox: `seconds` of a tone at the given rate and channel count.
fs::path ToneWav(const fs::path& path, int rate, int channels, double seconds);

// isoinfo -l over an ISO session, or over the drive's device file for the session
// that starts at `sessionStart`; the names it lists.
std::string IsoListing(const fs::path& image, std::int64_t sessionStart, bool onDevice);

}  // namespace vrtest
