// The Qt module of trackweld, loaded as the program loads it, with its dialogs and
// its box answered by a timer.
#include "run_program.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>

namespace trackweld::test {
namespace {

void* Module() {
    static void* module = dlopen((std::string(WK_TEST_APP_DIR) + "tools/libtrackweld_desktop.so").c_str(), RTLD_NOW);
    return module;
}

template <typename Function>
Function* Find(const char* name) {
    EXPECT_NE(Module(), nullptr) << dlerror();
    return Module() ? reinterpret_cast<Function*>(dlsym(Module(), name)) : nullptr;
}

// Runs `answer` on the modal widget of type W as soon as it shows.
template <typename W>
void WhenShown(std::function<void(W*)> answer) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* widget = qobject_cast<W*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(widget);
        }
    });
    timer->start(10);
}

std::string Taken(char* chosen) {
    std::string text = chosen ? chosen : "<cancelled>";
    std::free(chosen);
    return text;
}

TEST(TrackweldDesktop, OpenDialog) {
    ScratchFolder dir;
    Spit(dir.path() / "game.cdi", {1, 2, 3});
    auto* ask = Find<char*()>("trackweld_ask_image");
    ASSERT_NE(ask, nullptr);
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Select CDI image to open...");
        EXPECT_EQ(dialog->nameFilters(), (QStringList{"DiscJuggler image (*.cdi *.cdr)", "All files (*)"}));
        EXPECT_EQ(dialog->selectedNameFilter(), "DiscJuggler image (*.cdi *.cdr)");
        EXPECT_EQ(dialog->defaultSuffix(), "cdi");
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        dialog->setDirectory(QString::fromStdString(dir.path().string()));
        dialog->selectFile("game.cdi");
        static_cast<QDialog*>(dialog)->accept();  // through the public base, as the OK button does
    });
    EXPECT_EQ(Taken(ask()), (dir.path() / "game.cdi").string());
    WhenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(Taken(ask()), "<cancelled>");
}

TEST(TrackweldDesktop, SaveDialogGivesTheFileType) {
    ScratchFolder dir;
    auto* ask = Find<char*(int*)>("trackweld_ask_output");
    ASSERT_NE(ask, nullptr);
    const char* filters[] = {"Nero DAO image (*.nrg)", "Nero TAO image (*.nrg)", "All files (*)"};
    for (int type = 1; type <= 3; ++type) {
        SCOPED_TRACE(type);
        WhenShown<QFileDialog>([&](QFileDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Enter destination NRG image...");
            EXPECT_EQ(dialog->nameFilters(), (QStringList{filters[0], filters[1], filters[2]}));
            EXPECT_EQ(dialog->selectedNameFilter(), filters[0]);
            EXPECT_EQ(dialog->defaultSuffix(), "nrg");
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
            EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith("/image.nrg"));
            dialog->setDirectory(QString::fromStdString(dir.path().string()));
            dialog->selectNameFilter(filters[type - 1]);
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");  // the user types a name
            if (!name) {
                ADD_FAILURE() << "no name field";
                dialog->reject();
                return;
            }
            name->setText("out");
            static_cast<QDialog*>(dialog)->accept();  // through the public base, as the OK button does
        });
        int fileType = 0;
        EXPECT_EQ(Taken(ask(&fileType)), (dir.path() / "out.nrg").string());
        EXPECT_EQ(fileType, type);
    }
    WhenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    int fileType = 0;
    EXPECT_EQ(Taken(ask(&fileType)), "<cancelled>");
}

TEST(TrackweldDesktop, ErrorBox) {
    auto* show = Find<void(const char*)>("trackweld_show_error");
    ASSERT_NE(show, nullptr);
    bool seen = false;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        seen = true;
        EXPECT_EQ(box->windowTitle(), "Error");
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->text(), "Could not save track");
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        box->button(QMessageBox::Ok)->click();
    });
    show("Could not save track");
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace trackweld::test
