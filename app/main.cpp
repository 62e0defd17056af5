// wyvernkiln: the window program.
#include "app/main_window.h"
#include "app/tool_console.h"
#include "services/instance.h"
#include "services/qt/qt_interaction.h"
#include "services/runner.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Taken before Qt removes the options it knows: every argument belongs to the image path.
    const std::vector<std::string> args(argv + 1, argv + argc);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Wyvernkiln");

    wk::MainWindow window;
    wk::QtInteraction interaction(&window);
    window.setInteraction(&interaction);
    wk::ToolConsole console(&window);
    wk::SetToolWatcher(&console);

    if (!window.formLoad(args, wk::DefaultInstanceLockFile())) return 0;
    window.showCentred();
    const int status = QApplication::exec();
    wk::SetToolWatcher(nullptr);
    return status;
}
