#include "app/main_window.h"

#include "app/association_dialog.h"
#include "app/browse.h"
#include "ui/check_dialog.h"
#include "app/disc_header_dialog.h"
#include "app/picture_button.h"
#include "app/speed_box.h"
#include "app/startup.h"
#include "app/twips.h"
#include "app/wrapped_check_box.h"
#include "selfboot/ip_header.h"
#include "app/convert.h"
#include "services/error.h"
#include "services/field_checks.h"
#include "pipelines/process.h"
#include "services/interaction.h"
#include "services/option_rules.h"
#include "services/paths.h"
#include "services/places.h"
#include "app/read_url.h"
#include "services/settings.h"
#include "app/update_check.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace wk {

namespace {

// The window's outer size in twips includes what the window system draws around the
// client area; these are the parts of it the menu bar and client area lie within.
constexpr int kWindowWidth = 4215;
constexpr int kDesignedWindowHeight = 4590;
constexpr int kBorder = 45;
constexpr int kCaption = 345;
constexpr int kMenuBar = 300;

const QColor kBackground(109, 65, 65);

const char* const kAboutText =
    "A selfboot toolkit for Dreamcast.\n"
    "\n"
    "Thanks (in no order):\n"
    "    the Dreamcast homebrew scene, for the discs worth burning\n"
    "    the testers of the first self-booting discs\n"
    "    cdrkit, whose genisoimage builds the ISO and whose wodim burns the disc\n"
    "    SoX, which converts the CDDA tracks\n"
    "    mpg123, which decodes the MP3 tracks\n"
    "    GNU binutils, whose SH objcopy turns ELF main binaries into plain ones\n"
    "\n"
    "Made by the Wyvernkiln developers.\n"
    "https://wyvernkiln.org/";

const char* const kSelfbootFolder = "Selfboot folder:";
const QString kAudioData = QString::fromUtf8(Caption(DiscFormat::AudioData));
const QString kDataData = QString::fromUtf8(Caption(DiscFormat::DataData));
const QString kMultisession = QString::fromUtf8(Caption(DiscFormat::Multisession));

// Check states as the program counts them: 0 off, 1 on, 2 greyed.
Qt::CheckState toQt(int state) {
    return state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}
int fromQt(Qt::CheckState state) {
    return state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
}

QString qs(const char* text) {
    return QString::fromUtf8(text);
}

// What the tool console's title calls the job Process starts.
std::string JobTitle(const SessionOptions& options) {
    const std::string format = Caption(options.discFormat);
    switch (options.mode) {
    case Mode::DiscJuggler:
    case Mode::NeroDAO:
    case Mode::NeroTAO: return format + " " + Caption(options.mode) + " image";
    case Mode::CDRecord: return format + " CD";
    case Mode::CDImageBurner: return "Burning " + std::filesystem::path(options.imageFile).filename().string();
    }
    return {};
}

// A picture button has no caption to underline its access key in, so its tool tip
// names the key: "Browse (Alt+B)".
void withMnemonic(QAbstractButton* button, const QString& tip, Qt::Key key) {
    const QKeySequence mnemonic(Qt::ALT | key);
    button->setShortcut(mnemonic);
    button->setToolTip(tip + " (" + mnemonic.toString(QKeySequence::NativeText) + ")");
}

// A typed value that a job would refuse turns its field pink.
void TintField(QWidget* field, bool refused) {
    QPalette palette = field->parentWidget()->palette();
    if (refused) palette.setColor(QPalette::Base, QColor(255, 214, 214));
    field->setPalette(palette);
}

// A typed value that a job would refuse: the field turns pink and its tooltip says why,
// the sentence the Process command shows when it refuses the value.
void MarkField(QWidget* field, const std::string& problem) {
    field->setToolTip(QString::fromStdString(problem));
    TintField(field, !problem.empty());
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("frmMain");
    setWindowTitle("Wyvernkiln");
    setWindowIcon(QIcon(":/pictures/icon.svg"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The twip layout was drawn for an 8-point system font, about 11 pixels high.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    buildControls();
    buildMenus();
    keepSessionCurrent();
    setWindowHeight(kDesignedWindowHeight);
}

void MainWindow::buildControls() {
    client_ = new QWidget(this);
    client_->setObjectName("client");
    client_->setAutoFillBackground(true);
    QPalette colours = client_->palette();
    colours.setColor(QPalette::Window, kBackground);
    colours.setColor(QPalette::WindowText, Qt::white);
    colours.setColor(QPalette::Disabled, QPalette::WindowText, QColor(190, 160, 160));
    client_->setPalette(colours);
    setCentralWidget(client_);

    const struct {
        const char* name;
        const char* picture;
        const char* tip;
        int left;
        Qt::Key key;  // with Alt, the button's mnemonic
        void (MainWindow::*handler)();
    } modeButtons[] = {
        {"imgDiscJuggler", ":/pictures/discjuggler.svg", "Create DiscJuggler images", 120, Qt::Key_J, &MainWindow::discJugglerClicked},
        {"imgNeroDAO", ":/pictures/nero_dao.svg", "Create Nero DAO images", 960, Qt::Key_D, &MainWindow::neroDaoClicked},
        {"imgNeroTAO", ":/pictures/nero_tao.svg", "Create Nero TAO images", 1800, Qt::Key_T, &MainWindow::neroTaoClicked},
        {"imgCDRecord", ":/pictures/cdrecord.svg", "CDRecord GUI", 2640, Qt::Key_C, &MainWindow::cdRecordClicked},
        {"imgCDImageBurner", ":/pictures/cdimageburner.svg", "Burn CD images", 3480, Qt::Key_I, &MainWindow::cdImageBurnerClicked},
    };
    std::vector<QWidget*> readingOrder;
    for (const auto& b : modeButtons) {
        auto* button = new PictureButton(qs(b.picture), client_);
        button->setObjectName(b.name);
        button->setGeometry(twipRect(b.left, 120, 480, 480));
        withMnemonic(button, qs(b.tip), b.key);
        connect(button, &QAbstractButton::clicked, this, b.handler);
        readingOrder.push_back(button);
    }

    frame1_ = new QGroupBox("DiscJuggler", client_);
    frame1_->setObjectName("Frame1");
    frame1_->setGeometry(twipRect(120, 720, 3975, 2895));

    imgProcess_ = new PictureButton(":/pictures/process.svg", client_);
    imgProcess_->setObjectName("imgProcess");
    imgProcess_->setGeometry(twipRect(2640, 3840, 1350, 525));
    withMnemonic(imgProcess_, QStringLiteral("Process"), Qt::Key_P);
    connect(imgProcess_, &QAbstractButton::clicked, this, &MainWindow::processClicked);
    // Ctrl+P as well, as the Extras entries have Ctrl keys; a button without focus
    // ignores its shortcut while it is disabled or hidden, like a menu entry.
    auto* processKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    processKey->setObjectName("keyProcess");
    connect(processKey, &QShortcut::activated, imgProcess_, &QAbstractButton::click);

    auto label = [this](const char* name, const char* text, int left, int top) {
        auto* l = new QLabel(qs(text), frame1_);
        l->setObjectName(name);
        l->move(px(left), px(top));
        l->adjustSize();
        return l;
    };
    auto textBox = [this](const char* name, int top) {
        auto* t = new QLineEdit(frame1_);
        t->setObjectName(name);
        t->setFrame(false);
        t->setGeometry(twipRect(120, top, 2175, 285));
        return t;
    };

    lblFilename_ = label("lblFilename", kSelfbootFolder, 120, 360);
    txtFoldername_ = textBox("txtFoldername", 600);
    txtFilename_ = textBox("txtFilename", 600);
    // The two share one place; the designed layout is a folder mode's.
    txtFilename_->hide();

    auto* imgBrowse = new PictureButton(":/pictures/browse.svg", frame1_);
    imgBrowse->setObjectName("imgBrowse");
    imgBrowse->setGeometry(twipRect(2640, 600, 1020, 345));
    withMnemonic(imgBrowse, QStringLiteral("Browse"), Qt::Key_B);
    connect(imgBrowse, &QAbstractButton::clicked, this, &MainWindow::browseClicked);

    lblCDlabel_ = label("lblCDlabel", "CD label:", 120, 1200);
    txtCDlabel_ = textBox("txtCDlabel", 1440);
    txtCDlabel_->setMaxLength(32);

    lblBurnSpeed_ = label("lblBurnSpeed", "Burn speed:", 2400, 1200);
    cboBurnSpeed_ = new SpeedBox({"1", "2", "4", "6", "8", "12", "16", "24", "32", "40", "48", "56"}, frame1_);
    cboBurnSpeed_->setObjectName("cboBurnSpeed");
    // The drive of the last burn, or the first one the bus scan finds.
    cboBurnSpeed_->setDriveLookup(
        [this] { return AskDriveSpeeds(*runner_, ToolRegistry(AppFolder()), session_.burnerDevice); });
    cboBurnSpeed_->setEditable(true);
    cboBurnSpeed_->setInsertPolicy(QComboBox::NoInsert);
    // A typed speed goes to the recorder as typed: no completion from the list.
    cboBurnSpeed_->setCompleter(nullptr);
    cboBurnSpeed_->setCurrentText("8");
    cboBurnSpeed_->setGeometry(twipRect(2400, 1440, 975, 315));
    lblBurnSpeedX_ = label("lblBurnSpeedX", "x", 3435, 1560);
    for (QWidget* w : {static_cast<QWidget*>(lblBurnSpeed_), static_cast<QWidget*>(cboBurnSpeed_),
                       static_cast<QWidget*>(lblBurnSpeedX_)})
        w->hide();

    chkMultisession_ = new QCheckBox("Multisession", frame1_);
    chkMultisession_->setObjectName("chkMultisession");
    // As wide as its caption needs where the frame leaves the room.
    chkMultisession_->setGeometry(twipRect(2400, 1530, 1215, 195));
    chkMultisession_->resize(std::min(chkMultisession_->sizeHint().width(), px(3975 - 2400 - 60)),
                             chkMultisession_->height());
    chkMultisession_->hide();

    lblDiscFormat_ = label("lblDiscFormat", "Disc format:", 120, 2040);
    cboDiscFormat_ = new QComboBox(frame1_);
    cboDiscFormat_->setObjectName("cboDiscFormat");
    cboDiscFormat_->addItems({kAudioData, kDataData});
    cboDiscFormat_->setCurrentIndex(-1);  // nothing chosen until start-up chooses
    cboDiscFormat_->setGeometry(twipRect(120, 2280, 2175, 315));
    connect(cboDiscFormat_, &QComboBox::activated, this, &MainWindow::discFormatClicked);

    cbMerge_ = new WrappedCheckBox("Merge previous session", frame1_);
    cbMerge_->setObjectName("cbMerge");
    cbMerge_->setGeometry(twipRect(2400, 2280, 1455, 375));
    cbMerge_->growToFit();
    cbMerge_->hide();

    // A greyed mark comes only from a hand-edited settings file; the user's first
    // click leaves it, and the box then has two states again.
    for (QCheckBox* box : {chkMultisession_, static_cast<QCheckBox*>(cbMerge_)})
        connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); });

