// Driving modal dialogs from a widget test: the action runs on the next modal widget
// once it is shown, while the code under test waits in its exec().
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace wk::test {

// Runs action on the next visible modal widget other than `besides`. When none comes
// within five seconds the test fails and every modal widget is closed, so that a broken
// dialog cannot hang the run.
inline void OnNextModal(std::function<void(QWidget*)> action, QWidget* besides = nullptr) {
    auto* timer = new QTimer;
    auto* tries = new int(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, action, besides] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != besides && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            delete tries;
            action(modal);
            return;
        }
        if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
            delete tries;
            ADD_FAILURE() << "no modal dialog appeared";
            if (QWidget* open = QApplication::activeModalWidget()) open->close();
        }
    });
    timer->start();
}

}  // namespace wk::test
