#include "app/tool_console.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWindow>

namespace wk {

namespace {

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

}  // namespace

ToolConsole::ToolConsole(QWidget* mainWindow)
    : mainWindow_(mainWindow), decoder_(QStringConverter::System) {}

ToolConsole::~ToolConsole() {
    if (running_) qApp->removeEventFilter(this);
    delete window_;
}

void ToolConsole::started(const Command& command, ConsoleWindow consoleWindow) {
    running_ = true;
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    if (consoleWindow != ConsoleWindow::Shown) return;

    decoder_.resetState();
    openLine_.clear();
    returned_ = false;
    window_ = new QWidget(mainWindow_, Qt::Window);
    window_->setObjectName("toolConsole");
    window_->setAttribute(Qt::WA_DeleteOnClose);
    window_->setWindowTitle(QString::fromStdString(command.program));
    text_ = new QPlainTextEdit(window_);
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QPalette colours = text_->palette();
    colours.setColor(QPalette::Base, QColor(12, 12, 12));
    colours.setColor(QPalette::Text, QColor(204, 204, 204));
    text_->setPalette(colours);
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
    text_->setPlainText("$ " + QString::fromStdString(QuotedForReading(command)));
    text_->appendPlainText(QString());
    window_->resize(680, 340);
    if (mainWindow_) {
        QRect placed(QPoint(), window_->size());
        placed.moveCenter(mainWindow_->frameGeometry().center());
        window_->move(placed.topLeft());
    }
    window_->show();
}

void ToolConsole::output(std::string_view bytes) {
    if (!window_) return;
    const QString text = decoder_.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    QStringList done;
    for (QChar c : text) {
        if (c == '\n') {
            done << openLine_;
            openLine_.clear();
        } else if (c == '\r') {
            returned_ = true;
            continue;
        } else {
            if (returned_) openLine_.clear();
            openLine_ += c;
        }
        returned_ = false;
    }
    // The last block of the text is the open line: finished lines replace it and a new
    // open line follows them.
    QTextCursor cursor(text_->document()->lastBlock());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(done.isEmpty() ? openLine_ : done.join('\n') + '\n' + openLine_);
    text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
}

void ToolConsole::idle() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void ToolConsole::finished() {
    running_ = false;
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    if (window_) {
        delete window_;
        text_ = nullptr;
    }
}

bool ToolConsole::eventFilter(QObject* watched, QEvent* event) {
    if (!running_) return false;
    if (event->type() == QEvent::Close && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::Shortcut || event->type() == QEvent::ShortcutOverride) return true;
    if (!isUserInput(event->type())) return false;
    // The console's own output may be scrolled and copied; nothing else takes input.
    if (window_) {
        if (watched == window_->windowHandle()) return false;
        if (watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == window_ || window_->isAncestorOf(widget)) return false;
        }
    }
    return true;
}

}  // namespace wk
