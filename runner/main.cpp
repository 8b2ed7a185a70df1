// The host program: opens the main window "TAVOLY POS", starts the application library from
// the folder "data" beside the program and runs the event loop until the window is closed.

#include <QApplication>

#include <cstdio>

#include "command_line.h"
#include "engine.h"
#include "host_window.h"

int main(int argc, char **argv)
{
    // Copied before QApplication removes the options it understands itself.
    const QStringList arguments = command_line::fromArgv(argc, argv);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TAVOLY POS"));
    QApplication::setOrganizationName(QStringLiteral("TAVOLY"));
    QApplication::setApplicationVersion(QStringLiteral("0.8.5+18"));
    QApplication::setQuitOnLastWindowClosed(false);

    HostWindow window(EngineProject::fromDataFolder(QStringLiteral("data"), arguments));
    if (!window.openWindow(QStringLiteral("TAVOLY POS"), QPoint(10, 10), QSize(1280, 720))) {
        const QString reason = window.failure().isEmpty()
                                   ? QStringLiteral("The main window could not be created.")
                                   : window.failure();
        std::fprintf(stderr, "TAVOLY POS cannot start: %s\n", qPrintable(reason));
        return 1;
    }
    window.setQuitWhenClosed(true);
    return application.exec();
}
