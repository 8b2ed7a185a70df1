/*
 * Loads staff commission summaries, payouts and rules, turns their rows into card texts, stops a
 * rule and fetches a PDF statement. load() first asks the workspace whether the commissions module
 * is on, and only then reads the lists, with the rules reserved for administrators. Stopping a
 * rule ends in a fresh load(), so the lists shown come from the platform and not from a local
 * edit. Requests check their scope after waiting, before they touch the model, and failures end up
 * as one error text announced by changed().
 */
#include "base/management/staff_commissions.h"

#include "base/management/finance_number.h"
#include "base/net/api.h"
#include "base/net/http_address.h"
#include "base/session/request_scope.h"
#include "base/util/app_error.h"
#include "base/util/document_download.h"
#include "base/util/form_query.h"
#include "base/util/local_time_text.h"

StaffCommissions::StaffCommissions(Inputs inputs, QObject *parent) : QObject(parent), m_inputs(std::move(inputs))
{
}

// Must be given the exception while it is being handled, as the callers here do.
QString StaffCommissions::describeFailure(const std::exception_ptr &failure) const
{
    return m_inputs.describe ? m_inputs.describe(failure) : describe(failure);
}

// Changes only the error line, so the lists and the busy flag stay as they were; the next load()
// clears the text.
void StaffCommissions::showError(const QString &text)
{
    m_error = text;
    Q_EMIT changed();
}

StaffCommissions::Card StaffCommissions::summaryCard(const Json &row)
{
    return {json::textAt(row, "staff_name"),
            QStringLiteral("Earned after refunds: ") + json::textAt(row, "earned_net_of_refunds") + u'\n'
                + QStringLiteral("Paid: ") + json::textAt(row, "paid") + QStringLiteral(" · Unpaid: ")
                + json::textAt(row, "unpaid")};
}

StaffCommissions::Card StaffCommissions::ruleCard(const Json &rule)
{
    const QString rate = json::textAt(rule, "rate");
    // Any kind other than "percent" reads as an amount per unit: a rate of "5" gives "5% of sales
    // excluding tax" or "5 per service unit".
    const QString basis = json::textAt(rule, "kind") == QLatin1String("percent")
        ? rate + QStringLiteral("% of sales excluding tax")
        : rate + QStringLiteral(" per service unit");
    // Only the JSON boolean true counts as active; the text "true", the number 1 or a missing
    // value shows as Inactive.
    const bool active = json::at(rule, "active") == Json(true);
    return {json::textAt(rule, "staff_name") + QStringLiteral(" · ") + json::textAt(rule, "service_name"),
            basis + QStringLiteral(" · ") + (active ? QStringLiteral("Active") : QStringLiteral("Inactive"))};
}

StaffCommissions::Card StaffCommissions::payoutCard(const Json &payout)
{
    return {json::textAt(payout, "staff_name") + QStringLiteral(" · ") + json::textAt(payout, "amount"),
            json::textAt(payout, "method") + QStringLiteral(" · ") + json::textAt(payout, "reference") + u'\n'
                + local_time_text::fromServer(json::at(payout, "created_at"))};
}

bool StaffCommissions::hasUnpaid(const Json &row)
{
    const Json &unpaid = json::at(row, "unpaid");
    // Text and numbers are compared as exact decimals: "12.50" is unpaid, while "0.00", a negative
    // amount and unreadable text are not. Other JSON types are turned down before any reading.
    return unpaid.is_string() || unpaid.is_number() ? finance_number::orZero(unpaid).sign() > 0 : false;
}

QString StaffCommissions::statementPath(const Json &row, const QDate &start, const QDate &end)
{
    return http::apiPath({QStringLiteral("industry"), QStringLiteral("commissions"), QStringLiteral("staff"),
                          json::textAt(row, "staff"), QStringLiteral("statement")})
        + u'?'
        + form_query::join({{QStringLiteral("start"), start.toString(QStringLiteral("yyyy-MM-dd"))},
                            {QStringLiteral("end"), end.toString(QStringLiteral("yyyy-MM-dd"))}});
}

// Only the start date goes into the name: 1 May 2024 gives "TAVOLY_Commission_2024-05-01.pdf".
QString StaffCommissions::statementName(const QDate &start)
{
    return QStringLiteral("TAVOLY_Commission_") + start.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".pdf");
}

