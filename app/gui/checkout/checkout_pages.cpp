#include "gui/checkout/checkout_pages.h"

#include "base/net/api.h"
#include "base/session/session.h"
#include "gui/checkout/checkout_page.h"
#include "gui/checkout/daraja_requests_page.h"
#include "gui/checkout/daraja_settings_page.h"
#include "gui/shell/page_registry.h"

namespace {

// The M-Pesa pages start afresh for another business.
QString businessIdentity(const QString &key, const PageContext &context)
{
    return key + u'|' + (context.api ? context.api->businessId().value_or(QString()) : QString());
}

}  // namespace

void registerCheckoutPages(PageRegistry &registry)
{
    registry.add({
        .pageClass = shell_pages::PageClass::Checkout,
        // One till per business and handed-over record: a new hand-over or business starts anew.
        .identity = [](const QString &, const PageContext &context) {
            return shell_pages::checkoutIdentity(
                context.session ? context.session->scope() : QString(),
                context.document ? json::textAt(*context.document, "id") : QString());
        },
        .build = [](const QString &, const PageContext &context) -> QWidget * { return new CheckoutPage(context); },
    });
    registry.add({
        .pageClass = shell_pages::PageClass::MpesaRequests,
        .identity = businessIdentity,
        .build = [](const QString &, const PageContext &context) -> QWidget * { return new DarajaRequestsPage(context); },
    });
    registry.add({
        .pageClass = shell_pages::PageClass::MpesaSettings,
        .identity = businessIdentity,
        .build = [](const QString &, const PageContext &context) -> QWidget * { return new DarajaSettingsPage(context); },
    });
}