    // Tab goes in reading order: the mode buttons, then the frame's rows from top to
    // bottom and left to right, then Process; hidden controls are passed over.
    for (QWidget* w : std::initializer_list<QWidget*>{txtFoldername_, txtFilename_, imgBrowse, txtCDlabel_, cboBurnSpeed_,
                                                      chkMultisession_, cboDiscFormat_, cbMerge_, imgProcess_})
        readingOrder.push_back(w);
    for (std::size_t i = 1; i < readingOrder.size(); ++i) setTabOrder(readingOrder[i - 1], readingOrder[i]);
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("mnuFile");
    QAction* exit = file->addAction("E&xit", this, &QWidget::close);
    exit->setObjectName("mnuFileExit");

    QMenu* extras = menuBar()->addMenu("&Extras");
    extras->setObjectName("mnuExtras");
    mnuExtrasISOSettings_ = extras->addMenu("ISO settings");
    mnuExtrasISOSettings_->setObjectName("mnuExtrasISOSettings");
    mnuExtrasISOSettings_->menuAction()->setObjectName("mnuExtrasISOSettingsEntry");

    auto toggle = [this](QMenu* menu, const char* name, const char* caption, QKeySequence shortcut, bool checked) {
        QAction* action = menu->addAction(qs(caption));
        action->setObjectName(name);
        action->setCheckable(true);
        action->setChecked(checked);
        action->setShortcut(shortcut);
        return action;
    };
    mnuExtrasISOSettingsLevel2_ = toggle(mnuExtrasISOSettings_, "mnuExtrasISOSettingsLevel2", "&Level 2", Qt::CTRL | Qt::Key_L, true);
    mnuExtrasISOSettingsJoliet_ = toggle(mnuExtrasISOSettings_, "mnuExtrasISOSettingsJoliet", "&Joliet", Qt::CTRL | Qt::Key_J, true);
    mnuExtrasISOSettingsRockRidge_ =
        toggle(mnuExtrasISOSettings_, "mnuExtrasISOSettingsRockRidge", "&Rock Ridge", Qt::CTRL | Qt::Key_R, true);
    extras->addSeparator()->setObjectName("barrr");
    mnuExtrasBurnCDDATracks_ = toggle(extras, "mnuExtrasBurnCDDATracks", "Burn CDDA tracks", Qt::CTRL | Qt::Key_T, false);
    mnuExtrasAddDummyFile_ = toggle(extras, "mnuExtrasAddDummyFile", "Add dummy file", Qt::CTRL | Qt::Key_D, false);
    mnuExtrasInsertMRlogo_ = toggle(extras, "mnuExtrasInsertMRlogo", "Insert MR logo", Qt::CTRL | Qt::Key_I, false);
    mnuExtrasBootsectorOnly_ =
        toggle(extras, "mnuExtrasBootsectorOnly", "Bootsector only (IP.BIN)", Qt::CTRL | Qt::Key_B, false);
    // No shortcut: Ctrl+V stays the text fields' paste.
    mnuExtrasVerifyAfterBurning_ = toggle(extras, "mnuExtrasVerifyAfterBurning", "Verify after burning", {}, true);
    extras->addAction("Disc header...", this, &MainWindow::discHeaderClicked)->setObjectName("mnuExtrasDiscHeader");
    extras->addAction("Check disc...", this, &MainWindow::checkDiscClicked)->setObjectName("mnuExtrasCheckDisc");
    // Beside the five CD modes: a GD-ROM image of the folder, for emulators and optical
    // drive emulators, made with the window's label and ISO settings.
    mnuExtrasEmulatorImage_ = extras->addMenu("Make emulator image");
    mnuExtrasEmulatorImage_->setObjectName("mnuExtrasEmulatorImage");
    mnuExtrasEmulatorImage_->addAction("GDI image...", this, [this] { emulatorImageClicked(EmulatorFormat::Gdi); })
        ->setObjectName("mnuExtrasEmulatorImageGdi");
    mnuExtrasEmulatorImage_->addAction("CHD image...", this, [this] { emulatorImageClicked(EmulatorFormat::Chd); })
        ->setObjectName("mnuExtrasEmulatorImageChd");
    extras->addSeparator()->setObjectName("mnuBar2");
    extras->addAction("Associate Extensions", this, &MainWindow::associateClicked)->setObjectName("mnuExtrasAssociate");

    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("mnuHelp");
    help->addAction("Check for Update", this, &MainWindow::checkForUpdateClicked)->setObjectName("mnuHelpCheckforUpdate");
    help->addSeparator()->setObjectName("mnuHelpBar1");
    help->addAction("&About", this, &MainWindow::aboutClicked)->setObjectName("mnuHelpAbout");
}

