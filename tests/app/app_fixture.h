// A main window over a temporary application folder that holds the twelve required
// files, with scripted answers in place of message boxes.
#pragma once

#include "app/main_window.h"
#include "app/startup.h"
#include "app/twips.h"
#include "services/paths.h"
#include "tests/support/temp_folder.h"
#include "tests/support/scripted_interaction.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace wk::test {

// The shown controls of one parent: each lies wholly inside it (nothing clipped), and no
// two of them overlap.
inline void ExpectLaidOutCleanly(const QWidget* parent) {
    std::vector<const QWidget*> shown;
    for (const QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isHidden() && !child->isWindow()) shown.push_back(child);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::string a = shown[i]->objectName().toStdString();
        EXPECT_TRUE(parent->rect().contains(shown[i]->geometry())) << a << " is clipped by " << parent->objectName().toStdString();
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                << a << " overlaps " << shown[j]->objectName().toStdString();
    }
}

class AppFixture : public ::testing::Test {
protected:
    AppFixture() {
        for (const char* name : {"audio.raw", "trackweld", "cdi4dc", "cdirip", "cdrecord", "IP.TMPL", "mkisofs", "mpg123",
                                 "newfile", "scramble", "sh-elf-objcopy", "sox"})
            app.write(std::string("tools/") + name, "");
        SetAppFolderOverride(app.str());
        restart();
    }
    ~AppFixture() override {
        window.reset();
        SetAppFolderOverride("");
    }

    // A new program run: a fresh window and no answers recorded.
    void restart() {
        window.reset();
        ui.asked.clear();
        window = std::make_unique<MainWindow>();
        window->setInteraction(&ui);
    }
    bool load(const std::vector<std::string>& args = {}) { return window->formLoad(args, lockFile()); }
    std::string lockFile() const { return app.str() + "/instance.lock"; }
    std::string settings() const { return app.read("tools/settings.ini"); }

    template <typename T>
    T* get(const char* name) const {
        T* found = window->findChild<T*>(name);
        if (!found) ADD_FAILURE() << "no control " << name;
        return found;
    }
    QAction* action(const char* name) const { return get<QAction>(name); }
    QAction* isoSettings() const { return get<QMenu>("mnuExtrasISOSettings")->menuAction(); }
    bool shown(const char* name) const { return !get<QWidget>(name)->isHidden(); }
    QComboBox* discFormats() const { return get<QComboBox>("cboDiscFormat"); }
    QStringList formatList() const {
        QStringList items;
        for (int i = 0; i < discFormats()->count(); ++i) items << discFormats()->itemText(i);
        return items;
    }
    // The user picks a disc format from the list.
    void pick(const QString& format) {
        const int index = discFormats()->findText(format);
        ASSERT_GE(index, 0) << format.toStdString();
        discFormats()->setCurrentIndex(index);
        emit discFormats()->activated(index);
    }

    TempFolder app;
    ScriptedInteraction ui;
    std::unique_ptr<MainWindow> window;
};

}  // namespace wk::test
