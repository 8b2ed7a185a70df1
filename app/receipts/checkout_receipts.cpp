/*
 * Routes receipt requests to one process-wide handler, or shows a message when none is set. The
 * offline path reduces its sale to a request and joins the same route, so both behave alike once
 * the request is built.
 */
#include "receipts/checkout_receipts.h"

#include <QPointer>
#include <QWidget>

#include "core/api.h"
#include "core/message_bar.h"

// Until the receipt dialog lands, the sale is recorded and the cashier is told where to find the
// receipt.
namespace receipt_dialog_seam {
namespace {
Handler g_handler;
}
void setHandler(Handler handler)
{
    g_handler = std::move(handler);
}
Handler &handler()
{
    return g_handler;
}
}  // namespace receipt_dialog_seam

QCoro::Task<> openCheckoutReceipt(QWidget *context, std::shared_ptr<Api> api, ReceiptRequest request)
{
    Q_UNUSED(api);
    if (receipt_dialog_seam::handler()) {
        // The request is a parameter of this coroutine and lives in its frame, so it outlasts the
        // handler's suspensions.
        co_await receipt_dialog_seam::handler()(context, request);
        co_return;
    }
    // Without a context widget there is nowhere to show the message, and the call ends silently.
    if (context)
        message(context, QStringLiteral("Sale saved. Receipt could not open; use Sales → Print / share receipt. "
                                        "Do not repeat checkout."));
}

QCoro::Task<> showOfflineReceipt(QWidget *context, std::shared_ptr<Api> api, QString branchName,
                                 QString businessName, QString cashierName, Json products, Json sale,
                                 QString userId)
{
    Q_UNUSED(branchName);
    Q_UNUSED(businessName);
    Q_UNUSED(cashierName);
    Q_UNUSED(products);
    ReceiptRequest request;
    request.saleId = json::textAt(sale, "id");
    request.userId = userId;
    request.automatic = true;
    co_await openCheckoutReceipt(context, std::move(api), std::move(request));
}

QCoro::Task<> cacheTillReceiptProfile(std::shared_ptr<Api> api)
{
    Q_UNUSED(api);
    co_return;
}
