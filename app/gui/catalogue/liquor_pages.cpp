#include "gui/catalogue/liquor_pages.h"

#include "base/session/session.h"
#include "gui/catalogue/liquor_desk_page.h"
#include "gui/shell/page_registry.h"

void registerLiquorPages(PageRegistry &registry)
{
    // One desk per signed-in user and business; "Dashboard" and "Wines & spirits" are two pages.
    registry.add({
        .pageClass = shell_pages::PageClass::Liquor,
        .identity = [](const QString &key, const PageContext &context) {
            return key + u'|' + (context.session ? context.session->scope() : QString());
        },
        .build = [](const QString &, const PageContext &context) -> QWidget * { return new LiquorDeskPage(context); },
    });
}
