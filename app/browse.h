// The Browse button of the main window: in the four folder modes it asks for the
// selfboot folder and proposes the folder's name as the CD label; in CD Image Burner
// mode it asks for the image to burn.
#pragma once

#include "services/session_options.h"
#include "services/interaction.h"

#include <string>

namespace wk {

// The open dialog's filters in CD Image Burner mode, the first preselected.
inline constexpr const char* kImageFilter =
    "All supported (*.cdi; *.iso; *.cue)|*.cdi; *.iso; *.cue|"
    "DiscJuggler image (*.cdi)|*.cdi|"
    "ISO image (*.iso)|*.iso|"
    "CUE sheet (*.cue)|*.cue|"
    "All files (*.*)|*.*";

// Whether the Multisession box belongs to an image: its last three characters, in any
// letter case, are "ISO" or "CUE".
bool MultisessionBoxShown(const std::string& imageFile);

// What the window does with its controls after Browse. Nothing when changed is false.
struct BrowseResult {
    bool changed = false;
    bool focusLabel = false;        // focus txtCDlabel and select all its text
    bool setMultisessionBox = false;
    bool multisessionBoxShown = false;
};

// Writes selfbootFolder and cdLabel, or imageFile, from the dialog; Cancel changes
// nothing. An unexpected error shows "imgBrowse_Click - frmMain".
BrowseResult BrowseClicked(SessionOptions& options, UserInteraction& ui);

}  // namespace wk