void MainWindow::setInteraction(UserInteraction* interaction) {
    interaction_ = interaction;
}

void MainWindow::setWindowHeight(int twips) {
    const QSize client(px(kWindowWidth - 2 * kBorder), px(twips - kCaption - 2 * kBorder - kMenuBar));
    client_->setFixedSize(client);
    setFixedSize(client.width(), menuBar()->sizeHint().height() + client.height());
}

void MainWindow::showCentred() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect placed(QPoint(), size());
        placed.moveCenter(screen->availableGeometry().center());
        move(placed.topLeft());
    }
    show();
}

QString MainWindow::discFormat() const {
    return cboDiscFormat_->currentText();
}

void MainWindow::enterMode(Mode mode) {
    const bool imageMode = mode == Mode::CDImageBurner;
    const bool cdRecord = mode == Mode::CDRecord;

    // The disc-format list: "Multisession" is there in CDRecord mode, and stays through
    // CD Image Burner mode until one of the image modes takes it away.
    if (cdRecord && cboDiscFormat_->count() == 2) {
        cboDiscFormat_->addItem(kMultisession);
    } else if (!cdRecord && !imageMode) {
        if (discFormat() == kMultisession) cboDiscFormat_->setCurrentIndex(0);
        if (cboDiscFormat_->count() == 3) cboDiscFormat_->removeItem(2);
    }
    session_.mode = mode;
    frame1_->setTitle(qs(Caption(mode)));
    lblFilename_->setText(imageMode ? "CD image:" : kSelfbootFolder);
    lblFilename_->adjustSize();
    frame1_->resize(frame1_->width(), px(imageMode ? 2055 : 2895));
    imgProcess_->move(imgProcess_->x(), px(imageMode ? 3000 : 3840));
    setWindowHeight(imageMode ? 4425 : 5280);

    txtFoldername_->setVisible(!imageMode);
    txtFilename_->setVisible(imageMode);
    for (QWidget* w : {static_cast<QWidget*>(lblCDlabel_), static_cast<QWidget*>(txtCDlabel_),
                       static_cast<QWidget*>(lblDiscFormat_), static_cast<QWidget*>(cboDiscFormat_)})
        w->setVisible(!imageMode);

    const bool speedShown = cdRecord || imageMode;
    lblBurnSpeed_->setVisible(speedShown);
    cboBurnSpeed_->setVisible(speedShown);
    lblBurnSpeedX_->setVisible(speedShown);
    if (speedShown) {
        lblBurnSpeed_->move(px(imageMode ? 120 : 2400), lblBurnSpeed_->y());
        cboBurnSpeed_->move(px(imageMode ? 120 : 2400), cboBurnSpeed_->y());
        lblBurnSpeedX_->move(px(imageMode ? 1160 : 3440), lblBurnSpeedX_->y());
    }

    // Only the image pipelines read the Multisession box, so the folder modes hide it
    // rather than leave it over the burn-speed box.
    applyOptionRules(txtFilename_->text().toStdString());
}

