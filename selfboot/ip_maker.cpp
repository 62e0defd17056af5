#include "selfboot/ip_maker.h"

#include "selfboot/file_io.h"
#include "selfboot/ip_bin.h"
#include "services/paths.h"

#include <ctime>
#include <vector>

namespace wk {

std::array<std::uint8_t, 256> MakeIpHeader(const std::string& bootFileName, const std::string& releaseDate) {
    using namespace ipbin;
    std::array<std::uint8_t, 256> header{};
    PutField(header, kHardwareId, "SEGA SEGAKATANA");
    PutField(header, kMakerId, "SEGA ENTERPRISES");
    // The CRC-16 of "T0000     V1.000" (the product number and version below) is B6D8.
    PutField(header, kDeviceInfo, "B6D8 CD-ROM1/1");
    PutField(header, kAreaSymbols, "JUE");
    PutField(header, kPeripherals, "E000010");
    PutField(header, kProductNumber, "T0000");
    PutField(header, kProductVersion, "V1.000");
    PutField(header, kReleaseDate, releaseDate);
    PutField(header, kBootFileName, bootFileName);
    PutField(header, kSoftwareMaker, "Oxbenharvelle");
    PutField(header, kTitle, "Wyvernkiln");
    return header;
}

std::string TodayYyyymmdd() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

StepOutcome MakeIP(JobContext& ctx, SessionOptions& options) {
    UserInteraction& ui = ctx.ui;
    const std::string target = ipbin::IpBinPath(options.selfbootFolder);
    const std::string expected = selfboot::UpperCase(FileNameOf(options.mainBinary));
    StepOutcome outcome = Attempt("MakeIP", "modIP", [&] {
        if (FileExists(target)) {
            if (ipbin::ReadBootFileName(target) != expected &&
                ui.ask(MessageKind::Warning, "Your IP.BIN has a invalid (missing) binary set. Do you want to fix this?"))
                ipbin::WriteBootFileName(target, expected);
            // Declining the repair still lets the preparation go on.
            options.ipReady = true;
            return;
        }
        if (!ui.ask(MessageKind::Warning, "You are missing a IP.BIN, do you want to create one?")) {
            options.ipReady = false;
            return;
        }
        const std::array<std::uint8_t, 256> header = MakeIpHeader(expected, TodayYyyymmdd());
        // The template's bootstrap, bytes 0x100 to 0x7FFF; a short template is made up
        // with zeros so that IP.BIN always has its 16 sectors.
        std::vector<std::uint8_t> bootstrap = selfboot::ReadWholeFile(ctx.tools.path(DataFile::IpTemplate));
        if (bootstrap.size() > ipbin::kBootstrapOffset)
            bootstrap.erase(bootstrap.begin(), bootstrap.begin() + ipbin::kBootstrapOffset);
        else
            bootstrap.clear();
        bootstrap.resize(ipbin::kFileSize - ipbin::kBootstrapOffset, 0);
        selfboot::WriteNewFile(target, {header, bootstrap});
        options.ipReady = true;
    });
    if (outcome) options.ipReady = false;
    return outcome;
}

}  // namespace wk
