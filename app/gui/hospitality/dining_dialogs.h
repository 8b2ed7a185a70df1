#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

#include "base/util/json.h"

class Api;
class DiningBill;
class QWidget;

// The small dialogs of the "Tables & kitchen" page, each awaited over the page.
namespace dining_dialogs {

// "Mark order <status>?": the trimmed cancellation reason ("" unless cancelling) after
// "Confirm"; nothing after "Close" or a tap outside.
QCoro::Task<std::optional<QString>> confirmStatus(QWidget *context, QString status);

// A choice among records (value "id", label "name") with an optional reason, for "Move order to
// another table" and "Transfer waiter responsibility": the chosen id and the trimmed reason; the
// confirm button is enabled once a record is chosen. Nothing after "Close" or a tap outside.
struct Choice {
    QString title;
    QString text;
    QString choiceLabel;
    QString confirm;
};
QCoro::Task<std::optional<std::pair<QString, QString>>> chooseWithReason(QWidget *context, Choice choice, Json records);

// "Select items for this bill": the chosen lines once they pass the bill's checks; nothing after
// "Close" or a tap outside.
QCoro::Task<std::optional<Json>> chooseBill(QWidget *context, std::shared_ptr<DiningBill> bill);

// The write-off (or release) of an order's unpaid remainder; true once it was recorded.
QCoro::Task<bool> closeRemainder(QWidget *context, std::shared_ptr<Api> api, Json order, bool releaseOnly);

// "Add dining table" over the branches given; true once the table was made.
QCoro::Task<bool> addTable(QWidget *context, std::shared_ptr<Api> api, Json branches);

}  // namespace dining_dialogs