void MainWindow::discJugglerClicked() { enterMode(Mode::DiscJuggler); }
void MainWindow::neroDaoClicked() { enterMode(Mode::NeroDAO); }
void MainWindow::neroTaoClicked() { enterMode(Mode::NeroTAO); }
void MainWindow::cdRecordClicked() { enterMode(Mode::CDRecord); }
void MainWindow::cdImageBurnerClicked() { enterMode(Mode::CDImageBurner); }

void MainWindow::discFormatClicked() {
    applyDiscFormatRules();
}

// The disc-format list is shown in the folder modes only, so the mode's own column and
// the picked format's row give the same rules: those of the job they make up. "Burn
// CDDA tracks" only matters to the CDRecord Audio/Data burn, so it stays off in the image
// modes whatever format is picked there.
void MainWindow::applyDiscFormatRules() {
    applyOptionRules(txtFilename_->text().toStdString());
}

void MainWindow::applyOptionRules(const std::string& imageFile) {
    const JobKind kind{session_.mode, DiscFormatFromCaption(discFormat().toStdString()).value_or(DiscFormat::AudioData),
                       imageFile};
    cbMerge_->setVisible(OptionApplies(JobOption::MergePreviousSession, kind));
    chkMultisession_->setVisible(OptionApplies(JobOption::LeaveDiscOpen, kind));
    mnuExtrasISOSettings_->menuAction()->setEnabled(OptionApplies(JobOption::IsoSettings, kind));
    mnuExtrasBurnCDDATracks_->setEnabled(OptionApplies(JobOption::BurnCddaTracks, kind));
    mnuExtrasAddDummyFile_->setEnabled(OptionApplies(JobOption::AddDummyFile, kind));
    mnuExtrasInsertMRlogo_->setEnabled(OptionApplies(JobOption::InsertMrLogo, kind));
    mnuExtrasBootsectorOnly_->setEnabled(OptionApplies(JobOption::BootsectorOnly, kind));
    // A GD-ROM image is made from a selfboot folder, whichever CD it would otherwise make.
    mnuExtrasEmulatorImage_->menuAction()->setEnabled(kind.mode != Mode::CDImageBurner);
}

