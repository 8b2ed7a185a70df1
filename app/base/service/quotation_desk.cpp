#include "base/service/quotation_desk.h"

#include "base/net/api.h"
#include "base/net/http_address.h"
#include "base/util/describe.h"
#include "base/util/document_download.h"
#include "base/util/form_query.h"

std::shared_ptr<QuotationDesk> QuotationDesk::open(std::shared_ptr<Api> api, QString role,
                                                   std::function<void()> changed, Session *session)
{
    return std::shared_ptr<QuotationDesk>(
        new QuotationDesk(std::move(api), std::move(role), std::move(changed), session));
}

QuotationDesk::QuotationDesk(std::shared_ptr<Api> api, QString role, std::function<void()> changed,
                             Session *session)
    : m_scope(std::move(api), session), m_role(std::move(role)), m_changed(std::move(changed))
{ }

void QuotationDesk::changed() const
{
    if (m_changed && m_scope.current())
        m_changed();
}

QString QuotationDesk::firstPage(const QString &search, bool activeOnly)
{
    QString path = QStringLiteral("/api/industry/quotations/?")
                   + form_query::join({{QStringLiteral("q"), search.trimmed()}});
    if (activeOnly)
        path += QStringLiteral("&active=true");
    return path;
}

QCoro::Task<> QuotationDesk::load(bool more)
{
    if (!m_scope.current() || !m_list.begin())
        co_return;
    const std::shared_ptr<QuotationDesk> self = shared_from_this();
    const std::optional<QString> address = m_list.address(more, firstPage(m_search, m_activeOnly));
    if (!address) {
        m_list.end();
        co_return;
    }
    changed();
    try {
        QCoro::Task<Json> reading = m_list.readPage(api(), *address);
        const Json page = co_await std::move(reading);
        QCoro::Task<Json> readingWorkspace = api()->get(QStringLiteral("/api/industry/workspace/"));
        const Json workspace = co_await std::move(readingWorkspace);
        if (!m_scope.current())
            co_return;
        m_list.succeed(page, more);
        m_access = BranchAccess::fromWorkspace(workspace);
    } catch (...) {
        if (!m_scope.current())
            co_return;
        m_list.fail(describe(std::current_exception()));
    }
    m_list.end();
    changed();
}

QCoro::Task<> QuotationDesk::setActiveOnly(bool activeOnly)
{
    if (busy())
        co_return;
    m_activeOnly = activeOnly;
    QCoro::Task<> loading = load();
    co_await std::move(loading);
}

void QuotationDesk::showError(QString error)
{
    if (!m_scope.current())
        return;
    m_list.fail(std::move(error));
    changed();
}

QuotationDesk::CardActions QuotationDesk::actions(const Json &quotation) const
{
    CardActions actions;
    const QString status = json::textAt(quotation, "status");
    const bool expired = json::at(quotation, "expired") == Json(true);
    actions.accept = status == QLatin1String("open") && !expired;
    actions.convert = status == QLatin1String("accepted") && !expired;
    actions.cancel = m_role != QLatin1String("employee")
                     && (status == QLatin1String("open") || status == QLatin1String("accepted"));
    return actions;
}

QString QuotationDesk::cardTitle(const Json &quotation) const
{
    return json::textAt(quotation, "reference") + QStringLiteral(" · ")
           + json::textAt(quotation, "customer_name");
}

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

QString QuotationDesk::stateTitle(const QString &status)
{
    return status == QLatin1String("accepted") ? QStringLiteral("Record customer acceptance")
                                               : QStringLiteral("Cancel quotation");
}

Json QuotationDesk::handOverMap(const Json &quotation)
{
    Json map = quotation;
    map["_kind"] = "quotation";
    return map;
}

QCoro::Task<std::optional<QByteArray>> QuotationDesk::document(Json quotation)
{
    const std::shared_ptr<QuotationDesk> self = shared_from_this();
    try {
        QCoro::Task<QByteArray> fetching = downloadDocument(
            api(), http::apiPath({QStringLiteral("industry"), QStringLiteral("quotations"),
                                  json::textAt(quotation, "id"), QStringLiteral("document")}));
        QByteArray pdf = co_await std::move(fetching);
        if (m_scope.current())
            co_return pdf;
    } catch (...) {
        showError(describe(std::current_exception()));
    }
    co_return std::nullopt;
}

QString QuotationDesk::documentName(const Json &quotation)
{
    return QStringLiteral("TAVOLY_") + json::textAt(quotation, "reference");
}
