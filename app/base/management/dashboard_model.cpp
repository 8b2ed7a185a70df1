/*
 * Loads the dashboard for a period and branch and keeps the last reply for the page to show. The
 * choosing methods set the period or branch and then call load(), which publishes a reply only
 * after both it and the branch list have arrived. Each load takes a number from a shared counter,
 * and after a wait a load whose number is no longer the latest drops its result. Pictures follow
 * separately through loadPhotos(). Every change to the shown reply also raises a generation
 * number.
 */
#include "base/management/dashboard_model.h"

#include <QSet>

#include <vector>

#include <qcoro/qcorotask.h>

#include "base/net/api.h"
#include "base/net/http_address.h"
#include "base/session/request_scope.h"
#include "base/util/app_error.h"
#include "base/util/clock.h"
#include "base/util/form_query.h"

namespace {

QDate readDate(const Json &reply, const char *key)
{
    const QString text = json::textAt(reply, key);
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // Qt's ISO parsing also accepts a date followed by a time, so the length check insists on the
    // ten characters of a plain date. The error thrown here ends up in load()'s catch.
    if (!date.isValid() || text.size() != 10)
        throw AppError(QStringLiteral("The dashboard reply has no readable period."));
    return date;
}

}  // namespace

DashboardModel::DashboardModel(Inputs inputs, QObject *parent) : QObject(parent), m_inputs(std::move(inputs))
{
    m_start = m_end = today();
    // Remembered so that contextChanged() can tell a change of business from a mere refresh.
    if (m_inputs.api)
        m_shownBusiness = m_inputs.api->businessId();
}

QDate DashboardModel::today() const
{
    return Clock::instance().now().toLocalTime().date();
}

// Dates are left out unless asked for, which leaves the period to the platform, and an empty
// branch is left out too.
QString DashboardModel::requestPath(bool sendDates, const QDate &start, const QDate &end, const QString &branch)
{
    QList<std::pair<QString, QString>> items;
    if (sendDates) {
        items.append({QStringLiteral("start"), start.toString(QStringLiteral("yyyy-MM-dd"))});
        items.append({QStringLiteral("end"), end.toString(QStringLiteral("yyyy-MM-dd"))});
    }
    if (!branch.isEmpty())
        items.append({QStringLiteral("branch"), branch});
    return QStringLiteral("/api/dashboard/?") + form_query::join(items);
}

std::pair<QDate, QDate> DashboardModel::presetRange(const QString &key, const QDate &base)
{
    if (key == QLatin1String("month"))
        return {QDate(base.year(), base.month(), 1), base};
    // Any key but "month" gives seven days counting the base itself: a base on the 10th gives the
    // 4th to the 10th, hence six days back and not seven.
    return {base.addDays(-6), base};
}

QString DashboardModel::sourceLine() const
{
    if (m_inputs.api && m_inputs.api->engineUrl())
        return QStringLiteral("Source: saved device workspace. Use Sync to check and download cloud changes.");
    return QStringLiteral("Source: cloud business records");
}

// Reads the shown reply and not m_start and m_end, so the line keeps describing the figures on
// screen while another period loads.
QString DashboardModel::periodLine() const
{
    if (!m_shown)
        return QString();
    return json::textAt(*m_shown, "start") + QStringLiteral(" to ") + json::textAt(*m_shown, "end")
        + QStringLiteral(" · ") + json::textAt(*m_shown, "branch_name");
}

QString DashboardModel::businessName() const
{
    const QString name = m_shown ? json::textAt(*m_shown, "business_name") : QString();
    return m_shown && json::at(*m_shown, "business_name").is_string() ? name : QStringLiteral("Your business");
}

QString DashboardModel::industryName() const
{
    if (!m_shown)
        return QString();
    const Json &industry = json::at(json::at(*m_shown, "presentation"), "industry");
    return industry.is_object() ? json::textAt(industry, "name") : QString();
}

QString DashboardModel::workspaceBranchName() const
{
    return m_shown && json::at(*m_shown, "branch_name").is_string() ? json::textAt(*m_shown, "branch_name")
                                                                    : QStringLiteral("Your business");
}

QCoro::Task<> DashboardModel::load()
{
    // Taking a new number makes any load still waiting out of date, so a slow earlier reply cannot
    // overwrite a later choice.
    const int n = ++m_loadCount;
    m_loading = true;
    m_errorText.clear();
    Q_EMIT changed();
    const RequestScope scope(m_inputs.api, m_inputs.session, this);
    const QString path = requestPath(m_sendDates, m_start, m_end, m_branch);
    try {
        QCoro::Task<Json> reading = scope.api()->get(path);
        Json reply = co_await std::move(reading);
        // An outdated load leaves without clearing m_loading, since the newer load is still
        // running and will do that itself.
        if (!scope.stillSame() || n != m_loadCount)
            co_return;
        if (!reply.is_object())
            throw AppError(QStringLiteral("The dashboard reply could not be read."));
        // Both dates are read before the branches are requested and before anything is published,
        // so an unreadable period fails the load without a half-updated page.
        const QDate start = readDate(reply, "start");
        const QDate end = readDate(reply, "end");
        QCoro::Task<Json> readingBranches = scope.api()->list(QStringLiteral("/api/branches/"));
        Json branches = co_await std::move(readingBranches);
        if (!scope.stillSame() || n != m_loadCount)
            co_return;
        // Copied, because the same reply is handed to loadPhotos() below and compared there with
        // what is shown.
        m_shown = reply;
        ++m_shownGeneration;
        m_branches = branches.is_array() ? std::move(branches) : Json::array();
        m_loading = false;
        // The platform's period replaces the requested one, which matters when no dates were sent.
        m_start = start;
        m_end = end;
        Q_EMIT changed();
        // Not awaited, so the figures appear at once and load() finishes without waiting for
        // pictures.
        loadPhotos(std::move(reply), n);
    } catch (...) {
        if (!scope.stillSame() || n != m_loadCount)
            co_return;
        m_errorText = m_inputs.describe ? m_inputs.describe(std::current_exception()) : describe(std::current_exception());
        m_loading = false;
        // The old figures are dropped, so an error is not shown beside numbers from another period
        // or branch.
        m_shown.reset();
        ++m_shownGeneration;
        Q_EMIT changed();
    }
}

