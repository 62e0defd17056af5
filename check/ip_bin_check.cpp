/*
 * Reads the fixed fields of an IP.BIN header and turns them into findings of a report. CheckIpBin
 * takes the hardware field, boot-file name, regions, VGA digit and logo area in turn; a bad field
 * adds its finding and the later checks still run. The fields are cut out by FieldText, which
 * gives an empty text when the data is too short, so short input reaches the same tests as a wrong
 * field.
 */
#include "check/ip_bin_check.h"

#include "selfboot/ip_bin.h"
#include "selfboot/mr_codec.h"

#include <algorithm>

#include <string_view>

namespace wk::check {
namespace {

constexpr std::string_view kHardwareId = "SEGA SEGAKATANA";
// The regions' names, in the order of ipbin::kRegions.
constexpr const char* kRegionNames[] = {"Japan", "USA", "Europe"};
// The peripherals field's digit that holds bits 4 to 7; bit 4 is the VGA box.
constexpr std::size_t kVgaDigit = 0x3D;

// The result is a view into `ip`, not a copy, so it is valid only as long as those bytes are. A
// field that is cut off by the end of the data counts as absent, not as a shorter text.
std::string_view FieldText(std::span<const std::uint8_t> ip, ipbin::Field field) {
    if (ip.size() < field.offset + field.width) return {};
    return {reinterpret_cast<const char*>(ip.data() + field.offset), field.width};
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// `reason` is a short form of the text; only the faults here pass one.
void Add(Report& r, Severity s, Topic t, std::string text, std::string reason = {}) {
    r.findings.push_back({s, t, std::move(text), std::move(reason)});
}

void CheckLogo(std::span<const std::uint8_t> ip, Report& report, bool folder) {
    // Data that ends before the logo area does gets no logo finding at all.
    if (ip.size() < ipbin::kMrLogoOffset + ipbin::kMrLogoSize) return;
    const auto area = ip.subspan(ipbin::kMrLogoOffset, ipbin::kMrLogoSize);
    // An area of zeros means no logo was inserted. It is sorted out before decoding, so that a
    // missing logo is information and not a warning about a broken one.
    if (std::all_of(area.begin(), area.end(), [](std::uint8_t b) { return b == 0; })) {
        Add(report, Severity::Info, Topic::MrLogo, "IP.BIN carries no logo; the licence screen shows none.");
        return;
    }
    try {
        const mr::Image logo = mr::DecodeLogoArea(area);
        Add(report, Severity::Info, Topic::MrLogo,
            "IP.BIN carries a logo of " + std::to_string(logo.width) + " x " + std::to_string(logo.height) + " pixels in " +
                std::to_string(logo.palette.size()) + " colours.");
    } catch (const mr::FormatError& error) {
        Add(report, Severity::Warning, Topic::MrLogo,
            std::string("IP.BIN's logo area holds no valid MR image, so the licence screen may show garbage: ") +
                (folder ? "insert the logo again with \"Insert MR logo\". " : "build the image again with a valid logo. ") +
                error.what());
    }
}

}  // namespace

bool LooksLikeIpBin(std::span<const std::uint8_t> ip) {
    // Only the leading characters are compared, so padding after the identifier does not matter.
    return FieldText(ip, ipbin::kHardwareId).substr(0, kHardwareId.size()) == kHardwareId;
}

std::string CheckIpBin(std::span<const std::uint8_t> ip, Report& report, bool folder) {
    const std::string mend = folder ? "let Wyvernkiln make a new IP.BIN (delete this one and process the folder)"
                                    : "build the image again with a genuine IP.BIN";
    if (!LooksLikeIpBin(ip))
        Add(report, Severity::Fault, Topic::IpBinHardwareId,
            "IP.BIN's hardware field does not read \"SEGA SEGAKATANA\", so the console does not take it for a Dreamcast disc: " +
                mend + ".",
            "IP.BIN's hardware field is wrong");
    const std::string bootName = ipbin::TrimmedField(FieldText(ip, ipbin::kBootFileName));
    if (bootName.empty())
        Add(report, Severity::Fault, Topic::BootFileEmpty,
            std::string("IP.BIN's boot-file field is empty, so the console does not know what to start: ") +
                (folder ? "let Wyvernkiln write the main binary's name into it when it asks."
                        : "build the image again after Wyvernkiln has written the name into it."),
            "IP.BIN names no boot file");

    // A region boots only with its letter in the area symbols and its text in its slot.
    const std::string_view areas = FieldText(ip, ipbin::kAreaSymbols);
    std::string regions;
    for (std::size_t k = 0; k < std::size(ipbin::kRegions); ++k) {
        // A region without its letter is skipped silently, even if its text is present. The size
        // test covers an area field that is cut off.
        if (k >= areas.size() || areas[k] != ipbin::kRegions[k].symbol) continue;
        if (ipbin::TrimmedField(FieldText(ip, ipbin::AreaText(k))) == ipbin::kRegions[k].text) {
            regions += (regions.empty() ? "" : ", ") + std::string(kRegionNames[k]);
            continue;
        }
        Add(report, Severity::Warning, Topic::Regions,
            std::string("IP.BIN enables ") + kRegionNames[k] + " by its letter, but its area slot lacks the text \"" +
                ipbin::kRegions[k].text + "\", so consoles of that region refuse the disc: choose the regions again in the disc header.");
    }
    // A region with its letter but the wrong text was not added, so a disc with only such regions
    // gets both that warning and this one.
    if (regions.empty())
        Add(report, Severity::Warning, Topic::Regions,
            "IP.BIN enables no region, so no console accepts the disc: enable the regions in the disc header.");
    else
        Add(report, Severity::Info, Topic::Regions, "IP.BIN enables the regions " + regions + ".");
    const std::string_view peripherals = FieldText(ip, ipbin::kPeripherals);
    // The digit's position counts from the start of IP.BIN, so the field's offset is taken off to
    // index into the field.
    const int vga = peripherals.size() > kVgaDigit - ipbin::kPeripherals.offset
                        ? HexValue(peripherals[kVgaDigit - ipbin::kPeripherals.offset])
                        : -1;
    // Bit 4 is the lowest bit of this digit: '1' or 'F' claims the VGA box, 'E' (14) does not. The
    // sign test is needed because -1, for no valid digit, also has its lowest bit set.
    Add(report, Severity::Info, Topic::Vga,
        vga >= 0 && (vga & 1) ? "The disc supports the VGA box."
                              : "The disc does not claim the VGA box: with a VGA cable the console may refuse to start it.");
    CheckLogo(ip, report, folder);
    return bootName;
}

}  // namespace wk::check