void MainWindow::browseClicked() {
    if (!interaction_) return;
    SessionOptions& options = session();
    const BrowseResult result = BrowseClicked(options, *interaction_);
    if (!result.changed) return;
    txtFilename_->setText(QString::fromStdString(options.imageFile));
    txtFoldername_->setText(QString::fromStdString(options.selfbootFolder));
    // The folder's whole name; the 32-character limit is for typing. A longer name is
    // kept, and the limit follows it down with each edit until it is 32 again, so that
    // typing never makes a label longer than 32 characters.
    const QString label = QString::fromStdString(options.cdLabel);
    txtCDlabel_->setMaxLength(std::max<int>(32, int(label.size())));
    txtCDlabel_->setText(label);
    if (label.size() > 32) {
        auto* follower = new QObject(txtCDlabel_);
        connect(txtCDlabel_, &QLineEdit::textChanged, follower, [this, follower](const QString& text) {
            txtCDlabel_->setMaxLength(std::max<int>(32, int(text.size())));
            if (text.size() <= 32) follower->deleteLater();
        });
    }
    if (result.setMultisessionBox) chkMultisession_->setVisible(result.multisessionBoxShown);
    if (result.focusLabel) {
        txtCDlabel_->setFocus();
        txtCDlabel_->selectAll();
    }
}
// The job runs here, on the window's thread; the runner keeps the window repainting and
// takes no input while a tool runs, but for the tool console's Cancel, which cancels this
// job. The application folder holds the tools; the work folder is the one of this
// application folder's kind (itself when portable).
void MainWindow::processClicked() {
    runJob(JobTitle(session_), [this](JobContext& ctx) { Process(ctx, session_); });
}
void MainWindow::emulatorImageClicked(EmulatorFormat format) {
    const std::string title = format == EmulatorFormat::Gdi ? "GDI image" : "CHD image";
    runJob(title, [this, format](JobContext& ctx) { ProcessEmulatorImage(ctx, session_, EmulatorImage{format}); });
}
// A file handed over while the job ran is opened once it has ended.
void MainWindow::runJob(const std::string& title, const std::function<void(JobContext&)>& job) {
    if (!interaction_) return;
    {
        jobRunning_ = true;
        ConsoleJob events(console_, title);
        JobContext ctx{*interaction_, *runner_, events, ToolRegistry(AppFolder()), WorkFolder()};
        job(ctx);
        jobRunning_ = false;
    }
    if (const std::optional<std::string> file = std::exchange(pendingHandOver_, std::nullopt)) handedOver(*file);
}
void MainWindow::associateClicked() {
    AssociationDialog dialog(this);
    dialog.run();
}

