/*
 * Gives the registry a builder for the Account page, which ignores its string argument and takes
 * all it needs from the page context.
 */
#include "gui/account/account_pages.h"

#include "gui/account/account_page.h"
#include "gui/shell/page_registry.h"

void registerAccountPages(PageRegistry &registry)
{
    registry.add({
        .pageClass = shell_pages::PageClass::Account,
        .build = [](const QString &, const PageContext &context) -> QWidget * {
            return new AccountPage(context.api, context.administrator, context.describe, context.session);
        },
    });
}
