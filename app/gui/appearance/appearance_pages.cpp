/*
 * Gives the registry a builder for the appearance page; the string argument is unused, and the
 * context supplies the API, describe function and session.
 */
#include "gui/appearance/appearance_pages.h"

#include "gui/appearance/appearance_settings_page.h"
#include "gui/shell/page_registry.h"

void registerAppearancePages(PageRegistry &registry)
{
    registry.add({
        .pageClass = shell_pages::PageClass::Appearance,
        .build = [](const QString &, const PageContext &context) -> QWidget * {
            return new AppearanceSettingsPage(context.api, context.describe, context.session);
        },
    });
}