void MainWindow::discHeaderClicked() {
    DiscHeaderDialog dialog(session_.discHeader, session_.selfbootFolder, *interaction_, this);
    if (dialog.exec() != QDialog::Accepted) return;
    session_.discHeader = dialog.choice();
    SaveDiscHeader(session_.discHeader);
}
// Checks what the current mode points at: the image in CD Image Burner mode, else the
// selfboot folder, with the disc format and ISO settings of the window.
void MainWindow::checkDiscClicked() {
    const bool image = session_.mode == Mode::CDImageBurner;
    const std::string& path = image ? session_.imageFile : session_.selfbootFolder;
    if (path.empty()) {
        interaction_->message(MessageKind::Warning,
                              image ? "Please select an image file first." : "Please select a selfboot folder first.");
        return;
    }
    const check::FolderSettings settings = check::FolderSettingsOf(session_);
    CheckDialog dialog(image ? check::CheckImage(path) : check::CheckFolder(path, settings), false, this);
    dialog.exec();
}

void MainWindow::checkForUpdateClicked() {
    if (!interaction_) return;
    CheckForUpdate(
        *interaction_, [](const std::string& address) { return ReadUrlText(address); },
        [](const std::string& address) { QDesktopServices::openUrl(QUrl(QString::fromStdString(address))); });
}

