#include "services/qt/qt_interaction.h"

#include "services/qt/burner_dialog.h"
#include "services/qt/file_list_dialog.h"
#include "services/qt/name_filters.h"

#include <QApplication>
#include <QFileDialog>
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

int ShowBox(QWidget* owner, MessageKind kind, const std::string& text, QMessageBox::StandardButtons buttons) {
    // The texts are plain (a path may hold '<'), and the error report's CR LF pairs
    // are line breaks of their own, so its blank line shows.
    QString shown = Local(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(IconOf(kind), MessageTitle(kind), shown, buttons, owner);
    box.setTextFormat(Qt::PlainText);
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

bool QtInteraction::ask(MessageKind kind, const std::string& text) {
    return ShowBox(owner(), kind, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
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

std::string QtInteraction::chooseSaveFile(const SaveRequest& request) {
    QFileDialog dialog(owner(), QStringLiteral("Save"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(QtNameFilters(request.filter));
    dialog.setDefaultSuffix(Local(request.defaultExtension));
    dialog.selectFile(Local(request.defaultName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return Local(QDir::toNativeSeparators(dialog.selectedFiles().first()));
}

bool QtInteraction::selectFile(const FileListDialog& request) {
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

}  // namespace wk
