// What trackweld needs of the desktop: the two file dialogs that stand in for missing
// arguments, and the error box. Only asked when a display is available.
#pragma once

#include <optional>
#include <string>

namespace trackweld {

bool DisplayAvailable();

// The chosen image, or nothing when the dialog was cancelled.
std::optional<std::string> AskForImage();

struct OutputChoice {
    std::string path;
    int fileType = 1;  // 1 Nero DAO, 2 Nero TAO, 3 All files
};
std::optional<OutputChoice> AskForOutput();

// A modal box, title "Error", error icon, OK button.
void ShowErrorBox(const std::string& text);

}  // namespace trackweld
