// The Qt side of trackweld's desktop: a module that the program loads only when it
// shows a dialog or a box, so that a conversion never maps the window system.
// Names come back as malloc'ed strings, released by the caller with free().
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include <cstdlib>
#include <cstring>

namespace {

// One application object for the run, unless the host already made one.
void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "trackweld";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
}

char* Copied(const QString& path) { return strdup(path.toLocal8Bit().constData()); }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) char* trackweld_ask_image() {
    EnsureApplication();
    // Qt separates the patterns of a filter with blanks; "*" is every file here.
    QFileDialog dialog(nullptr, "Select CDI image to open...");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({"DiscJuggler image (*.cdi *.cdr)", "All files (*)"});
    dialog.setDefaultSuffix("cdi");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return nullptr;
    return Copied(dialog.selectedFiles().first());
}

__attribute__((visibility("default"))) char* trackweld_ask_output(int* fileType) {
    EnsureApplication();
    const QStringList filters = {"Nero DAO image (*.nrg)", "Nero TAO image (*.nrg)", "All files (*)"};
    QFileDialog dialog(nullptr, "Enter destination NRG image...");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix("nrg");
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile("image.nrg");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return nullptr;
    *fileType = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return Copied(dialog.selectedFiles().first());
}

__attribute__((visibility("default"))) void trackweld_show_error(const char* text) {
    EnsureApplication();
    QMessageBox box(QMessageBox::Critical, "Error", QString::fromLocal8Bit(text), QMessageBox::Ok);
    box.exec();
}

}  // extern "C"
