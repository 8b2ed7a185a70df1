/*
 * Decides for a page class which widget shows it and which text identifies it. Depending on the
 * class, the identity comes from the business, from the session scope and document, or from the
 * page key. build creates a new widget on each call.
 */
#include "core/page_factory.h"

#include "core/account_page.h"
#include "checkout/checkout_page.h"
#include "core/api.h"
#include "core/appearance_settings_page.h"
#include "core/page_label.h"
#include "core/placeholder_page.h"
#include "core/session.h"
#include "core/sync_page.h"
#include "gui/service/service_desk_page.h"

namespace page_factory {

using shell_pages::PageClass;

QString identityFor(PageClass pageClass, const QString &key, const PageContext &context)
{
    switch (pageClass) {
    case PageClass::MpesaRequests:
    case PageClass::MpesaSettings:
        // Choosing another business changes the identity; with no api or no business it is empty.
        return context.api ? context.api->businessId().value_or(QString()) : QString();
    case PageClass::Checkout:
        // A missing session or document counts as an empty text.
        return shell_pages::checkoutIdentity(
            context.session ? context.session->scope() : QString(),
            context.document ? json::textAt(*context.document, "id") : QString());
    case PageClass::Records:
        return key;
    case PageClass::Liquor:
        // "Wines & spirits" and the liquor "Dashboard" show one desk.
        return QString();
    default:
        return key;
    }
}

QWidget *build(PageClass pageClass, const QString &key, const PageContext &context)
{
    switch (pageClass) {
    case PageClass::Sync:
        return new SyncPage(context);
    case PageClass::Account:
        return new AccountPage(context.api, context.administrator, context.describe, context.session);
    case PageClass::Appearance:
        return new AppearanceSettingsPage(context.api, context.describe, context.session);
    case PageClass::Checkout:
        return new CheckoutPage(context);
    case PageClass::ServiceDesk:
        return new ServiceDeskPage(context);
    // A class without a case gets a placeholder labelled from its key. A new page needs a case
    // here, and one in identityFor if its state depends on more than the key.
    default:
        return new PlaceholderPage(label(key));
    }
}

}  // namespace page_factory
