#include "selfboot/mr_logo.h"

#include "selfboot/file_io.h"
#include "selfboot/ip_bin.h"
#include "services/error.h"
#include "services/paths.h"

#include <cerrno>
#include <filesystem>
#include <vector>

namespace wk {

DialogResult SelectMRLogo(SessionOptions& options, UserInteraction& ui) {
    const std::string folder = AppFolder() + "iplogos";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) throw programError(76);  // Path not found
    FileListDialog dialog;
    dialog.caption = "Select a logo...";
    dialog.folder = folder;
    dialog.pattern = "*.mr";
    dialog.kind = FileListKind::MrLogo;
    dialog.accept = [&](const std::string& selected) {
        if (selected.empty()) {
            ui.message(MessageKind::Error, "Please select a MR logo.");
            return false;
        }
        options.mrLogo = folder + "/" + selected;
        return true;
    };
    return ui.selectFile(dialog) ? DialogResult::OK : DialogResult::Canceled;
}

StepOutcome InsertMRLogo(const std::string& logoPath, const SessionOptions& options) {
    return Attempt("InsertMRLogo", "modIP", [&] {
        std::vector<std::uint8_t> area = selfboot::ReadWholeFile(logoPath);
        if (area.empty()) throw programError(62);  // Input past end of file
        if (area.size() > ipbin::kMrLogoSize) throw systemError(EFBIG);
        area.resize(ipbin::kMrLogoSize, 0);
        selfboot::WriteAt(ipbin::IpBinPath(options.selfbootFolder), ipbin::kMrLogoOffset, area);
    });
}

}  // namespace wk
