/*
 * Turns an order or table record, the user's role and the branch access into what the dining page
 * shows and into the bodies it posts. The functions work from their arguments alone and keep no
 * state between calls, so a changed record or role takes effect by asking again. The value of an
 * entry from statusFilters() goes to ordersPath(), and a status offered by cardActions() goes on
 * to statusTitle() and statusBody().
 */
#include "base/hospitality/dining_rules.h"

#include <QRegularExpression>
#include <QUrl>

namespace dining_rules {

namespace {

const QString Administrator = QStringLiteral("administrator");
const QString Employee = QStringLiteral("employee");

bool isStatus(const QString &status, std::initializer_list<const char *> statuses)
{
    for (const char *candidate : statuses) {
        if (status == QLatin1String(candidate))
            return true;
    }
    return false;
}

}  // namespace

const QList<StatusFilter> &statusFilters()
{
    // Built on the first call and shared by reference afterwards. The empty value of the first
    // entry is what makes ordersPath() leave the query off.
    static const QList<StatusFilter> filters = {
        {QString(), QStringLiteral("Active orders")},
        {QStringLiteral("kitchen"), QStringLiteral("Kitchen queue")},
        {QStringLiteral("preparing"), QStringLiteral("Preparing")},
        {QStringLiteral("ready"), QStringLiteral("Ready to serve")},
        {QStringLiteral("served"), QStringLiteral("Served, awaiting bills")},
        {QStringLiteral("billed"), QStringLiteral("Billed orders")},
        {QStringLiteral("cancelled"), QStringLiteral("Cancelled orders")},
    };
    return filters;
}

QString ordersPath(const QString &statusFilter)
{
    const QString path = QStringLiteral("/api/industry/dining/orders/");
    // "kitchen" ends the address with "?status=kitchen". Encoding keeps a space or "&" in the
    // value from changing the query.
    return statusFilter.isEmpty() ? path
                                  : path + QStringLiteral("?status=") + QUrl::toPercentEncoding(statusFilter);
}

CardActions cardActions(const Json &order, const QString &role, const BranchAccess &access)
{
    CardActions actions;
    const QString status = json::textAt(order, "status");
    const bool dining = access.allows(json::at(order, "branch"), QString::fromLatin1(Module));
    // The test is for not being an employee, so the administrator and every other role count as
    // manager here.
    const bool manager = role != Employee;
    if (dining) {
        for (const Json &entry : json::at(order, "allowed_states")) {
            const QString next = json::text(entry);
            // Keeps the record's order. Allowed states "ready" and "cancelled" give an employee
            // only "ready" and a manager both.
            if (next != QLatin1String("cancelled") || manager)
                actions.statuses.append(next);
        }
    }
    // Decided by exclusion: a status not named here counts as open.
    const bool open = !isStatus(status, {"billed", "cancelled"});
    actions.bill = dining && isStatus(status, {"ready", "served"});
    actions.moveTable = dining && manager && open && json::textAt(order, "mode") == QLatin1String("dine_in");
    actions.assignWaiter = dining && manager && open;
    // Write-off and release overlap but differ at the ends: "kitchen" offers only the release,
    // "served" only the write-off, "preparing" and "ready" both.
    actions.writeOff = dining && manager && isStatus(status, {"preparing", "ready", "served"});
    actions.releaseUnused = dining && manager && isStatus(status, {"kitchen", "preparing", "ready"});
    // Receipts depend neither on the role nor on the module, so they stay listed where the other
    // buttons are withheld.
    for (const Json &bill : json::at(order, "bills"))
        actions.receipts.append(QStringLiteral("Receipt ") + json::textAt(bill, "receipt"));
    return actions;
}

HeaderActions headerActions(const QString &role, const BranchAccess &access)
{
    HeaderActions actions;
    actions.menuChoices = role == Administrator;
    actions.newOrder = access.any(QString::fromLatin1(Module));
    actions.addTable = role == Administrator;
    actions.report = role != Employee;
    return actions;
}

QString cardTitle(const Json &order)
{
    return json::textAt(order, "table_name") + QStringLiteral(" · ") + json::textAt(order, "reference");
}

QString cardSubtitle(const Json &order)
{
    return json::textAt(order, "branch_name") + QStringLiteral(" · ") + json::textAt(order, "waiter_name")
           + QStringLiteral(" · ") + json::textAt(order, "status");
}

QStringList cardLines(const Json &order)
{
    QStringList lines;
    for (const Json &line : json::at(order, "lines")) {
        QString text = json::textAt(line, "quantity") + QStringLiteral(" × ") + json::textAt(line, "description")
                       + QStringLiteral(" · unpaid ") + json::textAt(line, "remaining_quantity");
        // A line without instructions ends with its unpaid quantity rather than a bare " · ".
        const QString instructions = json::textAt(line, "instructions");
        if (!instructions.isEmpty())
            text += QStringLiteral(" · ") + instructions;
        lines.append(text);
    }
    return lines;
}

TableLook tableLook(const Json &table)
{
    if (json::at(table, "active") != Json(true))
        return TableLook::Closed;
    // Free needs an integer count of exactly 0. A missing count, or a count sent as text, shows
    // the table as busy rather than free.
    const Json &open = json::at(table, "open_orders");
    return open.is_number_integer() && open.get<long long>() == 0 ? TableLook::Free : TableLook::Busy;
}

QString tableDetails(const Json &table)
{
    QString text = json::textAt(table, "branch_name");
    if (!json::at(table, "seats").is_null())
        text += QStringLiteral(" · ") + json::textAt(table, "seats") + QStringLiteral(" seats");
    return text;
}

QString tableOccupancy(const Json &table)
{
    // Tested before the count, as in tableLook(), so a closed table reads "Closed" even when
    // orders are still open on it.
    if (json::at(table, "active") != Json(true))
        return QStringLiteral("Closed");
    return json::textAt(table, "open_orders") + QStringLiteral(" active order(s)");
}

QString tableAvailabilityLabel(const Json &table, const QString &role)
{
    if (role != Administrator)
        return QString();
    return json::at(table, "active") == Json(true) ? QStringLiteral("Close table") : QStringLiteral("Reopen table");
}

Json tableAvailabilityBody(const Json &table)
{
    Json body = Json::object();
    body["id"] = json::at(table, "id");
    // The same test as in tableAvailabilityLabel(), so "Close table" posts false and "Reopen
    // table" posts true.
    body["active"] = json::at(table, "active") != Json(true);
    return body;
}

QString statusTitle(const QString &status)
{
    QString shown = status;
    shown.replace(QLatin1Char('_'), QLatin1Char(' '));
    return QStringLiteral("Mark order ") + shown + QLatin1Char('?');
}

Json statusBody(const Json &order, const QString &status, const QString &reason)
{
    Json body = Json::object();
    // Sent back as it was loaded, so the post names the revision the user was looking at.
    body["revision"] = json::at(order, "revision");
    body["status"] = json::toStd(status);
    // The key is sent with every status, but a reason typed for anything other than a cancellation
    // is replaced by empty text.
    body["reason"] = json::toStd(status == QLatin1String("cancelled") ? reason.trimmed() : QString());
    return body;
}

Json newTableBody(const QString &id, const QString &branch, const QString &name, const QString &seats)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    Json body = Json::object();
    body["id"] = json::toStd(id);
    body["branch"] = json::toStd(branch);
    body["name"] = json::toStd(name.trimmed());
    bool ok = false;
    const long long count = seats.trimmed().toLongLong(&ok);
    // The pattern admits only digits with an optional sign, and ok turns false when the number
    // overflows. " 4 " and "+4" give 4, while "4.5", an empty field and a number too large for
    // long long give null.
    body["seats"] = whole.match(seats.trimmed()).hasMatch() && ok ? Json(count) : Json();
    return body;
}

}  // namespace dining_rules
