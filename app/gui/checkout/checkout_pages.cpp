#include "gui/checkout/checkout_pages.h"

#include "base/session/session.h"
#include "gui/checkout/checkout_page.h"
#include "gui/shell/page_registry.h"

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
}
