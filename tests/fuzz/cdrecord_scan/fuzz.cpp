// The cdrecord adapter's reading of wodim's drive list, and the bus scan lines it makes
// of it, which the burner choice reads back. A drive's address must never hold a blank
// or a control character (it would split or break the scan line), and each scan line
// must be one line that lists a drive.
#include "recorder_args.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int index = 0;
    for (const cdrecord::Drive& drive : cdrecord::parseDeviceList(text)) {
        if (drive.address.empty()) std::abort();
        for (unsigned char c : drive.address)
            if (c <= 0x20 || c == 0x7F) std::abort();
        const std::string line = cdrecord::scanLine(drive, index++);
        if (line.find('\n') != line.size() - 1 || line.find('\r') != std::string::npos) std::abort();
        if (line.rfind("\t" + drive.address + "\t", 0) != 0) std::abort();
        if (!cdrecord::listsDrive(line)) std::abort();
    }
    cdrecord::listsDrive(text);
    return 0;
}