QCoro::Task<> DashboardModel::loadPhotos(Json reply, int count)
{
    const Json &modules = json::at(reply, "dashboard_modules");
    bool photos = false;
    if (modules.is_array()) {
        for (const Json &module : modules)
            photos = photos || (module.is_string() && json::text(module) == QLatin1String("catalogue_photos"));
    }
    if (!photos)
        co_return;
    QStringList ids;
    const Json &low = json::at(reply, "low_stock");
    if (low.is_array()) {
        // The limit counts rows looked at, so a repeated or missing product id uses up a place and
        // fewer pictures may be fetched.
        for (std::size_t i = 0; i < low.size() && i < std::size_t(MostPhotos); ++i) {
            const QString id = low[i].is_object() ? json::textAt(low[i], "product") : QString();
            if (!id.isEmpty() && !ids.contains(id))
                ids.append(id);
        }
    }
    if (ids.isEmpty())
        co_return;
    const RequestScope scope(m_inputs.api, m_inputs.session, this);
    // All at once; each failure only leaves its product without a picture.
    std::vector<QCoro::Task<Json>> requests;
    for (const QString &id : ids) {
        // QCoro tasks start when called, so this loop sets every request going. The api and path
        // are parameters and not captures because the lambda object is gone after this statement
        // while its coroutine still runs.
        requests.push_back([](std::shared_ptr<Api> api, QString path) -> QCoro::Task<Json> {
            try {
                QCoro::Task<Json> reading = api->get(path);
                co_return co_await std::move(reading);
            } catch (...) {
                co_return Json();
            }
        }(scope.api(), http::apiPath({QStringLiteral("products"), id})));
    }
    Json pictures = Json::object();
    // Awaiting in order only collects the results; requests[i] belongs to ids[i]. A failed request
    // gives a null value, which the object check skips.
    for (std::size_t i = 0; i < requests.size(); ++i) {
        Json product = co_await std::move(requests[i]);
        if (product.is_object() && json::at(product, "thumbnail_base64").is_string())
            pictures[json::toStd(ids.at(qsizetype(i)))] = std::move(product);
    }
    // The pictures are added only if the reply they were fetched for is still the one shown; a
    // newer load or another business discards them.
    if (!scope.stillSame() || count != m_loadCount || !m_shown || *m_shown != reply)
        co_return;
    (*m_shown)["dashboard_photos"] = std::move(pictures);
    ++m_shownGeneration;
    Q_EMIT changed();
}

QCoro::Task<> DashboardModel::preset(QString key)
{
    // Counts from the business's own current day when the shown reply gives one, and otherwise
    // from the device's.
    const QDate base = m_shown ? QDate::fromString(json::textAt(*m_shown, "business_today"), Qt::ISODate) : QDate();
    const auto [start, end] = presetRange(key, base.isValid() ? base : today());
    m_start = start;
    m_end = end;
    // For "today" the range set above is not sent; the platform picks the day and load() then
    // takes over its dates.
    m_sendDates = key != QLatin1String("today");
    m_period = key;
    QCoro::Task<> loading = load();
    co_await std::move(loading);
}

QCoro::Task<> DashboardModel::chooseRange(QDate start, QDate end)
{
    m_start = start;
    m_end = end;
    m_sendDates = true;
    m_period = QStringLiteral("custom");
    QCoro::Task<> loading = load();
    co_await std::move(loading);
}

QCoro::Task<> DashboardModel::chooseBranch(QString branch)
{
    m_branch = std::move(branch);
    QCoro::Task<> loading = load();
    co_await std::move(loading);
}

QCoro::Task<> DashboardModel::contextChanged(std::shared_ptr<Api> api, Session *session, qint64 refreshCount)
{
    // Compared before m_inputs is overwritten below, or the differences would be lost.
    const bool otherApi = api != m_inputs.api;
    const bool otherCount = refreshCount != m_inputs.refreshCount;
    m_inputs.api = std::move(api);
    m_inputs.session = session;
    m_inputs.refreshCount = refreshCount;
    const std::optional<QString> business = m_inputs.api ? m_inputs.api->businessId() : std::nullopt;
    if (business != m_shownBusiness) {
        m_shownBusiness = business;
        // The branch belonged to the previous business, and so did the figures and branch list, so
        // all are cleared before loading. The chosen period is kept.
        m_branch.clear();
        m_shown.reset();
        ++m_shownGeneration;
        m_branches = Json::array();
        QCoro::Task<> loading = load();
        co_await std::move(loading);
    } else if (otherApi || otherCount) {
        QCoro::Task<> loading = load();
        co_await std::move(loading);
    }
}
