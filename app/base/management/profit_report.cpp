/*
 * Loads a profit report for a period and branch, keeps the reply, and formats it as heading lines
 * and as text to copy. Changing the period or branch stores the choice and runs load(), which
 * clears the old report, asks the platform, and takes over the period found in the reply. The text
 * methods read only the stored reply, so they return an empty string while a load runs or after it
 * has failed. A counter raised by each load lets a late reply recognise that a newer one has
 * replaced it.
 */
#include "base/management/profit_report.h"

#include "base/management/finance_number.h"
#include "base/net/api.h"
#include "base/session/request_scope.h"
#include "base/util/form_query.h"

const QList<ProfitReport::Figure> &ProfitReport::breakdown()
{
    // The keys must match those of the report reply, because copyText() looks the figures up by
    // them, in this order. Labels are read as Latin-1 there, so a character outside that set would
    // come out garbled.
    static const QList<Figure> figures = {
        {"sales_before_refunds", "Sales before refunds (including tax)"},
        {"refund_amount", "Refunds issued (including tax)"},
        {"total", "Sales after refunds (including tax)"},
        {"tax", "Tax after refunds"},
        {"net", "Sales after refunds (excluding tax)"},
        {"cost", "Buying cost of goods sold after returns"},
        {"gross_profit", "Gross profit"},
        {"expenses", "Approved operating expenses"},
        {"inventory_losses", "Recorded inventory losses"},
        {"staff_commissions", "Accrued staff commission (net of refunds)"},
        {"loyalty_rewards", "Net loyalty reward cost"},
        {"production_rounding_variance", "Production valuation rounding gain / loss"},
        {"net_operating_profit", "Net operating profit"},
    };
    return figures;
}

ProfitReport::ProfitReport(Inputs inputs, QObject *parent) : QObject(parent), m_inputs(std::move(inputs))
{
}

QString ProfitReport::money(const Json &value)
{
    return finance_number::money(value);
}

// Only the choices that are set become parameters: a start of 1 May 2024 with no end and no branch
// gives the single pair start, 2024-05-01.
QString ProfitReport::requestPath(const std::optional<QDate> &start, const std::optional<QDate> &end,
                                  const QString &branch)
{
    QList<std::pair<QString, QString>> items;
    if (start)
        items.append({QStringLiteral("start"), iso(*start)});
    if (end)
        items.append({QStringLiteral("end"), iso(*end)});
    if (!branch.isEmpty())
        items.append({QStringLiteral("branch"), branch});
    return QStringLiteral("/api/reports/?") + form_query::join(items);
}

QString ProfitReport::periodLabel() const
{
    if (!m_start)
        return QStringLiteral("Choose dates");
    return iso(*m_start) + QStringLiteral(" to ") + (m_end ? iso(*m_end) : QString());
}

QString ProfitReport::headingLine() const
{
    if (!m_report)
        return QString();
    return json::textAt(*m_report, "business_name") + QStringLiteral(" · ") + json::textAt(*m_report, "branch_name")
        + QStringLiteral(" · ") + json::textAt(*m_report, "currency");
}

QString ProfitReport::countsLine() const
{
    if (!m_report)
        return QString();
    return QStringLiteral("Dates use ") + json::textAt(*m_report, "timezone") + QStringLiteral(". Completed sales: ")
        + json::textAt(*m_report, "sale_count") + QStringLiteral("; refunds: ") + json::textAt(*m_report, "refund_count")
        + u'.';
}

QString ProfitReport::draftExpensesLine() const
{
    if (!m_report)
        return QString();
    const Json &pending = json::at(*m_report, "pending_expenses");
    // A missing or unreadable amount counts as 0 and so gives no note, as does a negative one. An
    // amount of "120.5" with a count of 3 starts the note with "3 draft expenses: 120.50".
    if (finance_number::orZero(pending).sign() <= 0)
        return QString();
    return json::textAt(*m_report, "pending_expense_count") + QStringLiteral(" draft expenses: ") + money(pending)
        + QStringLiteral(". Approve them in Expenses to include them in profit.");
}

