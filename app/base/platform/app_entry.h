#pragma once

#include <QString>
#include <QStringList>

class PlatformRegistry;
class QWidget;

// What the host hands the application library when it starts it. The layout is shared by the
// host and the library, which are built together.
struct AppEntryContext {
    PlatformRegistry *registry = nullptr;  // filled by the host right after the entry returns
    QStringList arguments;                 // the command line without the program path
    QString assetsPath;                    // the folder of fonts and images
};

// The application's entry. It answers the root view, or nullptr when it cannot start. The root
// view has the signal firstFrameReady(), raised once the start-up has finished and the view
// holds its first complete picture; the host shows its window only then. The entry must not
// use the platform services before control returns to the event loop: the host registers
// them after the entry returns.
extern "C" {
using AppEntryFunction = QWidget *(*)(const AppEntryContext *context);
inline constexpr const char *AppEntrySymbol = "tavoly_app_main";
}
