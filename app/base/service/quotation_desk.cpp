/*
 * Lists quotations through the DeskModel base, with a search text and an active-only filter that
 * are both read at each load. For one quotation it decides the card's buttons, writes the card's
 * lines and builds the address and body of a state change. Status, expiry and role are taken from
 * the data each time and not stored, so a card follows the record it is given.
 */
#include "base/service/quotation_desk.h"

#include "base/net/api.h"
#include "base/net/http_address.h"
#include "base/util/form_query.h"

QuotationDesk::QuotationDesk(Inputs inputs, QObject *parent)
    : DeskModel(std::move(inputs), QStringLiteral("Invalid pagination address"), parent)
{ }

QString QuotationDesk::firstPage(const QString &search, bool activeOnly)
{
    QString path = QStringLiteral("/api/industry/quotations/?")
                   + form_query::join({{QStringLiteral("q"), search.trimmed()}});
    // The query already holds the q pair, so the filter is joined with "&". When the filter is off
    // the field is left out, not sent as false.
    if (activeOnly)
        path += QStringLiteral("&active=true");
    return path;
}

QCoro::Task<> QuotationDesk::load(bool more)
{
    QCoro::Task<> loading = loadList(firstPage(m_search, m_activeOnly), more);
    co_await std::move(loading);
}

// While a load is running the call is dropped and the flag keeps its old value, so the filter does
// not drift from the list being fetched. Otherwise the list is read again from its first page.
QCoro::Task<> QuotationDesk::setActiveOnly(bool activeOnly)
{
    if (busy())
        co_return;
    m_activeOnly = activeOnly;
    QCoro::Task<> loading = load();
    co_await std::move(loading);
}

// An open quotation can be accepted and an accepted one converted, in both cases only before
// expiry.
QuotationDesk::CardActions QuotationDesk::actions(const Json &quotation) const
{
    CardActions actions;
    const QString status = json::textAt(quotation, "status");
    // Only the JSON value true counts as expired; a text "true" does not.
    const bool expired = json::at(quotation, "expired") == Json(true);
    actions.accept = status == QLatin1String("open") && !expired;
    actions.convert = status == QLatin1String("accepted") && !expired;
    // Expiry plays no part here. For a manager, an accepted quotation that has expired loses
    // convert but keeps cancel.
    actions.cancel = role() != QLatin1String("employee")
                     && (status == QLatin1String("open") || status == QLatin1String("accepted"));
    return actions;
}

QString QuotationDesk::cardTitle(const Json &quotation) const
{
    return json::textAt(quotation, "reference") + QStringLiteral(" · ")
           + json::textAt(quotation, "customer_name");
}

// The state line comes first, then one line per quoted item, then the totals. An item reads like
// "3 × Paint @ 12.50", with quantity and price shown as the record gives them.
QStringList QuotationDesk::cardLines(const Json &quotation) const
{
    QStringList lines;
    QString state =
        json::textAt(quotation, "branch_name") + QStringLiteral(" · ") + json::textAt(quotation, "status");
    if (json::at(quotation, "expired") == Json(true))
        state += QStringLiteral(" · Expired");
    lines << state + QStringLiteral(" · Valid through ") + json::textAt(quotation, "expires_on");
    for (const Json &line : json::at(quotation, "lines"))
        lines << json::textAt(line, "quantity") + QStringLiteral(" × ") + json::textAt(line, "description")
                     + QStringLiteral(" @ ") + json::textAt(line, "unit_price");
    const Json &totals = json::at(quotation, "totals");
    lines << QStringLiteral("Total ") + json::textAt(totals, "total") + QStringLiteral(" · Tax ")
                 + json::textAt(totals, "tax");
    return lines;
}

// The revision is copied as JSON and keeps its type. The note goes in as given, without trimming,
// so a caller that wants it trimmed must do so first.
Json QuotationDesk::stateBody(const QString &operationId, const Json &quotation, const QString &status,
                              const QString &note)
{
    Json body = Json::object();
    body["operation_id"] = json::toStd(operationId);
    body["revision"] = json::at(quotation, "revision");
    body["status"] = json::toStd(status);
    body["reason"] = json::toStd(note);
    return body;
}

QString QuotationDesk::statePath(const Json &quotation)
{
    return http::apiPath({QStringLiteral("industry"), QStringLiteral("quotations"),
                          json::textAt(quotation, "id"), QStringLiteral("state")});
}

// Any status other than "accepted" gets the cancel title, so a further state would need its own
// case here.
QString QuotationDesk::stateTitle(const QString &status)
{
    return status == QLatin1String("accepted") ? QStringLiteral("Record customer acceptance")
                                               : QStringLiteral("Cancel quotation");
}

// Works on a full copy, so the listed quotation does not gain the extra key. An existing "_kind"
// would be overwritten in the copy.
Json QuotationDesk::handOverMap(const Json &quotation)
{
    Json map = quotation;
    map["_kind"] = "quotation";
    return map;
}

QString QuotationDesk::documentPath(const Json &quotation)
{
    return http::apiPath({QStringLiteral("industry"), QStringLiteral("quotations"),
                          json::textAt(quotation, "id"), QStringLiteral("document")});
}

QString QuotationDesk::documentName(const Json &quotation)
{
    return QStringLiteral("TAVOLY_") + json::textAt(quotation, "reference");
}
