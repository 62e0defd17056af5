#include "trackweld/desktop.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include <cstdlib>

namespace trackweld {
namespace {

// The application object is made only when a dialog or box is shown, so that a
// conversion without them never starts the window system.
void EnsureApplication() {
    static int argc = 1;
    static char name[] = "trackweld";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
}

std::string LocalPath(const QString& path) { return path.toLocal8Bit().toStdString(); }

}  // namespace

bool DisplayAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

std::optional<std::string> AskForImage() {
    EnsureApplication();
    // Qt separates the patterns of a filter with blanks; "*" is every file here.
    QFileDialog dialog(nullptr, "Select CDI image to open...");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({"DiscJuggler image (*.cdi *.cdr)", "All files (*)"});
    dialog.setDefaultSuffix("cdi");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return LocalPath(dialog.selectedFiles().first());
}

std::optional<OutputChoice> AskForOutput() {
    EnsureApplication();
    const QStringList filters = {"Nero DAO image (*.nrg)", "Nero TAO image (*.nrg)", "All files (*)"};
    QFileDialog dialog(nullptr, "Enter destination NRG image...");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix("nrg");
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile("image.nrg");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return OutputChoice{LocalPath(dialog.selectedFiles().first()),
                        static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
}

void ShowErrorBox(const std::string& text) {
    EnsureApplication();
    QMessageBox box(QMessageBox::Critical, "Error", QString::fromLocal8Bit(text.c_str()), QMessageBox::Ok);
    box.exec();
}

}  // namespace trackweld
