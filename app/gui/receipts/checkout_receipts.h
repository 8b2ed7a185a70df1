#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/receipts/receipt_request.h"
#include "base/util/json.h"

class Api;
class QWidget;

// Shows the receipt dialog for one sale over the calling screen and completes when it is
// closed. When the calling screen is gone nothing happens; when the dialog cannot be shown a
// transient message says so. Never fails.
QCoro::Task<> openCheckoutReceipt(QWidget *context, std::shared_ptr<Api> api, ReceiptRequest request);

inline constexpr const char *ReceiptCouldNotOpenText =
    "Sale saved. Receipt could not open; use Sales → Print / share receipt. Do not repeat checkout.";
inline constexpr const char *OfflineReceiptCouldNotOpenText =
    "Offline sale saved. Receipt could not open. Check Sync before retrying checkout.";

// The receipt of a sale queued offline, built on this device from the queued sale payload and
// shown through the receipt dialog, which prints or saves it as after any sale. The profile is
// the one cached for the business, or one made of the business name when none is. Completes
// when the dialog is closed; never fails, and the queued sale is never touched.
QCoro::Task<> showOfflineReceipt(QWidget *context, std::shared_ptr<Api> api, QString branchName,
                                 QString businessName, QString cashierName, Json products, Json sale,
                                 QString userId);

// Refreshes this till's cached receipt profile from the platform and warms the receipt assets;
// never fails. The session starts it, without waiting, on every refresh with a business.
QCoro::Task<> cacheTillReceiptProfile(std::shared_ptr<Api> api);

// Test seam: replaces the dialog. The handler receives every request instead of a dialog being
// shown (offline receipts arrive with their built snapshot). Pass an empty function to restore.
namespace receipt_dialog_seam {
using Handler = std::function<QCoro::Task<>(QWidget *context, const ReceiptRequest &request)>;
void setHandler(Handler handler);
}  // namespace receipt_dialog_seam
