/*
 * Lists serial units page by page with the sale exceptions beside them, decides the actions a role
 * may take on a unit, and builds the paths and bodies of the writes. load stores its results in
 * m_list and m_exceptions, then m_changed tells the page to look again. The builders are static
 * and send nothing; the caller posts what they return. The coroutines keep the desk alive while
 * they wait and test m_scope before using an answer, so one that arrives after close() is dropped.
 */
#include "base/service/serial_desk.h"

#include "base/net/api.h"
#include "base/net/http_address.h"
#include "base/util/app_error.h"
#include "base/util/decimal.h"
#include "base/util/describe.h"
#include "base/util/document_download.h"
#include "base/util/form_query.h"

#include <algorithm>

// The private constructor rules out std::make_shared. Creating each desk under a shared_ptr here
// is what lets load and history call shared_from_this.
std::shared_ptr<SerialDesk> SerialDesk::open(std::shared_ptr<Api> api, QString role,
                                             std::function<void()> changed, Session *session)
{
    return std::shared_ptr<SerialDesk>(
        new SerialDesk(std::move(api), std::move(role), std::move(changed), session));
}

SerialDesk::SerialDesk(std::shared_ptr<Api> api, QString role, std::function<void()> changed,
                       Session *session)
    : m_scope(std::move(api), session), m_role(std::move(role)), m_changed(std::move(changed))
{ }

void SerialDesk::changed() const
{
    if (m_changed && m_scope.current())
        m_changed();
}

QString SerialDesk::firstPage(const QString &search)
{
    return QStringLiteral("/api/industry/serials/units/?")
           + form_query::join({{QStringLiteral("search"), search.trimmed()}});
}

QCoro::Task<> SerialDesk::load(bool more)
{
    // The scope is tested first, so a closed desk does not mark its list busy.
    if (!m_scope.current() || !m_list.begin())
        co_return;
    const std::shared_ptr<SerialDesk> self = shared_from_this();
    const std::optional<QString> address = m_list.address(more, firstPage(m_search));
    // With no address to read, the busy mark taken by begin must be given back, or later loads
    // would be refused.
    if (!address) {
        m_list.end();
        co_return;
    }
    changed();
    try {
        QCoro::Task<Json> reading = m_list.readPage(api(), *address);
        const Json page = co_await std::move(reading);
        Json exceptions = Json::array();
        // For an employee the request is left out and the array stays empty.
        if (m_role != QLatin1String("employee")) {
            QCoro::Task<Json> listing = api()->list(QStringLiteral("/api/industry/serials/exceptions/"));
            exceptions = co_await std::move(listing);
        }
        if (!m_scope.current())
            co_return;
        // Both reads have succeeded by here, so a failed exceptions read adds no units either and
        // leaves the earlier exceptions in place.
        m_list.succeed(page, more);
        m_exceptions = std::move(exceptions);
    } catch (...) {
        if (!m_scope.current())
            co_return;
        m_list.fail(describe(std::current_exception()));
    }
    m_list.end();
    changed();
}

void SerialDesk::showError(QString error)
{
    if (!m_scope.current())
        return;
    m_list.fail(std::move(error));
    changed();
}

SerialDesk::UnitActions SerialDesk::actions(const Json &unit) const
{
    UnitActions actions;
    if (m_role == QLatin1String("employee"))
        return actions;
    actions.history = true;
    const QString status = json::textAt(unit, "status");
    if (status == QLatin1String("available"))
        actions.stateAction = QStringLiteral("quarantine");
    else if (status == QLatin1String("quarantined"))
        actions.stateAction = QStringLiteral("release");
    // Write-off goes with a state action: an "available" unit gets "quarantine" and writeOff,
    // while a unit in a status not named above gets an empty action and keeps only its history.
    actions.writeOff = !actions.stateAction.isEmpty();
    return actions;
}

QString SerialDesk::stateTitle(const QString &action, const Json &unit)
{
    return QString(action).replace(QLatin1Char('_'), QLatin1Char(' ')) + QStringLiteral(" · ")
           + json::textAt(unit, "serial");
}

Json SerialDesk::stateBody(const QString &operationId, const Json &unit, const QString &action,
                           const QString &reason)
{
    Json body = Json::object();
    body["operation_id"] = json::toStd(operationId);
    // The revision goes back as the JSON value the unit was listed with, not converted to text.
    body["revision"] = json::at(unit, "revision");
    body["action"] = json::toStd(action);
    body["reason"] = json::toStd(reason);
    return body;
}

QString SerialDesk::statePath(const Json &unit)
{
    return http::apiPath({QStringLiteral("industry"), QStringLiteral("serials"), QStringLiteral("units"),
                          json::textAt(unit, "id"), QStringLiteral("state")});
}

// The clamp comes before the cast because a long long may not fit an int: 5000000000 becomes
// 1000000, and -7 becomes -1.
int SerialDesk::wholeQuantity(const Json &exception)
{
    // Read exactly (a decimal, never a binary fraction), so 2 and 2.0 are whole and 2.5 is not.
    const Decimal quantity = Decimal::parse(json::text(json::at(exception, "quantity")));
    const std::optional<long long> whole = quantity.toInteger();
    if (!whole)
        throw AppError(QString::fromUtf8(FractionalText));
    // Outside the picker's range the picker refuses it with its own text.
    return int(std::clamp<long long>(*whole, -1, 1000000));
}

Json SerialDesk::assignmentBody(const QString &operationId, const QStringList &serials, const QString &reason)
{
    // Starting from an array makes an empty selection go out as []; the order and repeats of the
    // ids are kept.
    Json units = Json::array();
    for (const QString &id : serials)
        units.push_back(json::toStd(id));
    Json body = Json::object();
    body["operation_id"] = json::toStd(operationId);
    body["serials"] = std::move(units);
    body["reason"] = json::toStd(reason);
    return body;
}

QString SerialDesk::assignmentPath(const Json &exception)
{
    return http::apiPath({QStringLiteral("industry"), QStringLiteral("serials"), QStringLiteral("exceptions"),
                          json::textAt(exception, "id"), QStringLiteral("assign")});
}

QCoro::Task<std::optional<QByteArray>> SerialDesk::history(Json unit)
{
    const std::shared_ptr<SerialDesk> self = shared_from_this();
    try {
        QCoro::Task<QByteArray> fetching =
            downloadPdf(api(), http::apiPath({QStringLiteral("industry"), QStringLiteral("serials"),
                                              QStringLiteral("units"), json::textAt(unit, "id"),
                                              QStringLiteral("history")}));
        QByteArray pdf = co_await std::move(fetching);
        // A PDF that arrives after close() falls through to std::nullopt, the same result as a
        // failure. showError tests the scope itself, so the catch needs no test.
        if (m_scope.current())
            co_return pdf;
    } catch (...) {
        showError(describe(std::current_exception()));
    }
    co_return std::nullopt;
}

QString SerialDesk::historyName(const Json &unit)
{
    return QStringLiteral("TAVOLY_Serial_") + json::textAt(unit, "serial");
}
