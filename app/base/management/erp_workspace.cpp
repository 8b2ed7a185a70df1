/*
 * Loads the ledger state for the ERP pages and formats its records as rows of a title and a
 * subtitle. load() lets one loadOnce() run at a time and repeats it when another load was asked
 * for meanwhile. loadOnce() reads the settings first and, if the ledger is enabled, the overview
 * and then the lists; it gathers the replies in locals and stores them together after the last
 * one, so a failure midway never mixes new and old figures. options() joins the pages of a list
 * and also serves the action forms.
 */
#include "base/management/erp_workspace.h"

#include <QPointer>
#include <QSet>
#include <QUrl>

#include "base/net/api.h"
#include "base/session/request_scope.h"
#include "base/util/app_error.h"

namespace {

// Throws before a reply of the wrong shape can be stored; what only names the reply in the error
// text.
Json objectReply(const Json &reply, const char *what)
{
    if (!reply.is_object())
        throw AppError(QStringLiteral("The %1 reply could not be read.").arg(QLatin1String(what)));
    return reply;
}

}  // namespace

const QStringList &ErpWorkspace::tabs()
{
    static const QStringList names = {QStringLiteral("Overview"),   QStringLiteral("Supplier bills"),
                                      QStringLiteral("Staff"),      QStringLiteral("Attendance"),
                                      QStringLiteral("Payroll"),    QStringLiteral("Trial balance"),
                                      QStringLiteral("Journals")};
    return names;
}

ErpWorkspace::ErpWorkspace(Inputs inputs, QObject *parent) : QObject(parent), m_inputs(std::move(inputs))
{
}

void ErpWorkspace::setTab(const QString &tab)
{
    // The text is not checked against tabs(), and changed() goes out even when the tab stays the
    // same.
    m_tab = tab;
    Q_EMIT changed();
}

bool ErpWorkspace::enabled() const
{
    // False until the settings have been loaded. Only the JSON value true counts, not 1 or the
    // text "true"; loadOnce() uses the same test to decide what to fetch.
    return m_settings && json::at(*m_settings, "enabled") == Json(true);
}

QString ErpWorkspace::accountsLine() const
{
    return QStringLiteral("Accounts from ") + (m_settings ? json::textAt(*m_settings, "starts_on") : QString())
        + QStringLiteral(" · All figures in the business currency");
}

QString ErpWorkspace::tileValue(const Json &overview, const char *key)
{
    const Json &value = json::at(overview, key);
    return value.is_null() ? QStringLiteral("0") : json::text(value);
}

ErpWorkspace::Row ErpWorkspace::billRow(const Json &bill)
{
    return {json::textAt(bill, "supplier_name") + QStringLiteral(" · ") + json::textAt(bill, "reference"),
            QStringLiteral("Total ") + json::textAt(bill, "amount") + QStringLiteral(" · Paid ") + json::textAt(bill, "paid")
                + QStringLiteral(" · Due ") + json::textAt(bill, "due") + QStringLiteral(" by ") + json::textAt(bill, "due_on")};
}

ErpWorkspace::Row ErpWorkspace::staffRow(const Json &profile)
{
    return {json::textAt(profile, "name"),
            json::textAt(profile, "title") + QStringLiteral(" · Monthly basic ") + json::textAt(profile, "monthly_salary")};
}

ErpWorkspace::Row ErpWorkspace::attendanceRow(const Json &record) const
{
    QString names;
    // The name is looked up in the loaded staff list by staff_id, which is why this row needs the
    // object while the others are static. Without a matching profile the name stays empty and the
    // subtitle starts at the separator.
    for (const Json &profile : list(QStringLiteral("staff"))) {
        if (json::textAt(profile, "id") == json::textAt(record, "staff_id"))
            names += json::textAt(profile, "name");
    }
    return {json::textAt(record, "day") + QStringLiteral(" · ") + json::textAt(record, "hours") + QStringLiteral(" hours"),
            names + QStringLiteral(" · ") + json::textAt(record, "note")};
}

bool ErpWorkspace::payrollPaid(const Json &record)
{
    // Anything but null in paid_on counts as paid, an empty text included.
    return !json::at(record, "paid_on").is_null();
}

ErpWorkspace::Row ErpWorkspace::payrollRow(const Json &record)
{
    // The net figure is the one in the record, not worked out here: basic 30000, allowances 2000,
    // deductions 1500 and net 30500 read "Basic 30000 + 2000 − 1500 = Net 30500", with the payment
    // state on a second line.
    return {json::textAt(record, "name") + QStringLiteral(" · ") + json::textAt(record, "month"),
            QStringLiteral("Basic ") + json::textAt(record, "basic") + QStringLiteral(" + ") + json::textAt(record, "allowances")
                + QStringLiteral(" − ") + json::textAt(record, "deductions") + QStringLiteral(" = Net ")
                + json::textAt(record, "net") + u'\n'
                + (payrollPaid(record) ? QStringLiteral("Paid ") + json::textAt(record, "paid_on") : QStringLiteral("Unpaid"))};
}

ErpWorkspace::Row ErpWorkspace::trialBalanceRow(const Json &row)
{
    return {json::textAt(row, "code") + QStringLiteral(" · ") + json::textAt(row, "name"), json::textAt(row, "type")};
}