QString ProfitReport::copyText() const
{
    if (!m_report)
        return QString();
    const Json &report = *m_report;
    // Six lines here, thirteen figures and five closing lines make 24 in total, so a new breakdown
    // row lengthens the copied text by one.
    QStringList lines = {
        QStringLiteral("TAVOLY POS profit report"),
        json::textAt(report, "business_name"),
        json::textAt(report, "start") + QStringLiteral(" to ") + json::textAt(report, "end") + QStringLiteral(" (")
            + json::textAt(report, "timezone") + u')',
        json::textAt(report, "branch_name"),
        QStringLiteral("Currency: ") + json::textAt(report, "currency"),
        QString(),
    };
    for (const Figure &figure : breakdown())
        lines << QString::fromLatin1(figure.label) + QStringLiteral(": ") + money(json::at(report, figure.key));
    lines << QString()
          << QStringLiteral("Completed sales: ") + json::textAt(report, "sale_count") + QStringLiteral("; refunds: ")
                 + json::textAt(report, "refund_count")
          << QStringLiteral("Gross profit = sales excluding tax minus buying costs.")
          << QStringLiteral("Net operating profit = gross profit minus approved expenses, recorded inventory losses, "
                            "accrued staff commission and loyalty rewards, including production valuation rounding "
                            "differences.")
          << QStringLiteral("Synchronised records only. Sales profit includes credit sales; this is not cash collected.");
    return lines.join(u'\n');
}

QCoro::Task<> ProfitReport::load()
{
    // Each load keeps its own number; once another load raises m_loadCount, the two differ and the
    // older one must leave the page alone.
    const int n = ++m_loadCount;
    m_busy = true;
    m_error.clear();
    m_report.reset();
    Q_EMIT changed();
    const RequestScope scope(m_inputs.api, m_inputs.session, this);
    try {
        // The report and, while the page has none, the branch choices travel together.
        QCoro::Task<Json> report = scope.api()->get(requestPath(m_start, m_end, m_branch));
        // Started before the report is awaited, so the two requests overlap. An empty list from
        // the platform leaves m_branches empty, and the next load asks again.
        std::optional<QCoro::Task<Json>> branches;
        if (m_branches.empty())
            branches.emplace(scope.api()->list(QStringLiteral("/api/branches/")));
        // Nothing is stored until both replies are in, so a failed branch request also discards a
        // report that arrived.
        Json reply = co_await std::move(report);
        std::optional<Json> branchList;
        if (branches)
            branchList = co_await std::move(*branches);
        // The scope is asked first, so m_loadCount is read only if the scope still holds. A
        // replaced load leaves m_busy set, because the newer load will clear it.
        if (!scope.stillSame() || n != m_loadCount)
            co_return;
        // A reply that is not an object becomes an empty one, so the page still has a report and
        // its figures show as "0.00".
        m_report = reply.is_object() ? std::move(reply) : Json::object();
        if (branchList && branchList->is_array())
            m_branches = std::move(*branchList);
        const QDate start = QDate::fromString(json::textAt(*m_report, "start"), Qt::ISODate);
        const QDate end = QDate::fromString(json::textAt(*m_report, "end"), Qt::ISODate);
        // A date that cannot be read clears that end of the period, and the next load then leaves
        // it out of the request.
        m_start = start.isValid() ? std::optional<QDate>(start) : std::nullopt;
        m_end = end.isValid() ? std::optional<QDate>(end) : std::nullopt;
        m_busy = false;
        Q_EMIT changed();
    } catch (...) {
        if (!scope.stillSame() || n != m_loadCount)
            co_return;
        // The exception must be taken inside the handler, since std::current_exception() is null
        // once it ends.
        m_error = m_inputs.describe ? m_inputs.describe(std::current_exception()) : describe(std::current_exception());
        m_busy = false;
        Q_EMIT changed();
    }
}

// Only the dates are cleared; the chosen branch stays in the request.
QCoro::Task<> ProfitReport::today()
{
    m_start.reset();
    m_end.reset();
    QCoro::Task<> loading = load();
    co_await std::move(loading);
}

// The period stays as it is, usually the one the last report named. An empty branch drops the
// filter from the request.
QCoro::Task<> ProfitReport::chooseBranch(QString branch)
{
    m_branch = std::move(branch);
    QCoro::Task<> loading = load();
    co_await std::move(loading);
}

// Returns the refusal text, or nothing when the range is taken. From 1 January 2023, an end of 1
// January 2024 is 365 days away and passes, while 2 January is 366 and is refused, as is an end
// before the start.
std::optional<QString> ProfitReport::chooseRange(const QDate &start, const QDate &end)
{
    // Whole calendar days, so a range across a change to or from summer time counts right.
    if (start.daysTo(end) > LongestRangeDays || start.daysTo(end) < 0)
        return QString::fromLatin1(RangeTooLong);
    m_start = start;
    m_end = end;
    // The task is not awaited: a QCoro task starts at the call and runs on after its handle is
    // dropped. The page is therefore already busy when this returns, and a failure arrives through
    // error() and changed().
    load();
    return std::nullopt;
}
