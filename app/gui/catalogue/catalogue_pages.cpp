#include "gui/catalogue/catalogue_pages.h"

#include "base/session/session.h"
#include "gui/catalogue/catalogue_studio_page.h"
#include "gui/shell/page_registry.h"

void registerCataloguePages(PageRegistry &registry)
{
    registry.add({
        .pageClass = shell_pages::PageClass::CatalogueStudio,
        // The studio keeps its pending photograph replacements while it stays on show for one
        // sign-in and business.
        .identity = [](const QString &key, const PageContext &context) {
            return key + u'|' + (context.session ? context.session->scope() : QString());
        },
        .build = [](const QString &, const PageContext &context) -> QWidget * {
            return new CatalogueStudioPage(context);
        },
    });
}