ErpWorkspace::Row ErpWorkspace::journalRow(const Json &entry)
{
    return {json::textAt(entry, "posted_on") + QStringLiteral(" · ") + json::textAt(entry, "description"),
            json::textAt(entry, "reference")};
}

QStringList ErpWorkspace::journalLines(const Json &entry)
{
    QStringList lines;
    const Json &entryLines = json::at(entry, "lines");
    if (!entryLines.is_array())
        return lines;
    // Each entry is one string of two lines, the account above its debit and credit.
    for (const Json &line : entryLines)
        lines << json::textAt(line, "account") + u'\n' + QStringLiteral("Debit ") + json::textAt(line, "debit")
                     + QStringLiteral(" · Credit ") + json::textAt(line, "credit");
    return lines;
}

QCoro::Task<Json> ErpWorkspace::options(std::shared_ptr<Api> api, QString path)
{
    Json records = Json::array();
    QSet<QString> visited;
    std::optional<QString> address = std::move(path);
    while (address && !visited.contains(*address)) {
        visited.insert(*address);
        QCoro::Task<Json> reading = api->get(*address);
        const Json reply = co_await std::move(reading);
        // Cleared before the page is read, so the walk ends unless this page names a next address.
        address.reset();
        const Json *page = &reply;
        // Two shapes are accepted: an object with its records under "results", which may link to a
        // next page, and a bare array, which is the whole list. Anything else throws, so a caller
        // never gets part of a list as if it were complete.
        if (reply.is_object()) {
            page = &json::at(reply, "results");
            if (!page->is_array())
                throw AppError(QStringLiteral("A list page of the ledger could not be read."));
        } else if (!reply.is_array()) {
            throw AppError(QStringLiteral("A list page of the ledger could not be read."));
        }
        for (const Json &record : *page)
            records.push_back(record);
        const Json &next = json::at(reply, "next");
        if (reply.is_object() && next.is_string()) {
            // Followed on the configured server whatever host the address names.
            const QUrl url(json::text(next));
            // The path and query stay percent-encoded so that escaped characters are not altered
            // on the way back. Path "/api/erp/bills/" with query "page=2" gives
            // "/api/erp/bills/?page=2".
            QString followed = url.path(QUrl::FullyEncoded);
            if (url.hasQuery())
                followed += u'?' + url.query(QUrl::FullyEncoded);
            if (!followed.isEmpty())
                address = followed;
        }
    }
    co_return records;
}

QCoro::Task<> ErpWorkspace::load()
{
    // A call made during a load returns at once, before fresh data is there. Several such calls
    // set the same flag and lead to a single repeat.
    if (m_busy) {
        m_followUp = true;
        co_return;
    }
    // The object can be destroyed while the load is suspended; the pointer then turns null and no
    // member may be read any more.
    const QPointer<ErpWorkspace> self(this);
    do {
        // Cleared before the run, not after it, or a request arriving during the load would be
        // lost. A handler of changed() may start a load itself once m_busy is off; the loop
        // condition then leaves the repeating to that one.
        m_followUp = false;
        QCoro::Task<> loading = loadOnce();
        co_await std::move(loading);
        if (!self)
            co_return;  // the page closed meanwhile
    } while (m_followUp && !m_busy);
}

QCoro::Task<> ErpWorkspace::loadOnce()
{
    m_busy = true;
    Q_EMIT changed();
    // The requests below go through the scope's Api, and stillSame() is asked before any reply or
    // error is stored.
    const RequestScope scope(m_inputs.api, m_inputs.session, this);
    try {
        const QString settingsPath = QStringLiteral("/api/erp/settings/");
        QCoro::Task<Json> settingsLoad = scope.api()->get(settingsPath);
        const Json settings = objectReply(co_await std::move(settingsLoad), "ledger settings");
        std::optional<Json> overview;
        QHash<QString, Json> lists;
        // With the ledger off, the settings are the only request and the overview stays unset.
        if (json::at(settings, "enabled") == Json(true)) {
            const QString overviewPath = QStringLiteral("/api/erp/overview/");
            QCoro::Task<Json> overviewLoad = scope.api()->get(overviewPath);
            overview = objectReply(co_await std::move(overviewLoad), "ledger overview");
            // The lists are read one after the other and kept under these names, which are also
            // the keys list() expects.
            for (const char *name : {"bills", "staff", "attendance", "payroll"}) {
                const QString path = QStringLiteral("/api/erp/%1/").arg(QLatin1String(name));
                QCoro::Task<Json> listLoad = options(scope.api(), path);
                Json list = co_await std::move(listLoad);
                lists.insert(QString::fromLatin1(name), std::move(list));
            }
        }
        if (!scope.stillSame())
            co_return;
        m_settings = settings;
        m_overview = std::move(overview);
        // Replaces list by list. When the ledger is off there is nothing to insert, so m_lists
        // keeps what it held, while m_overview has just been emptied.
        for (auto it = lists.begin(); it != lists.end(); ++it)
            m_lists.insert(it.key(), it.value());
        m_error.reset();
    } catch (...) {
        if (!scope.stillSame())
            co_return;
        // Only the error line changes here: the settings, overview and lists of the last
        // successful load stay on show beside it.
        m_error = m_inputs.describe ? m_inputs.describe(std::current_exception()) : describe(std::current_exception());
    }
    // Cleared before the signal so that its handlers see a finished load and may start another.
    m_busy = false;
    Q_EMIT changed();
}
