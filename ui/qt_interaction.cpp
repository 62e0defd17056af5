#include "ui/qt_interaction.h"

#include "check/disc_check.h"
#include "ui/check_dialog.h"

#include "ui/burner_dialog.h"
#include "ui/file_list_dialog.h"
#include "services/dialogs.h"
#include "ui/name_filters.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

namespace wk {
namespace {

QMessageBox::Icon IconOf(MessageKind kind) {
    switch (kind) {
    case MessageKind::Error: return QMessageBox::Critical;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Question: return QMessageBox::Question;
    case MessageKind::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

QString Local(const std::string& text) { return QString::fromLocal8Bit(text.data(), qsizetype(text.size())); }
std::string Local(const QString& text) { return text.toLocal8Bit().toStdString(); }

int ShowBox(QWidget* owner, MessageKind kind, const std::string& text, QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) {
    // The texts are plain (a path may hold '<'), and the error report's CR LF pairs
    // are line breaks of their own, so its blank line shows.
    QString shown = Local(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A box stands centred on its owner; before the window is shown (start-up's
    // messages) it has none and stands centred on the screen.
    QMessageBox box(IconOf(kind), MessageTitle(kind), shown, buttons, owner && owner->isVisible() ? owner : nullptr);
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    return box.exec();
}

}  // namespace

const char* MessageTitle(MessageKind kind) {
    switch (kind) {
    case MessageKind::Error: return "Error";
    case MessageKind::Warning: return "Warning";
    case MessageKind::Question: return "Question";
    case MessageKind::Information: return "Information";
    }
    return "";
}

QtInteraction::QtInteraction(QWidget* parent) : parent_(parent) {}

QWidget* QtInteraction::owner() const {
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal : parent_;
}

void QtInteraction::message(MessageKind kind, const std::string& text) {
    ShowBox(owner(), kind, text, QMessageBox::Ok);
}

bool QtInteraction::ask(MessageKind kind, const std::string& text, DefaultButton button) {
    return ShowBox(owner(), kind, text, QMessageBox::Yes | QMessageBox::No,
                   button == DefaultButton::No ? QMessageBox::No : QMessageBox::Yes) == QMessageBox::Yes;
}

std::string QtInteraction::chooseFolder(const std::string& instruction) {
    QFileDialog dialog(owner(), Local(instruction));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(QDir::homePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return Local(QDir::toNativeSeparators(dialog.selectedFiles().first()));
}

std::string QtInteraction::chooseOpenFile(const std::string& filter, bool mustExist) {
    QFileDialog dialog(owner(), QStringLiteral("Open"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(QtNameFilters(filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return Local(QDir::toNativeSeparators(dialog.selectedFiles().first()));
}

namespace {

// A save dialog that settles the typed name (SettledSaveName) before its own accept
// step, which asks about replacing an existing file: so the question always concerns
// the file that is written. A folder's name still opens the folder.
class SaveFileDialog : public QFileDialog {
public:
    SaveFileDialog(QWidget* owner, std::string defaultExtension)
        : QFileDialog(owner, QStringLiteral("Save")), defaultExtension_(std::move(defaultExtension)) {}

    void accept() override {
        const QStringList chosen = selectedFiles();
        auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (chosen.size() == 1 && name != nullptr && !QFileInfo(chosen.first()).isDir()) {
            const QString settled = Local(SettledSaveName(Local(chosen.first()), defaultExtension_));
            if (settled != chosen.first()) name->setText(settled);
        }
        QFileDialog::accept();
    }

private:
    std::string defaultExtension_;
};

}  // namespace

std::string QtInteraction::chooseSaveFile(const SaveRequest& request) {
    SaveFileDialog dialog(owner(), request.defaultExtension);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(QtNameFilters(request.filter));
    dialog.selectFile(Local(request.defaultName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return Local(QDir::toNativeSeparators(dialog.selectedFiles().first()));
}

bool QtInteraction::selectFile(const FileListDialog& request) {
    if (!request.prompt.empty()) message(MessageKind::Warning, request.prompt);
    FileListSelectionDialog dialog(request, owner());
    return dialog.run();
}

bool QtInteraction::selectBurner(const BurnerDialog& request) {
    BurnerSelectionDialog dialog(request, owner());
    return dialog.run();
}

bool QtInteraction::selectCddaTracks(const CddaTrackDialog& request) {
    CddaTrackSelectionDialog dialog(request, owner());
    return dialog.run();
}

bool QtInteraction::offerDiscCheck(const std::function<check::Report()>& makeReport) {
    if (!ask(MessageKind::Question, kOfferCheckQuestion)) return true;
    CheckDialog dialog(makeReport(), true, owner());
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace wk
