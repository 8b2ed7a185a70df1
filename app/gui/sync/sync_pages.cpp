/*
 * Registers the builder for the Sync page class: it ignores its text argument and returns a
 * SyncPage without a parent.
 */
#include "gui/sync/sync_pages.h"

#include "gui/shell/page_registry.h"
#include "gui/sync/sync_page.h"

void registerSyncPages(PageRegistry &registry)
{
    registry.add({
        .pageClass = shell_pages::PageClass::Sync,
        .build = [](const QString &, const PageContext &context) -> QWidget * { return new SyncPage(context); },
    });
}
