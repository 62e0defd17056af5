#include "cli/folder_options.h"

namespace wk::cli {

void ReadFolderOptions(const ParsedArgs& parsed, SessionOptions& options, std::optional<std::string>& mainBinary) {
    options.isoRockRidge = !parsed.has("--no-rock-ridge");
    options.isoJoliet = !parsed.has("--no-joliet");
    options.isoLevel2 = !parsed.has("--no-level2");
    options.addDummyFile = parsed.has("--dummy");
    options.bootsectorOnly = parsed.has("--bootsector-only");
    if (const auto logo = parsed.value("--mr-logo")) {
        options.insertMrLogo = true;
        options.mrLogo = *logo;
    }
    mainBinary = parsed.value("--main-binary");
}

void AnswerFolderDialogs(BatchInteraction& ui, const SessionOptions& options,
                         const std::optional<std::string>& mainBinary) {
    ui.describeDialog("Select the Main binary...", "--main-binary NAME");
    ui.describeDialog("Select a logo...", "--mr-logo FILE");
    if (mainBinary) ui.answerDialog("Select the Main binary...", *mainBinary);
    if (options.insertMrLogo) ui.answerDialog("Select a logo...", options.mrLogo);
}

}  // namespace wk::cli
