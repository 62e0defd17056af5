// The Browse button on the real main window: the fields it fills, the whole folder name
// as label with focus and selection on it, and the Multisession box by extension.
#include "app/main_window.h"
#include "tests/support/scripted_interaction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace wk::test {
namespace {

class BrowseWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window.setInteraction(&ui);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    template <typename T>
    T* child(const char* name) {
        T* widget = window.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void clickBrowse() { child<QAbstractButton>("imgBrowse")->click(); }

    ScriptedInteraction ui;
    MainWindow window;
};

TEST_F(BrowseWindow, FolderModeTakesTheWholeNameAsSelectedLabel) {
    window.discJugglerClicked();
    const std::string name(40, 'N');
    ui.choices = {"/games/" + name};
    clickBrowse();
    auto* label = child<QLineEdit>("txtCDlabel");
    EXPECT_EQ(child<QLineEdit>("txtFoldername")->text().toStdString(), "/games/" + name);
    EXPECT_EQ(label->text().toStdString(), name);
    EXPECT_EQ(label->selectedText(), label->text());
    EXPECT_TRUE(label->hasFocus());
    EXPECT_EQ(window.session().cdLabel, name);

    ui.choices = {"/games/Sonic"};
    clickBrowse();
    EXPECT_EQ(label->text(), "Sonic");
    EXPECT_EQ(label->maxLength(), 32);  // typing stays limited to 32 characters
    ui.choices = {""};
    clickBrowse();
    EXPECT_EQ(child<QLineEdit>("txtFoldername")->text(), "/games/Sonic");
}

// The long name is kept whole, but typing never makes a label longer than 32 characters:
// an edit that shortens the long name keeps it, typing into it adds nothing, and a label
// typed in its place stops at 32.
TEST_F(BrowseWindow, TypingAfterALongFolderNameStopsAtThirtyTwo) {
    window.discJugglerClicked();
    ui.choices = {"/games/" + std::string(40, 'N')};
    clickBrowse();
    auto* label = child<QLineEdit>("txtCDlabel");
    label->end(false);
    QTest::keyClick(label, Qt::Key_Backspace);
    EXPECT_EQ(label->text().toStdString(), std::string(39, 'N'));
    QTest::keyClicks(label, "ab");
    EXPECT_EQ(label->text().toStdString(), std::string(39, 'N'));
    label->selectAll();
    QTest::keyClicks(label, QString(40, u'x'));
    EXPECT_EQ(label->text().toStdString(), std::string(32, 'x'));
}

TEST_F(BrowseWindow, ImageBurnerShowsMultisessionForIsoOnly) {
    window.cdImageBurnerClicked();
    auto* multisession = child<QCheckBox>("chkMultisession");
    ui.choices = {"/images/game.iso"};
    clickBrowse();
    EXPECT_EQ(child<QLineEdit>("txtFilename")->text(), "/images/game.iso");
    EXPECT_TRUE(multisession->isVisible());
    ui.choices = {"/images/image.cdi"};
    clickBrowse();
    EXPECT_FALSE(multisession->isVisible());
    ui.choices = {""};
    clickBrowse();
    EXPECT_EQ(child<QLineEdit>("txtFilename")->text(), "/images/image.cdi");
}

}  // namespace
}  // namespace wk::test
