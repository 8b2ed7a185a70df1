/*
 * Lists delivery orders through the DeskModel base and turns an order's JSON into what its card
 * shows and what its requests send. load() builds the first-page address from the stored search
 * text and leaves paging to loadList(). actions() picks the buttons from status and role, and the
 * name in a chosen Action then feeds actionTitle(), noteLabel() and actionPath(). The static
 * helpers keep no state and work from their arguments alone.
 */
#include "base/service/distribution_desk.h"

#include "base/net/api.h"
#include "base/net/http_address.h"
#include "base/util/form_query.h"

DistributionDesk::DistributionDesk(Inputs inputs, QObject *parent)
    : DeskModel(std::move(inputs), QStringLiteral("Invalid pagination address"), parent)
{ }

QString DistributionDesk::firstPage(const QString &search)
{
    return QStringLiteral("/api/industry/distribution/orders/?")
           + form_query::join({{QStringLiteral("q"), search.trimmed()}});
}

// The search text is read here, so setSearch() by itself fetches nothing and takes effect at the
// next load.
QCoro::Task<> DistributionDesk::load(bool more)
{
    QCoro::Task<> loading = loadList(firstPage(m_search), more);
    co_await std::move(loading);
}

// Buttons appear in the order they are appended. A manager sees Dispatch, Reassign staff and
// Cancel before dispatch on a "ready" order, while an employee sees none. A status that matches no
// test gives an empty list.
QList<DistributionDesk::Action> DistributionDesk::actions(const Json &order) const
{
    const QString status = json::textAt(order, "status");
    // Any role other than the exact text "employee" counts as manager here, an empty one included.
    const bool manager = role() != QLatin1String("employee");
    // A returned order can be dispatched again, but the cancel test further down accepts "ready"
    // alone.
    const bool dispatchable = status == QLatin1String("ready") || status == QLatin1String("returned");
    const bool dispatched = status == QLatin1String("dispatched");
    QList<Action> actions;
    if (manager && dispatchable) {
        actions.append({QStringLiteral("Dispatch"), QStringLiteral("dispatch"), true});
        actions.append({QStringLiteral("Reassign staff"), QStringLiteral("reassign"), false});
    }
    // Not tied to the role: an employee can report the outcome of a dispatched order.
    if (dispatched) {
        actions.append({QStringLiteral("Confirm delivery"), QStringLiteral("deliver"), true});
        actions.append({QStringLiteral("Delivery failed"), QStringLiteral("fail"), false});
    }
    // Custody can come back from an order on the road, a failed one or a delivered one. For a
    // manager, a "dispatched" order therefore shows three buttons: the two above and this one.
    if (manager && (dispatched || status == QLatin1String("failed") || status == QLatin1String("delivered")))
        actions.append({QStringLiteral("Receive returned custody"), QStringLiteral("receive-return"), false});
    if (manager && status == QLatin1String("ready"))
        actions.append({QStringLiteral("Cancel before dispatch"), QStringLiteral("cancel"), false});
    return actions;
}

QString DistributionDesk::cardTitle(const Json &order) const
{
    return json::textAt(order, "recipient") + QStringLiteral(" · ") + json::textAt(order, "status");
}

QStringList DistributionDesk::cardLines(const Json &order) const
{
    // Three fixed lines come first, followed by one for each item of the order, such as "Rice · 5
    // bag".
    QStringList lines{json::textAt(order, "reference") + QStringLiteral(" · ")
                          + json::textAt(order, "branch_name") + QStringLiteral(" · ")
                          + json::textAt(order, "staff_name"),
                      json::textAt(order, "contact") + QStringLiteral(" · ") + json::textAt(order, "address"),
                      QStringLiteral("Original receipt: ") + json::textAt(order, "sale_receipt")};
    for (const Json &line : json::at(order, "lines"))
        lines << json::textAt(line, "description") + QStringLiteral(" · ") + json::textAt(line, "quantity")
                     + QLatin1Char(' ') + json::textAt(line, "unit");
    return lines;
}

QString DistributionDesk::actionTitle(const QString &name)
{
    // QString::replace changes the string in place, so it works on a copy of the const name.
    return QString(name).replace(QLatin1Char('-'), QLatin1Char(' '));
}

// The label alone differs between actions: the typed text goes into "reason" for a delivery as
// well.
QString DistributionDesk::noteLabel(const QString &name)
{
    return name == QLatin1String("deliver") ? QStringLiteral("Recipient confirmation / delivery reference")
                                            : QStringLiteral("Reason / route note");
}

// The action name is the last segment, so it must be the hyphenated name and not the result of
// actionTitle(). Order 12 with "fail" ends in orders, 12, fail.
QString DistributionDesk::actionPath(const Json &order, const QString &name)
{
    return http::apiPath({QStringLiteral("industry"), QStringLiteral("distribution"),
                          QStringLiteral("orders"), json::textAt(order, "id"), name});
}

Json DistributionDesk::actionBody(const QString &operationId, const Json &order, const QString &note,
                                  const std::optional<QString> &staff)
{
    Json body = Json::object();
    body["operation_id"] = json::toStd(operationId);
    // Copied as JSON, so the revision keeps the type it had in the order instead of becoming text.
    body["revision"] = json::at(order, "revision");
    body["reason"] = json::toStd(note.trimmed());
    // An absent choice leaves the key out, but a choice that holds an empty text is still sent.
    if (staff)
        body["assigned_to"] = json::toStd(*staff);
    return body;
}

QString DistributionDesk::staffOptionsPath(const QString &branch)
{
    // The branch id is encoded like any query value, so an id cannot add a field of its own.
    return QStringLiteral("/api/industry/distribution/staff-options/?")
           + form_query::join({{QStringLiteral("branch"), branch}});
}

QString DistributionDesk::documentPath(const Json &order)
{
    return http::apiPath({QStringLiteral("industry"), QStringLiteral("distribution"),
                          QStringLiteral("orders"), json::textAt(order, "id"), QStringLiteral("document")});
}

// The name carries no extension.
QString DistributionDesk::documentName(const Json &order)
{
    return QStringLiteral("TAVOLY_") + json::textAt(order, "reference");
}
