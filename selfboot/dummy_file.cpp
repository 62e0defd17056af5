#include "selfboot/dummy_file.h"

#include "formats/cd_sector.h"
#include "selfboot/file_io.h"
#include "services/error.h"
#include "services/paths.h"
#include "services/job.h"
#include "pipelines/commands.h"

#include <array>
#include <vector>

namespace wk {
namespace {

constexpr std::int32_t kRawSectorSize = formats::kRawSectorSize;
constexpr std::int32_t kAudioTrackSectors = 298701;
constexpr std::int32_t kDataBudget = 670 * 1048576;

std::string DummyPath(const JobContext& ctx, int dummyKind, const std::string& selfbootFolder) {
    return dummyKind == dummyAudioTrack ? ctx.workFile("audio.raw") : selfbootFolder + "/000DUMMY.DAT";
}

std::int32_t Subtract(std::int32_t a, std::int32_t b) {
    std::int32_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) throw programError(errOverflow);
    return difference;
}

}  // namespace

std::optional<std::int32_t> DummySize(int dummyKind, std::int32_t startSector, const std::string& selfbootFolder) {
    switch (dummyKind) {
    case dummyAudioTrack:
        return Subtract(Multiply(kAudioTrackSectors, kRawSectorSize), FolderSize(selfbootFolder));
    case dummyDataFile:
        return Subtract(Subtract(kDataBudget, Multiply(startSector, kRawSectorSize)), FolderSize(selfbootFolder));
    default:
        return std::nullopt;
    }
}

void MakeDummyFile(JobContext& ctx, int dummyKind, std::int32_t startSector, const SessionOptions& options) {
    if (dummyKind != dummyAudioTrack && dummyKind != dummyDataFile) return;
    selfboot::Trap(ctx.ui, "MakeDummyFile", "modDummyFile", [&] {
        const std::string path = DummyPath(ctx, dummyKind, options.selfbootFolder);
        if (FileExists(path)) selfboot::RemoveFile(path);
        const std::int32_t size = *DummySize(dummyKind, startSector, options.selfbootFolder);
        // A folder that already fills the budget needs no filler; the file maker is not
        // asked for an empty or negative file.
        if (size <= 0) return;
        ctx.run(NewFile(ctx.tools, size, path), ConsoleWindow::Hidden);
    });
}

void CreateISOHeader(const std::string& isoPath, const std::string& ipBinPath, UserInteraction& ui) {
    selfboot::Trap(ui, "CreateISOHeader", "modISOHeader", [&] {
        const std::vector<std::uint8_t> ipBin = selfboot::ReadWholeFile(ipBinPath);
        if (ipBin.empty()) throw programError(62);  // Input past end of file
        std::vector<std::uint8_t> descriptors(4096);
        selfboot::ReadAt(isoPath, 32768, descriptors);
        const std::vector<std::uint8_t> zeros(282 * 2048, 0);
        selfboot::WriteNewFile(AppFolder() + "data02.iso", {ipBin, descriptors, zeros});
    });
}

}  // namespace wk