void MainWindow::aboutClicked() {
    QMessageBox about(QMessageBox::Information, QStringLiteral("About ") + kProgramVersion, qs(kAboutText),
                      QMessageBox::Ok, this);
    about.setObjectName("aboutBox");
    about.exec();
}

// Each control writes its field of the record as it changes, so that the record is
// current whenever a job or a test reads it.
void MainWindow::keepSessionCurrent() {
    auto text = [this](QLineEdit* box, std::string SessionOptions::*field) {
        connect(box, &QLineEdit::textChanged, this, [this, field](const QString& t) { session_.*field = t.toStdString(); });
    };
    text(txtFoldername_, &SessionOptions::selfbootFolder);
    text(txtFilename_, &SessionOptions::imageFile);
    text(txtCDlabel_, &SessionOptions::cdLabel);
    connect(txtCDlabel_, &QLineEdit::textChanged, this,
            [this](const QString& t) { MarkField(txtCDlabel_, LabelProblem(t.toStdString())); });
    connect(cboBurnSpeed_, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        session_.burnSpeed = t.toStdString();
        const std::string problem = SpeedProblem(session_.burnSpeed);
        cboBurnSpeed_->setProblem(QString::fromStdString(problem));
        TintField(cboBurnSpeed_, !problem.empty());
    });
    connect(cboDiscFormat_, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (const auto format = DiscFormatFromCaption(t.toStdString())) session_.discFormat = *format;
    });
    auto box = [this](QCheckBox* check, int SessionOptions::*field) {
        connect(check, &QCheckBox::stateChanged, this,
                [this, field](int state) { session_.*field = fromQt(static_cast<Qt::CheckState>(state)); });
    };
    box(chkMultisession_, &SessionOptions::multisession);
    box(cbMerge_, &SessionOptions::mergePreviousSession);
    auto mark = [this](QAction* action, bool SessionOptions::*field) {
        connect(action, &QAction::toggled, this, [this, field](bool on) { session_.*field = on; });
    };
    mark(mnuExtrasISOSettingsLevel2_, &SessionOptions::isoLevel2);
    mark(mnuExtrasISOSettingsJoliet_, &SessionOptions::isoJoliet);
    mark(mnuExtrasISOSettingsRockRidge_, &SessionOptions::isoRockRidge);
    mark(mnuExtrasBurnCDDATracks_, &SessionOptions::burnCddaTracks);
    mark(mnuExtrasAddDummyFile_, &SessionOptions::addDummyFile);
    mark(mnuExtrasInsertMRlogo_, &SessionOptions::insertMrLogo);
    mark(mnuExtrasBootsectorOnly_, &SessionOptions::bootsectorOnly);
    mark(mnuExtrasVerifyAfterBurning_, &SessionOptions::verifyAfterBurn);
    session_.burnSpeed = cboBurnSpeed_->currentText().toStdString();
    session_.mergePreviousSession = fromQt(cbMerge_->checkState());
    session_.multisession = fromQt(chkMultisession_->checkState());
}

