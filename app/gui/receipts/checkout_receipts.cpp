/*
 * Puts a sale's receipt on screen in a dialog, either from a request alone or from receipt data
 * built here for an offline sale. showOfflineReceipt awaits the cached profile, builds the
 * snapshot and hands it to openCheckoutReceipt, so both ways share one dialog and one test seam.
 * The calling widget is held in a QPointer, because it can be destroyed while a coroutine is
 * suspended. cacheTillReceiptProfile asks for the refresh of the profile that the offline path
 * reads later.
 */
#include "gui/receipts/checkout_receipts.h"

#include <QPointer>
#include <QWidget>

#include "base/net/api.h"
#include "base/util/app_error.h"
#include "gui/kit/message_bar.h"
#include "gui/receipts/checkout_receipt_dialog.h"
#include "gui/kit/dialog_ending.h"
#include "base/receipts/offline_receipt.h"
#include "print/receipts/receipt_rendering.h"
#include "base/receipts/till_receipt_store.h"
#include "gui/kit/test_seam.h"

namespace receipt_dialog_seam {
namespace {
TestSeam<Handler> g_seam;
}
void setHandler(Handler handler)
{
    g_seam.set(std::move(handler));
}
}  // namespace receipt_dialog_seam

namespace {


// Without an api the id is empty, while the name still comes from the caller.
Json fallbackProfile(const std::shared_ptr<Api> &api, const QString &businessName)
{
    const QString businessId = api ? api->businessId().value_or(QString()) : QString();
    return Json{{"id", json::toStd(businessId)},
                {"name", json::toStd(businessName)},
                {"currency", "KES"},
                {"footer", "Thank you for shopping with us."}};
}

}  // namespace

QCoro::Task<> openCheckoutReceipt(QWidget *context, std::shared_ptr<Api> api, ReceiptRequest request)
{
    // The seam is asked before the context and the api are checked, so a handler also receives
    // requests with a null context.
    if (receipt_dialog_seam::g_seam) {
        QCoro::Task<> handling = receipt_dialog_seam::g_seam(context, request);
        co_await std::move(handling);
        co_return;
    }
    QPointer<QWidget> caller(context);
    if (!caller)
        co_return;
    CheckoutReceiptDialog *dialog = nullptr;
    try {
        // A missing api is thrown so that it ends in the same fixed message as a dialog that fails
        // to construct.
        if (!api)
            throw AppError(QStringLiteral("The receipt needs a connection to the business."));
        dialog = new CheckoutReceiptDialog(std::move(api), std::move(request), caller);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
    } catch (...) {
        dialog = nullptr;
    }
    if (!dialog) {
        if (caller)
            message(caller, QString::fromUtf8(ReceiptCouldNotOpenText));
        co_return;
    }
    // The dialog is started before the await, which lasts until it closes. It deletes itself on
    // closing, so the pointer must not be used afterwards.
    QCoro::Task<int> running = runDialog(dialog);
    dialog->start();
    co_await std::move(running);
}

QCoro::Task<> showOfflineReceipt(QWidget *context, std::shared_ptr<Api> api, QString branchName,
                                 QString businessName, QString cashierName, Json products, Json sale,
                                 QString userId)
{
    QPointer<QWidget> caller(context);
    try {
        // The store gets a copy of api, which the fallback profile and the dialog still need.
        const TillReceiptStore store(api);
        QCoro::Task<std::optional<Json>> reading = store.profile();
        const std::optional<Json> cached = co_await std::move(reading);
        const Json profile = cached ? *cached : fallbackProfile(api, businessName);
        Json data = offlineReceiptData(branchName, profile, cashierName, products, sale);
        if (!caller)
            co_return;
        ReceiptRequest request;
        request.saleId = json::textAt(sale, "id");
        request.userId = userId;
        request.snapshot = std::move(data);
        request.automatic = true;
        QCoro::Task<> opening = openCheckoutReceipt(caller, std::move(api), std::move(request));
        co_await std::move(opening);
    } catch (...) {
        if (caller)
            message(caller, QString::fromUtf8(OfflineReceiptCouldNotOpenText));
    }
}

QCoro::Task<> cacheTillReceiptProfile(std::shared_ptr<Api> api)
{
    warmReceiptAssets();
    if (!api)
        co_return;
    const TillReceiptStore store(std::move(api));
    QCoro::Task<std::optional<Json>> refreshing = store.profile(true);
    co_await std::move(refreshing);
}
