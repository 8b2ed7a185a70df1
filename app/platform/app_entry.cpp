#include "platform/app_entry.h"

#include <QCoreApplication>
#include <QTimer>

#include "core/assets.h"
#include "core/tavoly_app.h"
#include "platform/platform.h"

extern "C" Q_DECL_EXPORT QWidget *tavoly_app_main(const AppEntryContext *context)
{
    if (!context)
        return nullptr;
    platform::install(context->registry);
    if (!context->assetsPath.isEmpty())
        Assets::setFolder(context->assetsPath);
    Assets::registerInterfaceFonts();
    auto *app = new TavolyApp;
    // The platform services are registered once the entry has returned: start after that.
    QTimer::singleShot(0, app, [app] { app->start(); });
    return app;
}
