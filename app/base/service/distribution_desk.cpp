#include "base/service/distribution_desk.h"

#include "base/net/api.h"
#include "base/net/http_address.h"
#include "base/util/describe.h"
#include "base/util/document_download.h"
#include "base/util/form_query.h"

std::shared_ptr<DistributionDesk> DistributionDesk::open(std::shared_ptr<Api> api, QString role,
                                                         std::function<void()> changed, Session *session)
{
    return std::shared_ptr<DistributionDesk>(
        new DistributionDesk(std::move(api), std::move(role), std::move(changed), session));
}

DistributionDesk::DistributionDesk(std::shared_ptr<Api> api, QString role, std::function<void()> changed,
                                   Session *session)
    : m_scope(std::move(api), session), m_role(std::move(role)), m_changed(std::move(changed))
{ }

void DistributionDesk::changed() const
{
    if (m_changed && m_scope.current())
        m_changed();
}

QString DistributionDesk::firstPage(const QString &search)
{
    return QStringLiteral("/api/industry/distribution/orders/?")
           + form_query::join({{QStringLiteral("q"), search.trimmed()}});
}

QCoro::Task<> DistributionDesk::load(bool more)
{
    if (!m_scope.current() || !m_list.begin())
        co_return;
    const std::shared_ptr<DistributionDesk> self = shared_from_this();
    const std::optional<QString> address = m_list.address(more, firstPage(m_search));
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

void DistributionDesk::showError(QString error)
{
    if (!m_scope.current())
        return;
    m_list.fail(std::move(error));
    changed();
}

QList<DistributionDesk::Action> DistributionDesk::actions(const Json &order) const
{
    const QString status = json::textAt(order, "status");
    const bool manager = m_role != QLatin1String("employee");
    const bool dispatchable = status == QLatin1String("ready") || status == QLatin1String("returned");
    const bool dispatched = status == QLatin1String("dispatched");
    QList<Action> actions;
    if (manager && dispatchable) {
        actions.append({QStringLiteral("Dispatch"), QStringLiteral("dispatch"), true});
        actions.append({QStringLiteral("Reassign staff"), QStringLiteral("reassign"), false});
    }
    if (dispatched) {
        actions.append({QStringLiteral("Confirm delivery"), QStringLiteral("deliver"), true});
        actions.append({QStringLiteral("Delivery failed"), QStringLiteral("fail"), false});
    }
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
    return QString(name).replace(QLatin1Char('-'), QLatin1Char(' '));
}

QString DistributionDesk::noteLabel(const QString &name)
{
    return name == QLatin1String("deliver") ? QStringLiteral("Recipient confirmation / delivery reference")
                                            : QStringLiteral("Reason / route note");
}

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
    body["revision"] = json::at(order, "revision");
    body["reason"] = json::toStd(note.trimmed());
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

QCoro::Task<std::optional<QByteArray>> DistributionDesk::document(Json order)
{
    const std::shared_ptr<DistributionDesk> self = shared_from_this();
    try {
        QCoro::Task<QByteArray> fetching =
            downloadDocument(api(), http::apiPath({QStringLiteral("industry"), QStringLiteral("distribution"),
                                                   QStringLiteral("orders"), json::textAt(order, "id"),
                                                   QStringLiteral("document")}));
        QByteArray pdf = co_await std::move(fetching);
        if (m_scope.current())
            co_return pdf;
    } catch (...) {
        showError(describe(std::current_exception()));
    }
    co_return std::nullopt;
}

QString DistributionDesk::documentName(const Json &order)
{
    return QStringLiteral("TAVOLY_") + json::textAt(order, "reference");
}
