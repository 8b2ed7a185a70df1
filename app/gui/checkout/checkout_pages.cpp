/*
 * Connects the checkout area to the rest of the workspace. It first fills the records browser's
 * service hooks with the till's credit dialog and document buttons, then adds three page classes
 * to the registry. Each registration pairs an identity function, which turns the page context into
 * a string, with a build function that creates the page widget from the same context.
 */
#include "gui/checkout/checkout_pages.h"

#include "base/net/api.h"
#include "base/session/session.h"
#include "gui/checkout/checkout_page.h"
#include "gui/checkout/customer_credit_dialog.h"
#include "gui/checkout/daraja_requests_page.h"
#include "gui/checkout/daraja_settings_page.h"
#include "gui/receipts/document_button.h"
#include "gui/receipts/transfer_document_button.h"
#include "gui/records/records_page_services.h"
#include "gui/shell/page_registry.h"

namespace {

// The M-Pesa pages start afresh for another business.
QString businessIdentity(const QString &key, const PageContext &context)
{
    // With key "k" and business "b7" this gives "k|b7"; without an api or a business id it gives
    // "k|". The separator keeps the end of the key from running into the start of the id.
    return key + u'|' + (context.api ? context.api->businessId().value_or(QString()) : QString());
}

// The records browser shows a customer's credit account and the stock and transfer documents
// through the till's own dialog and buttons.
void connectRecordsServices()
{
    RecordsPageServices &records = recordsPageServices();
    // The hooks are plain assignments, so running this again replaces them instead of adding a
    // second set.
    records.showCustomerCredit = [](QWidget *context, std::shared_ptr<Api> api, Json customer,
                                    bool isAdministrator) -> QCoro::Task<bool> {
        QCoro::Task<bool> showing = showCustomerCredit(context, std::move(api), std::move(customer), isAdministrator);
        co_return co_await std::move(showing);
    };
    records.documentButton = [](QWidget *parent, std::shared_ptr<Api> api, QString kind,
                                DescribeFunction describe) -> QWidget * {
        return new DocumentButton(std::move(api), std::move(kind), std::move(describe), parent);
    };
    records.transferDocumentButton = [](QWidget *parent, std::shared_ptr<Api> api, QString id,
                                        DescribeFunction describe) -> QWidget * {
        return new TransferDocumentButton(std::move(api), std::move(id), std::move(describe), parent);
    };
}

}  // namespace

void registerCheckoutPages(PageRegistry &registry)
{
    connectRecordsServices();
    registry.add({
        .pageClass = shell_pages::PageClass::Checkout,
        // One till per business and handed-over record: a new hand-over or business starts anew.
        .identity = [](const QString &, const PageContext &context) {
            // A missing session or document is passed on as an empty string, so a till opened
            // without a handed-over record is told apart by its session scope alone.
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
