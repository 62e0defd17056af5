// The one way the logic asks the user anything: messages, questions, the file and
// folder choosers and the selection dialogs. The window program implements it with
// Qt dialogs; tests implement it with scripted answers.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace wk {

namespace check {
struct Report;
}

// The four message-box kinds; each gives the box its title ("Error", "Warning",
// "Question", "Information") and its icon.
enum class MessageKind { Error, Warning, Question, Information };

// Which button of a Yes/No question Enter presses. No for a question whose Yes risks a
// disc that does not boot; the command line answers such a question Yes only with --force.
enum class DefaultButton { Yes, No };

// How a selection dialog was left: its Canceled flag, kept for the caller to read.
enum class DialogResult { OK, Canceled };

// What the files of a selection dialog are: plain files, or MR logos, for which the
// dialog adds a preview of the selected logo and a way to import a picture as one.
enum class FileListKind { Plain, MrLogo };

// A selection dialog over the files of one folder (frmSelectMainBinary, frmSelectMRLogo):
// OK, or a double-click, hands the selected name ("" when none) to accept, which returns
// true to close the dialog or tells the user why not and returns false to keep it open.
struct FileListDialog {
    std::string caption;
    std::string folder;
    std::string pattern;  // for example "*.mr", or "*.wav;*.mp3"; "" lists every file
    FileListKind kind = FileListKind::Plain;
    // Further folders whose files are listed after the folder's; a name is listed once,
    // from the first folder that has it.
    std::vector<std::string> moreFolders;
    // Where an MR logo dialog's "Import PNG..." saves a new logo; made when missing.
    std::string importFolder;
    // A warning shown before the dialog to a user who must choose ("" for none). Where
    // the answer is given without the dialog (the command line's option), it is not
    // shown; where it is missing, it says so.
    std::string prompt;
    std::function<bool(const std::string& selected)> accept;
};

// The burner dialog (frmSelectCDBurner): the drives of the bus scan, each entry the
// drive's identification, 100 blanks and its address. OK, or a double-click, hands the
// selected entry's index (-1 when none) to accept, which returns true to close the
// dialog or tells the user why not and returns false to keep it open.
struct BurnerDialog {
    std::vector<std::string> entries;
    std::vector<std::string> addresses;  // each entry's address, for naming a drive without the list
    std::function<bool(int selected)> accept;
};

// The music files the track dialog lists.
inline constexpr const char* kCddaTrackPattern = "*.wav;*.mp3";

// The CDDA track dialog (frmSelectCDDATracks): the .wav and .mp3 files of `folder` to
// choose from, and the chosen list in burning order (a file may be chosen more than
// once). OK hands the chosen names to accept, which closes the dialog on true.
struct CddaTrackDialog {
    std::string folder;
    std::function<bool(const std::vector<std::string>& chosen)> accept;
    // Folders listed after it: an installed application's folder of the user's own music.
    std::vector<std::string> moreFolders;
};

// A save chooser: the title "Save", the filter, the default name and extension.
struct SaveRequest {
    std::string filter;  // "name|pattern|" pairs
    std::string defaultName;
    std::string defaultExtension;
    bool overwritePrompt = true;
};

// The captions of the dialogs and the questions by which others recognise them: the
// command line answers a dialog by its caption (--main-binary, --mr-logo, --device,
// --tracks), and the tests script their answers by them. The dialogs show them as they
// stand.
inline constexpr const char* kMainBinaryCaption = "Select the Main binary...";
inline constexpr const char* kMrLogoCaption = "Select a logo...";
inline constexpr const char* kBurnerCaption = "Select a CD burner...";
inline constexpr const char* kCddaTracksCaption = "Select the CDDA tracks...";
// The question with which the window offers the disc check before a burn.
inline constexpr const char* kOfferCheckQuestion = "Do you want to check the disc before burning it?";
// The command line's question after a check that found faults.
inline constexpr const char* kBurnAnywayQuestion = "The disc check found problems. Burn it all the same?";

class UserInteraction {
public:
    virtual ~UserInteraction() = default;
    // A message box with an OK button.
    virtual void message(MessageKind kind, const std::string& text) = 0;
    // A message box with Yes and No buttons; true for Yes.
    virtual bool ask(MessageKind kind, const std::string& text, DefaultButton button) = 0;
    bool ask(MessageKind kind, const std::string& text) { return ask(kind, text, DefaultButton::Yes); }
    // The chosen path, or "" on Cancel.
    virtual std::string chooseFolder(const std::string& instruction) = 0;
    virtual std::string chooseOpenFile(const std::string& filter, bool mustExist) = 0;
    // The path to write. A dialog that asks before replacing a file (overwritePrompt)
    // first gives a name without an extension the default one (SettledSaveName in
    // services/dialogs.h), so that the question concerns the file that is written.
    virtual std::string chooseSaveFile(const SaveRequest& request) = 0;
    // False when the user left the dialog with Cancel (its Canceled flag).
    virtual bool selectFile(const FileListDialog& dialog) = 0;
    virtual bool selectBurner(const BurnerDialog& dialog) = 0;
    virtual bool selectCddaTracks(const CddaTrackDialog& dialog) = 0;
    // Before a burn: offers the disc check. `makeReport` reads the folder or image and
    // asks the drive; the user sees its report and decides. True when the burn is to
    // go on: the check was declined, or its report accepted.
    virtual bool offerDiscCheck(const std::function<check::Report()>& makeReport) = 0;
    // After a tool's failed run: the failure ("Sorry, there was an error creating the ISO
    // image.") and the offer of the tool's own output ("Do you want to read the error the
    // ISO builder gave?"), shown on Yes as its last lines (services/tool_output.h).
    virtual void toolFailed(const std::string& failure, const std::string& tool, const std::string& output);
};

}  // namespace wk
