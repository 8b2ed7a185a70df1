#include "gui/service/service_pages.h"

#include "gui/service/service_desk_page.h"
#include "gui/shell/page_registry.h"

void registerServicePages(PageRegistry &registry)
{
    registry.add({
        .pageClass = shell_pages::PageClass::ServiceDesk,
        .build = [](const QString &, const PageContext &context) -> QWidget * { return new ServiceDeskPage(context); },
    });
}
