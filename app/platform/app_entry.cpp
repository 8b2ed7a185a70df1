#include "platform/app_entry.h"

#include <QTimer>

#include "core/root_view.h"
#include "platform/platform.h"

extern "C" Q_DECL_EXPORT QWidget *tavoly_app_main(const AppEntryContext *context)
{
    if (!context)
        return nullptr;
    platform::install(context->registry);
    auto *root = new RootView;
    // The start-up runs once the host has registered the platform services.
    QTimer::singleShot(0, root, [root] { root->markReady(); });
    return root;
}
