// What the dialog widget tests press and picture: a button by its caption, and the
// window as the screen shows it when the screenshot script asks for pictures.
#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace wk::test {

inline QPushButton* ButtonNamed(QWidget* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text().remove(u'&') == text) return button;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

inline void Click(QWidget* dialog, const QString& text) {
    if (QPushButton* button = ButtonNamed(dialog, text)) button->click();
}

// The window as the screen shows it, frame and caption included where a window manager
// draws them; only with WK_SCREENSHOT_DIR set (the screenshot script under Xvfb).
inline void SaveScreenshot(QWidget* window, const char* name) {
    const QByteArray dir = qgetenv("WK_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QTest::qWait(400);  // let the window manager frame and paint it
    const QRect frame = window->frameGeometry();
    QPixmap picture = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    EXPECT_TRUE(picture.save(QString::fromLocal8Bit(dir) + "/" + name));
}

}  // namespace wk::test
