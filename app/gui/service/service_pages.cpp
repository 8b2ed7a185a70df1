/*
 * Gives the page registry one builder for each of the five service and after-sales desks, keyed by
 * page class, so that the registry can make these pages without knowing their types.
 */
#include "gui/service/service_pages.h"

#include "gui/service/distribution_desk_page.h"
#include "gui/service/quotation_desk_page.h"
#include "gui/service/serial_desk_page.h"
#include "gui/service/service_desk_page.h"
#include "gui/service/warranty_desk_page.h"
#include "gui/shell/page_registry.h"

// No page is built here; each one is constructed when its builder runs. The builders pass only the
// context and no parent, so the caller must give the returned widget an owner. They capture
// nothing and thus do not depend on the lifetime of the registry reference.
void registerServicePages(PageRegistry &registry)
{
    registry.add({
        .pageClass = shell_pages::PageClass::ServiceDesk,
        .build = [](const QString &, const PageContext &context) -> QWidget * {
            return new ServiceDeskPage(context);
        },
    });
    registry.add({
        .pageClass = shell_pages::PageClass::Quotations,
        .build = [](const QString &, const PageContext &context) -> QWidget * {
            return new QuotationDeskPage(context);
        },
    });
    registry.add({
        .pageClass = shell_pages::PageClass::Serials,
        .build = [](const QString &, const PageContext &context) -> QWidget * {
            return new SerialDeskPage(context);
        },
    });
    registry.add({
        .pageClass = shell_pages::PageClass::Warranties,
        .build = [](const QString &, const PageContext &context) -> QWidget * {
            return new WarrantyDeskPage(context);
        },
    });
    registry.add({
        .pageClass = shell_pages::PageClass::Distribution,
        .build = [](const QString &, const PageContext &context) -> QWidget * {
            return new DistributionDeskPage(context);
        },
    });
}
