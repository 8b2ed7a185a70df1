/*
 * Makes three pages reachable: two are registered with a page class, an identity and a builder,
 * and the third is installed as a callback in the records page services.
 */
#include "gui/catalogue/import_pricing_pages.h"

#include "base/session/session.h"
#include "gui/catalogue/document_import_page.h"
#include "gui/catalogue/pricing_desk_page.h"
#include "gui/catalogue/restocking_page.h"
#include "gui/records/records_page_services.h"
#include "gui/shell/page_registry.h"

namespace {

// A page keeps what it loaded while the user and business stay; another business starts anew.
QString pageIdentity(const QString &key, const PageContext &context)
{
    // A key "k" with a session scope "s" gives "k|s"; without a session the part after the bar is
    // empty.
    return key + u'|' + (context.session ? context.session->scope() : QString());
}

}  // namespace

void registerImportPricingPages(PageRegistry &registry)
{
    registry.add({
        .pageClass = shell_pages::PageClass::Restocking,
        .identity = pageIdentity,
        .build = [](const QString &, const PageContext &context) -> QWidget * { return new RestockingPage(context); },
    });
    registry.add({
        .pageClass = shell_pages::PageClass::Pricing,
        .identity = pageIdentity,
        .build = [](const QString &, const PageContext &context) -> QWidget * { return new PricingDeskPage(context); },
    });
    recordsPageServices().openDocumentImport = [](QWidget *context) -> QCoro::Task<> {
        // The callback's task ends when the import page's own task ends, so a caller that awaits
        // it waits for the whole import.
        QCoro::Task<> importing = openDocumentImport(context);
        co_await std::move(importing);
    };
}