bool MainWindow::formLoad(const std::vector<std::string>& args, const std::string& instanceLockFile) {
    const std::string socket = InstanceSocketFor(instanceLockFile);
    if (!instanceLock_.acquire(instanceLockFile)) {
        // The running copy takes the file (or just comes to the front); only when it
        // does not answer is the user told.
        if (HandOverToRunningCopy(socket, CommandLineText(args))) return false;
        interaction_->message(MessageKind::Error, "A previous instance of Wyvernkiln is already open.");
        return false;
    }
    if (instanceLock_.held()) {
        instanceServer_.listen(socket);
        connect(&instanceServer_, &InstanceServer::handedOver, this, &MainWindow::handedOver, Qt::UniqueConnection);
    }
    const ToolRegistry tools(AppFolder());
    const std::vector<std::string> missing = MissingRequiredFiles(tools);
    if (!missing.empty()) {
        for (const std::string& file : missing) std::cerr << "wyvernkiln: missing " << file << '\n';
        interaction_->message(MessageKind::Error, MissingFilesText(tools.toolsFolder(), missing));
        return false;
    }
    session_.discHeader = LoadDiscHeader();
    try {
        restoreOptions();
    } catch (const RuntimeError& error) {
        interaction_->message(MessageKind::Error, errorReport("Form_Load", "frmMain", error));
        return true;
    }
    cboDiscFormat_->setCurrentIndex(0);
    applyDiscFormatRules();
    const std::string imageFile = CommandLineText(args);
    if (imageFile.empty()) {
        discJugglerClicked();
    } else {
        txtFilename_->setText(QString::fromStdString(imageFile));
        cdImageBurnerClicked();
    }
    // Typing starts in the mode's path field.
    (imageFile.empty() ? txtFoldername_ : txtFilename_)->setFocus();
    return true;
}

// Each key in turn into its control; a value that does not convert stops here and
// leaves the later controls as they were designed.
void MainWindow::restoreOptions() {
    for (const SavedOption& option : kSavedOptions) {
        std::string value = ReadSetting(option.section, option.key);
        if (value.empty()) value = option.defaultValue;
        switch (option.kind) {
        case SavedKind::Text:
            findChild<QComboBox*>(option.control)->setCurrentText(QString::fromStdString(value));
            break;
        case SavedKind::Boolean:
            findChild<QAction*>(option.control)->setChecked(ToBoolean(value));
            break;
        case SavedKind::CheckState:
            findChild<QCheckBox*>(option.control)->setCheckState(toQt(ToCheckState(value)));
            break;
        }
    }
}

void MainWindow::formUnload() {
    for (const SavedOption& option : kSavedOptions) {
        std::string value;
        switch (option.kind) {
        case SavedKind::Text:
            value = findChild<QComboBox*>(option.control)->currentText().toStdString();
            break;
        case SavedKind::Boolean:
            value = BooleanText(findChild<QAction*>(option.control)->isChecked());
            break;
        case SavedKind::CheckState:
            value = std::to_string(fromQt(findChild<QCheckBox*>(option.control)->checkState()));
            break;
        }
        WriteSetting(option.section, option.key, value);
    }
}

void MainWindow::handedOver(const std::string& commandLineText) {
    // A job reads the fields it was started with until it ends: the file waits for it.
    if (jobRunning_) {
        pendingHandOver_ = commandLineText;
        return;
    }
    if (!commandLineText.empty()) {
        txtFilename_->setText(QString::fromStdString(commandLineText));
        cdImageBurnerClicked();
    }
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    formUnload();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible()) window->close();
    event->accept();
}

}  // namespace wk
