#include "base/hospitality/dining_desk.h"

#include <QPointer>

#include "base/hospitality/dining_rules.h"
#include "base/session/list_within.h"
#include "base/session/request_scope.h"
#include "base/util/document_download.h"
#include "base/util/document_name.h"
#include "base/util/form_query.h"
#include "base/net/api.h"
#include "base/util/describe.h"
#include "base/net/http_address.h"

#include <QUrl>

namespace {

// Thrown to leave a load whose desk, sign-in or business has changed: nothing is applied.
struct Dropped {};

const QString TablesPath = QStringLiteral("/api/industry/dining/tables/");

QString orderPath(const Json &order, const QString &action = QString())
{
    QStringList segments = {QStringLiteral("industry"), QStringLiteral("dining"), QStringLiteral("orders"),
                            json::textAt(order, "id")};
    if (!action.isEmpty())
        segments.append(action);
    return http::apiPath(segments);
}

Json choiceBody(const Json &order, const char *key, const QString &value, const QString &reason)
{
    Json body = Json::object();
    body["revision"] = json::at(order, "revision");
    body[key] = json::toStd(value);
    body["reason"] = json::toStd(reason.trimmed());
    return body;
}

}  // namespace

DiningDesk::DiningDesk(std::shared_ptr<Api> api, Session *session, QString role, Hooks hooks, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_session(session), m_role(std::move(role)), m_hooks(std::move(hooks))
{
}

void DiningDesk::redraw()
{
    if (m_hooks.changed)
        m_hooks.changed();
}

void DiningDesk::setLoading(bool loading)
{
    m_loads += loading ? 1 : -1;
    m_loading = m_loads > 0;
    redraw();
}

void DiningDesk::showFailure(const std::exception_ptr &failure)
{
    m_error = describe(failure);
    redraw();
}

QCoro::Task<> DiningDesk::load()
{
    const RequestScope scope(m_api, m_session, this);
    setLoading(true);
    try {
        QCoro::Task<Json> workspaceTask = scope.api()->get(QStringLiteral("/api/industry/workspace/"));
        const Json workspace = co_await std::move(workspaceTask);
        if (!scope.stillSame())
            throw Dropped{};
        QCoro::Task<Json> ordersTask = scope.api()->list(dining_rules::ordersPath(m_statusFilter));
        Json orders = co_await std::move(ordersTask);
        if (!scope.stillSame())
            throw Dropped{};
        QCoro::Task<Json> tablesTask = scope.api()->list(TablesPath);
        Json tables = co_await std::move(tablesTask);
        if (scope.stillSame()) {
            m_orders = std::move(orders);
            m_tables = std::move(tables);
            m_access = BranchAccess::fromWorkspace(workspace);
            m_error.clear();
            ++m_generation;
        }
    } catch (...) {
        if (scope.stillSame())
            m_error = describe(std::current_exception());
    }
    if (scope.ownerAlive())
        setLoading(false);
}

QCoro::Task<> DiningDesk::chooseStatus(QString status)
{
    m_statusFilter = std::move(status);
    redraw();
    auto awaited = load();
    co_await std::move(awaited);
}

void DiningDesk::toggleTablesView()
{
    m_tablesView = !m_tablesView;
    redraw();
}

QCoro::Task<> DiningDesk::change(QByteArray method, QString path, Json body)
{
    const RequestScope scope(m_api, m_session, this);
    try {
        QCoro::Task<Json> sending = scope.api()->writeRecord(method, path, std::move(body));
        co_await std::move(sending);
    } catch (...) {
        if (scope.stillSame())
            showFailure(std::current_exception());
        co_return;
    }
    if (scope.stillSame()) {
        auto awaited2 = load();
        co_await std::move(awaited2);
    }
}

QCoro::Task<> DiningDesk::changeStatus(Json order, QString status, QString reason)
{
    auto awaited3 = change("POST", orderPath(order), dining_rules::statusBody(order, status, reason));
    co_await std::move(awaited3);
}

QCoro::Task<> DiningDesk::moveTable(Json order, QString table, QString reason)
{
    auto awaited4 = change("POST", orderPath(order, QStringLiteral("move-table")), choiceBody(order, "table", table, reason));
    co_await std::move(awaited4);
}

QCoro::Task<> DiningDesk::reassign(Json order, QString waiter, QString reason)
{
    auto awaited5 = change("POST", orderPath(order, QStringLiteral("reassign")), choiceBody(order, "waiter", waiter, reason));
    co_await std::move(awaited5);
}

QCoro::Task<> DiningDesk::flipTable(Json table)
{
    auto awaited6 = change("PUT", TablesPath, dining_rules::tableAvailabilityBody(table));
    co_await std::move(awaited6);
}

QCoro::Task<> DiningDesk::download(QString path, QString fileName)
{
    const RequestScope scope(m_api, m_session, this);
    try {
        QCoro::Task<QByteArray> fetching = downloadPdf(scope.api(), path);
        const QByteArray bytes = co_await std::move(fetching);
        if (!scope.stillSame() || !m_hooks.share)
            co_return;
        QCoro::Task<> sharing = m_hooks.share(bytes, safeDocumentName(fileName));
        co_await std::move(sharing);
    } catch (...) {
        if (scope.stillSame())
            showFailure(std::current_exception());
    }
}

QCoro::Task<> DiningDesk::report()
{
    auto awaited7 = download(QStringLiteral("/api/industry/dining/report/?download=pdf"), QStringLiteral("TAVOLY_Dining_Today.pdf"));
    co_await std::move(awaited7);
}

QCoro::Task<> DiningDesk::ticket(Json order)
{
    auto awaited8 = download(orderPath(order, QStringLiteral("ticket")), json::textAt(order, "reference") + QStringLiteral("_Kitchen.pdf"));
    co_await std::move(awaited8);
}

QCoro::Task<std::optional<Json>> DiningDesk::listFor(QString path)
{
    QPointer<DiningDesk> self(this);
    auto awaited9 = listWithin(RequestScope(m_api, m_session, this), path, [self](std::exception_ptr failure) {
        if (self)
            self->showFailure(failure);
    });
    co_return co_await std::move(awaited9);
}

QCoro::Task<std::optional<Json>> DiningDesk::destinationTables(Json order)
{
    QCoro::Task<std::optional<Json>> listing = listFor(TablesPath);
    const std::optional<Json> tables = co_await std::move(listing);
    if (!tables)
        co_return std::nullopt;
    Json kept = Json::array();
    for (const Json &table : *tables) {
        if (json::textAt(table, "branch") == json::textAt(order, "branch") && json::at(table, "active") == Json(true)
            && json::textAt(table, "id") != json::textAt(order, "table"))
            kept.push_back(table);
    }
    co_return kept;
}

QCoro::Task<std::optional<Json>> DiningDesk::otherWaiters(Json order)
{
    QCoro::Task<std::optional<Json>> listing =
        listFor(QStringLiteral("/api/industry/dining/waiters/?") + form_query::join({{QStringLiteral("branch"), json::textAt(order, "branch")}}));
    const std::optional<Json> waiters = co_await std::move(listing);
    if (!waiters)
        co_return std::nullopt;
    Json kept = Json::array();
    for (const Json &waiter : *waiters) {
        if (json::textAt(waiter, "id") != json::textAt(order, "waiter"))
            kept.push_back(waiter);
    }
    co_return kept;
}

QCoro::Task<std::optional<Json>> DiningDesk::allBranches()
{
    auto awaited10 = listFor(QStringLiteral("/api/branches/"));
    co_return co_await std::move(awaited10);
}
