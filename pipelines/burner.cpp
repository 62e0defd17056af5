#include "pipelines/burner.h"

#include "services/commands.h"
#include "services/text.h"

#include <algorithm>
#include <regex>
#include <sstream>

namespace wk {
namespace {

constexpr std::size_t kEntryBlanks = 100;
constexpr std::size_t kIdentificationLength = 36;  // 'vendor' 'product' 'rev' with their quotes

// One device line: a tab, the bus address, a tab, then the quoted identification.
std::string EntryOf(const std::string& line) {
    const std::string rest = line.substr(1);
    const auto tab = rest.find('\t');
    if (tab == std::string::npos) throw programError(9);  // no second field
    const std::string address = rest.substr(0, tab);
    const auto end = rest.find('\t', tab + 1);
    const std::string second = rest.substr(tab + 1, end == std::string::npos ? std::string::npos : end - tab - 1);
    const auto quote = second.find('\'');
    if (quote == std::string::npos) throw programError(5);
    std::string identification = second.substr(quote, kIdentificationLength);
    std::erase(identification, '\'');
    return identification + std::string(kEntryBlanks, ' ') + address;
}

}  // namespace

DriveScan ReadDriveScan(const std::string& scanText) {
    DriveScan scan;
    if (scanText.find("Can not load ASPI driver!") != std::string::npos) {
        scan.aspiFailed = true;
        return scan;
    }
    std::istringstream lines(scanText);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("CD-ROM") == std::string::npos) continue;
        try {
            scan.entries.push_back(EntryOf(line));
        } catch (const RuntimeError& e) {
            scan.failure = e;
            break;
        }
    }
    return scan;
}

// The identification is at most 36 characters and the blanks come after it, so a
// device path with a blank in it still comes back whole.
std::string DriveAddress(const std::string& entry) {
    const auto blanks = entry.find(std::string(kEntryBlanks, ' '));
    if (blanks == std::string::npos) return std::string(Trimmed(std::string_view(entry).substr(entry.rfind(' ') + 1), " "));
    return std::string(Trimmed(std::string_view(entry).substr(blanks), " "));
}

std::string DriveIdentification(const std::string& entry) {
    std::string identification = entry.substr(0, entry.find(std::string(kEntryBlanks, ' ')));
    identification.erase(identification.find_last_not_of(' ') + 1);
    return identification;
}

std::vector<int> ReadWriteSpeeds(const std::string& prcapOutput) {
    static const std::regex kSpeed(R"(Write speed # *\d+:.*\(CD +(\d{1,3})x)");
    std::vector<int> speeds;
    std::istringstream lines(prcapOutput);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, kSpeed) && std::stoi(m[1].str()) > 0) speeds.push_back(std::stoi(m[1].str()));
    }
    std::sort(speeds.begin(), speeds.end());
    speeds.erase(std::unique(speeds.begin(), speeds.end()), speeds.end());
    return speeds;
}

std::optional<double> ReadWriteStartSpeed(const std::string& writeOutput) {
    static const std::regex kStart(R"(Starting to write CD/DVD at speed +(\d{1,4}(\.\d+)?))");
    std::smatch m;
    if (!std::regex_search(writeOutput, m, kStart)) return std::nullopt;
    return std::stod(m[1].str());
}

std::optional<DriveSpeeds> AskDriveSpeeds(Runner& runner, const ToolRegistry& tools, const std::string& device) {
    const RunOptions hidden = Captured(ConsoleWindow::Hidden);
    DriveSpeeds drive{device, {}, {}};
    if (drive.device.empty()) {
        const DriveScan scan = ReadDriveScan(runner.run(BusScan(tools), hidden).output);
        if (scan.entries.empty()) return std::nullopt;
        drive.device = DriveAddress(scan.entries.front());
        drive.identification = DriveIdentification(scan.entries.front());
    }
    const RunResult answer = runner.run(SpeedQuery(tools, drive.device), hidden);
    if (!answer.succeeded()) return std::nullopt;
    drive.speeds = ReadWriteSpeeds(answer.output);
    if (drive.speeds.empty()) return std::nullopt;
    return drive;
}

bool SelectBurner(JobContext& ctx, SessionOptions& options) {
    const RunOptions hidden = Captured(ConsoleWindow::Hidden);
    const DriveScan scan = ReadDriveScan(ctx.run(BusScan(ctx.tools), hidden).output);
    if (scan.aspiFailed) {
        ctx.ui.message(MessageKind::Warning,
                       "CDRecord was not able to load your ASPI driver. Make sure\r\n"
                       "that you have one installed before continuing.");
        return false;
    }
    if (scan.failure) {
        ctx.ui.message(MessageKind::Error, errorReport("Form_Load", "frmSelectCDBurner", *scan.failure));
    } else if (scan.entries.empty()) {
        ctx.ui.message(MessageKind::Warning, "Sorry, CDRecord did not return any CD-ROM drives.");
    }
    // Drives were found when the scan listed any, also before a line it could not read.
    if (scan.entries.empty()) return false;
    std::vector<std::string> addresses;
    for (const std::string& entry : scan.entries) addresses.push_back(DriveAddress(entry));
    BurnerDialog dialog{scan.entries, addresses, [&](int selected) {
                            if (selected < 0 || std::size_t(selected) >= scan.entries.size()) {
                                ctx.ui.message(MessageKind::Error, "Please select your CD burner.");
                                return false;
                            }
                            options.burnerDevice = addresses[std::size_t(selected)];
                            return true;
                        }};
    return ctx.ui.selectBurner(dialog);
}

}  // namespace wk
