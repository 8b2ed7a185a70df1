#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "base/session/branch_access.h"
#include "base/util/json.h"

// What the "Tables & kitchen" page offers, decided from the order's status and mode, the user's
// role and the branches where the dining module is on. Pure functions, so the whole matrix is
// tested without a widget; the page only shows what they answer.
namespace dining_rules {

inline constexpr const char *Module = "hospitality";

// One entry of the status choice list: the value asked for in the query and its label.
struct StatusFilter {
    QString value;
    QString label;
};
const QList<StatusFilter> &statusFilters();

// The orders list address: "/api/industry/dining/orders/", with "?status=" and the filter's
// value when there is one.
QString ordersPath(const QString &statusFilter);

// The buttons of one order card, in the order the card shows them.
struct CardActions {
    QStringList statuses;  // one button per allowed status, labelled with the status itself
    bool kitchenTicket = true;
    bool bill = false;
    bool moveTable = false;
    bool assignWaiter = false;
    bool writeOff = false;
    bool releaseUnused = false;
    QStringList receipts;  // "Receipt " + the bill's receipt, one per bill
};
CardActions cardActions(const Json &order, const QString &role, const BranchAccess &access);

// The header's buttons apart from the title, the toggle, the status list and refresh.
struct HeaderActions {
    bool menuChoices = false;
    bool newOrder = false;  // enabled (it is always shown)
    bool addTable = false;
    bool report = false;
};
HeaderActions headerActions(const QString &role, const BranchAccess &access);

// The card's texts.
QString cardTitle(const Json &order);
QString cardSubtitle(const Json &order);
QStringList cardLines(const Json &order);

// A table tile: the colour of its symbol and its texts.
enum class TableLook { Free, Busy, Closed };
TableLook tableLook(const Json &table);
QString tableDetails(const Json &table);
QString tableOccupancy(const Json &table);
// "Close table" or "Reopen table"; empty when the role may do neither.
QString tableAvailabilityLabel(const Json &table, const QString &role);
// The body that flips a table: its id and the opposite of its "active" (a missing value counts
// as closed, so the table reopens).
Json tableAvailabilityBody(const Json &table);

// The status change: its confirmation title and the body it posts.
QString statusTitle(const QString &status);
Json statusBody(const Json &order, const QString &status, const QString &reason);

// A new table: its body with a client id made by the caller.
Json newTableBody(const QString &id, const QString &branch, const QString &name, const QString &seats);

// The shown texts of the page.
inline constexpr const char *NoOrders = "No orders in this view.";
inline constexpr const char *StatusNotice =
    "Sending to the kitchen reserves stock. Payment and physical stock posting still happen at checkout. "
    "Cancelling a queued, unprepared order releases its holds.";

}  // namespace dining_rules
