// frmMain, Wyvernkiln's main window: five mode buttons, the frame with the mode's
// inputs, the Process button and the File, Extras and Help menus. Its controls hold
// the first fifteen fields of SessionOptions; start-up (formLoad) restores ten of
// them from the settings file and shut-down (closing the window) saves them.
#pragma once

#include "app/instance.h"
#include "app/tool_console.h"
#include "pipelines/emulator_images.h"
#include "services/job.h"
#include "services/runner.h"
#include "services/session_options.h"

#include <QMainWindow>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;

namespace wk {

class PictureButton;
class SpeedBox;
class WrappedCheckBox;
class UserInteraction;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Start-up's message boxes and every later question go through this.
    void setInteraction(UserInteraction* interaction);
    // What runs the jobs' tools; by default the window's own process runner, whose
    // tools show in the tool console.
    void setRunner(Runner* runner) { runner_ = runner; }
    ToolConsole& toolConsole() { return console_; }

    // Form_Load. False when start-up ends the program (a previous instance holds the
    // lock file, or a required file is missing); the window is then not shown.
    bool formLoad(const std::vector<std::string>& args, const std::string& instanceLockFile);
    // Form_Unload: saves the ten options; closing the window runs it.
    void formUnload();

    // The record every job reads; the controls keep its first fifteen fields current.
    SessionOptions& session() { return session_; }

    // Shows the window centred on the screen.
    void showCentred();

    // The handlers of the mode buttons: each enters its mode.
    void discJugglerClicked();
    void neroDaoClicked();
    void neroTaoClicked();
    void cdRecordClicked();
    void cdImageBurnerClicked();
    // The user picked a disc format.
    void discFormatClicked();
    void browseClicked();
    void processClicked();
    void associateClicked();
    // Extras, "Disc header...": the dialog; OK keeps its choice in the record and the
    // settings file.
    void discHeaderClicked();
    void checkDiscClicked();
    void emulatorImageClicked(EmulatorFormat format);
    void checkForUpdateClicked();
    void aboutClicked();
    // A second start handed its command line over: an image file is opened in CD Image
    // Burner mode (after the running job, if one runs), and the window comes to the front.
    void handedOver(const std::string& commandLineText);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    // Runs a job started from the window; its console's title names it.
    void runJob(const std::string& title, const std::function<void(JobContext&)>& job);
    void keepSessionCurrent();
    void buildMenus();
    void enterMode(Mode mode);
    void applyDiscFormatRules();
    // The controls and Extras entries that the job of the mode and format reads are
    // enabled (or shown), the others not; the image file decides the Multisession box.
    void applyOptionRules(const std::string& imageFile);
    void setWindowHeight(int twips);
    void restoreOptions();
    QString discFormat() const;

    UserInteraction* interaction_ = nullptr;
    ToolConsole console_{this};
    ProcessRunner processRunner_{&console_};
    Runner* runner_ = &processRunner_;
    InstanceLock instanceLock_;
    InstanceServer instanceServer_;
    bool jobRunning_ = false;
    std::optional<std::string> pendingHandOver_;
    SessionOptions session_;

    QWidget* client_ = nullptr;
    PictureButton* imgProcess_ = nullptr;
    QGroupBox* frame1_ = nullptr;
    QLabel* lblFilename_ = nullptr;
    QLineEdit* txtFoldername_ = nullptr;
    QLineEdit* txtFilename_ = nullptr;
    QLabel* lblCDlabel_ = nullptr;
    QLineEdit* txtCDlabel_ = nullptr;
    QLabel* lblBurnSpeed_ = nullptr;
    SpeedBox* cboBurnSpeed_ = nullptr;
    QLabel* lblBurnSpeedX_ = nullptr;
    QCheckBox* chkMultisession_ = nullptr;
    QLabel* lblDiscFormat_ = nullptr;
    QComboBox* cboDiscFormat_ = nullptr;
    WrappedCheckBox* cbMerge_ = nullptr;

    QMenu* mnuExtrasISOSettings_ = nullptr;
    QMenu* mnuExtrasEmulatorImage_ = nullptr;
    QAction* mnuExtrasISOSettingsLevel2_ = nullptr;
    QAction* mnuExtrasISOSettingsJoliet_ = nullptr;
    QAction* mnuExtrasISOSettingsRockRidge_ = nullptr;
    QAction* mnuExtrasBurnCDDATracks_ = nullptr;
    QAction* mnuExtrasAddDummyFile_ = nullptr;
    QAction* mnuExtrasInsertMRlogo_ = nullptr;
    QAction* mnuExtrasBootsectorOnly_ = nullptr;
    QAction* mnuExtrasVerifyAfterBurning_ = nullptr;
};

}  // namespace wk
