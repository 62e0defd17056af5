// The window program's side of the tool runner. While a tool runs, the main window
// keeps repainting but takes no input (clicks, keys and the close box are dropped, not
// saved for later), so no second job can start. A tool run with showWindow 1 gets a
// console window with the command and the tool's live output; it closes when the tool ends.
// Given to a ProcessRunner as its watcher.
#pragma once

#include "services/runner.h"

#include <QObject>
#include <QPointer>
#include <QStringDecoder>

class QPlainTextEdit;
class QWidget;

namespace wk {

class ToolConsole : public QObject, public ToolWatcher {
    Q_OBJECT
public:
    explicit ToolConsole(QWidget* mainWindow);
    ~ToolConsole() override;

    void started(const Command& command, ConsoleWindow consoleWindow) override;
    void output(std::string_view bytes) override;
    void idle() override;
    void finished() override;

    // The open console window, or none.
    QWidget* window() const { return window_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* mainWindow_;
    QPointer<QWidget> window_;
    QPlainTextEdit* text_ = nullptr;
    QStringDecoder decoder_;
    // The last line, still open: text after a carriage return writes it anew, as a
    // terminal shows progress lines; CR LF ends it as LF does.
    QString openLine_;
    bool returned_ = false;
    bool running_ = false;
};

}  // namespace wk