// The four values are copied as the platform sent them, with no reformatting of the rate, so that
// active is the only one set here.
Json StaffCommissions::stopBody(const Json &rule)
{
    Json body = Json::object();
    body["staff"] = json::at(rule, "staff");
    body["service"] = json::at(rule, "service");
    body["kind"] = json::at(rule, "kind");
    body["rate"] = json::at(rule, "rate");
    body["active"] = false;
    return body;
}

// The previous lists stay in place while this runs and after a failure, because they are replaced
// together only once the last reply is in.
QCoro::Task<> StaffCommissions::load()
{
    const int n = ++m_loadCount;
    m_busy = true;
    m_error.reset();
    Q_EMIT changed();
    const RequestScope scope(m_inputs.api, m_inputs.session, this);
    // Read before the first wait: the page (and this model) may be gone by the time a reply comes.
    const bool isAdministrator = administrator();
    // The scope comes first so that m_loadCount, a member, is not read when the model may be gone.
    // The captured locals live in the coroutine frame and so outlast each wait.
    const auto current = [&] { return scope.stillSame() && n == m_loadCount; };
    try {
        QCoro::Task<Json> readingWorkspace = scope.api()->get(QStringLiteral("/api/industry/workspace/"));
        const Json workspace = co_await std::move(readingWorkspace);
        if (!current())
            co_return;
        const Json &modules = json::at(workspace, "modules");
        // Thrown into the handler below, so a malformed reply shows as an error and is not
        // mistaken for a module that is switched off.
        if (!modules.is_array())
            throw AppError(QStringLiteral("The workspace reply has no list of modules."));
        bool enabled = false;
        for (const Json &module : modules)
            enabled = enabled || (module.is_string() && json::text(module) == QLatin1String("commissions"));
        // These defaults are what gets stored when the module is off, which empties lists left
        // from an earlier load; for anyone but an administrator the rules stay empty too.
        Json summary = Json::array();
        Json payouts = Json::array();
        Json rules = Json::array();
        if (enabled) {
            QCoro::Task<Json> readingSummary = scope.api()->list(QString::fromLatin1(SummaryPath));
            summary = co_await std::move(readingSummary);
            if (!current())
                co_return;
            QCoro::Task<Json> readingPayouts = scope.api()->list(QString::fromLatin1(PayoutsPath));
            payouts = co_await std::move(readingPayouts);
            if (!current())
                co_return;
            if (isAdministrator) {
                QCoro::Task<Json> readingRules = scope.api()->list(QString::fromLatin1(RulesPath));
                rules = co_await std::move(readingRules);
            }
        }
        // Covers the wait for the rules, which has no check of its own. No wait follows before the
        // members are written, so the answer still holds there.
        if (!current())
            co_return;
        m_enabled = enabled;
        m_summary = summary.is_array() ? std::move(summary) : Json::array();
        m_payouts = payouts.is_array() ? std::move(payouts) : Json::array();
        m_rules = rules.is_array() ? std::move(rules) : Json::array();
    } catch (...) {
        if (!current())
            co_return;
        m_error = describeFailure(std::current_exception());
    }
    // Success and failure of the latest load both end here; a replaced load has returned earlier,
    // leaving the busy flag to its successor.
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<> StaffCommissions::disableRule(Json rule)
{
    const RequestScope scope(m_inputs.api, m_inputs.session, this);
    try {
        QCoro::Task<Json> stopping = scope.api()->put(QString::fromLatin1(RulesPath), stopBody(rule));
        co_await std::move(stopping);
    } catch (...) {
        // A failed stop returns without reloading, since load() would clear the error just shown.
        if (scope.stillSame())
            showError(describeFailure(std::current_exception()));
        co_return;
    }
    if (scope.stillSame()) {
        QCoro::Task<> loading = load();
        co_await std::move(loading);
    }
}

// An empty result means either a failure, which has been put in the error line, or a scope that
// changed, which is silent. The busy flag is not touched, so a statement can be fetched while a
// load runs.
QCoro::Task<std::optional<QByteArray>> StaffCommissions::statement(Json row, QDate start, QDate end)
{
    const RequestScope scope(m_inputs.api, m_inputs.session, this);
    try {
        const QString path = statementPath(row, start, end);
        QCoro::Task<QByteArray> fetching = downloadPdf(scope.api(), path);
        QByteArray pdf = co_await std::move(fetching);
        // Drops a document that arrives after the scope has changed, so it does not reach the
        // caller.
        if (!scope.stillSame())
            co_return std::nullopt;
        co_return pdf;
    } catch (...) {
        if (scope.stillSame())
            showError(describeFailure(std::current_exception()));
    }
    co_return std::nullopt;
}
