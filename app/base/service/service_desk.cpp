/*
 * Shows one of two lists, bookings or job cards, and works out what a user may do with each
 * record. load reads the workspace and then the list of the current view, and stores records,
 * modules and branch rules together; the header, notices and card actions are computed from these
 * on demand. switchView and changeState both finish by calling load. Failures go to the error line
 * of m_list, and m_changed tells the page to redraw as long as the scope is current.
 */
#include "base/service/service_desk.h"

#include "base/util/document_download.h"
#include "base/util/local_time_text.h"
#include "base/net/api.h"
#include "base/util/describe.h"
#include "base/util/format_error.h"
#include "base/net/http_address.h"

namespace {

const QString Employee = QStringLiteral("employee");
const QString Appointments = QStringLiteral("appointments");
const QString JobCards = QStringLiteral("job_cards");

QSet<QString> moduleSet(const Json &workspace)
{
    const Json &modules = json::at(workspace, "modules");
    // An empty set would read as every module being switched off, so a reply without the array is
    // raised as an error, which load shows on the error line.
    if (!modules.is_array())
        throw FormatError(QStringLiteral("The workspace could not be read: it names no modules."));
    QSet<QString> set;
    for (const Json &module : modules)
        set.insert(json::text(module));
    return set;
}

}  // namespace

std::shared_ptr<ServiceDesk> ServiceDesk::open(std::shared_ptr<Api> api, QString role,
                                               std::function<void()> changed, Session *session)
{
    return std::shared_ptr<ServiceDesk>(
        new ServiceDesk(std::move(api), std::move(role), std::move(changed), session));
}

ServiceDesk::ServiceDesk(std::shared_ptr<Api> api, QString role, std::function<void()> changed,
                         Session *session)
    : m_scope(std::move(api), session), m_role(std::move(role)), m_changed(std::move(changed))
{ }

bool ServiceDesk::employee() const
{
    return m_role == Employee;
}

void ServiceDesk::changed() const
{
    if (m_changed && m_scope.current())
        m_changed();
}

// The same key is looked up in the workspace's modules and in the branch rules, so both checks
// follow the view.
QString ServiceDesk::moduleKey(View view)
{
    return view == View::Bookings ? Appointments : JobCards;
}

QString ServiceDesk::listPath(View view)
{
    return view == View::Bookings ? QStringLiteral("/api/industry/appointments/")
                                  : QStringLiteral("/api/industry/jobs/");
}

QString ServiceDesk::words(const QString &key)
{
    return QString(key).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QCoro::Task<> ServiceDesk::load()
{
    if (!m_scope.current() || !m_list.begin())
        co_return;
    const std::shared_ptr<ServiceDesk> self = shared_from_this();
    // One view is used for the module check and the list address, across the waits in between.
    const View view = m_view;
    m_list.setError(std::nullopt);
    changed();
    try {
        QCoro::Task<Json> reading = api()->get(QStringLiteral("/api/industry/workspace/"));
        const Json workspace = co_await std::move(reading);
        const QSet<QString> modules = moduleSet(workspace);
        // With the module off no list is requested, and the empty array replaces the records like
        // any other result.
        Json records = Json::array();
        // The platform decides which bookings are listed; no date or status filter is sent.
        if (modules.contains(moduleKey(view))) {
            QCoro::Task<Json> listing = api()->list(listPath(view));
            records = co_await std::move(listing);
        }
        if (!m_scope.current())
            co_return;
        // Nothing is stored until both reads are done, so when either fails the earlier modules
        // and branch rules stay in force.
        m_list.replace(std::move(records));
        m_modules = modules;
        m_access = BranchAccess::fromWorkspace(workspace);
    } catch (...) {
        if (!m_scope.current())
            co_return;
        m_list.fail(describe(std::current_exception()));
    }
    m_list.end();
    changed();
}

QCoro::Task<> ServiceDesk::switchView(View view)
{
    // A switch during a load is refused because that load would store the old view's records under
    // the new one.
    if (busy() || view == m_view)
        co_return;
    m_view = view;
    // Card titles, lines and actions depend on m_view, so the old records must go before the page
    // redraws; load announces the change.
    m_list.clear();
    QCoro::Task<> loading = load();
    co_await std::move(loading);
}

QCoro::Task<> ServiceDesk::changeState(Json record, QString status, QString reason)
{
    const std::shared_ptr<ServiceDesk> self = shared_from_this();
    const QString id = json::textAt(record, "id");
    // The path follows the current view, so the record must come from the list now shown.
    const QString path = m_view == View::Bookings
                             ? http::apiPath({QStringLiteral("industry"), QStringLiteral("appointments"), id,
                                              QStringLiteral("state")})
                             : http::apiPath({QStringLiteral("industry"), QStringLiteral("jobs"), id});
    // A plain confirmation: no client identifier, no retry; the platform checks the reason.
    Json body = Json::object();
    // The revision is the one the record was listed with, sent back unchanged.
    body["revision"] = json::at(record, "revision");
    body["status"] = json::toStd(status);
    body["reason"] = json::toStd(reason);
    try {
        QCoro::Task<Json> posting = api()->writeRecord("POST", path, std::move(body));
        co_await std::move(posting);
    } catch (...) {
        if (m_scope.current()) {
            m_list.fail(describe(std::current_exception()));
            changed();
        }
        co_return;
    }
    // The reload brings the record's new status, revision and allowed states; load itself returns
    // early when the desk was closed meanwhile.
    QCoro::Task<> loading = load();
    co_await std::move(loading);
}

QCoro::Task<std::optional<QByteArray>> ServiceDesk::jobCardDocument(Json record)
{
    const std::shared_ptr<ServiceDesk> self = shared_from_this();
    try {
        QCoro::Task<QByteArray> fetching =
            downloadPdf(api(), http::apiPath({QStringLiteral("industry"), QStringLiteral("jobs"),
                                              json::textAt(record, "id"), QStringLiteral("document")}));
        QByteArray pdf = co_await std::move(fetching);
        if (!m_scope.current())
            co_return std::nullopt;
        co_return pdf;
    } catch (...) {
        showError(describe(std::current_exception()));
    }
    co_return std::nullopt;
}

void ServiceDesk::showError(QString error)
{
    if (!m_scope.current())
        return;
    m_list.fail(std::move(error));
    changed();
}

std::optional<QString> ServiceDesk::createLabel() const
{
    // The label depends on role and module, createEnabled on the branch rules, so a user without a
    // suitable branch still sees the button but cannot press it.
    if (employee() || !m_modules.contains(moduleKey(m_view)))
        return std::nullopt;
    return m_view == View::Bookings ? QStringLiteral("Book appointment") : QStringLiteral("New job card");
}

bool ServiceDesk::createEnabled() const
{
    return !busy() && m_access.any(moduleKey(m_view));
}

QStringList ServiceDesk::notices() const
{
    if (busy())
        return {};
    // At most one notice is given. The module comes first because its being off concerns the whole
    // business, whatever the branches allow.
    const QString key = moduleKey(m_view);
    if (!m_modules.contains(key))
        return {QString::fromUtf8(ModuleOffText)};
    if (!m_access.any(key))
        return {QString::fromUtf8(BranchesOffText)};
    return {};
}

ServiceDesk::CardActions ServiceDesk::actions(const Json &record) const
{
    CardActions actions;
    const Json &branch = json::at(record, "branch");
    const QString status = json::textAt(record, "status");
    const bool bookings = m_view == View::Bookings;
    // The platform names the possible states and the desk only narrows them: none when the branch
    // rules refuse the view's module, and without "cancelled" and "no_show" for an employee. From
    // "confirmed" and "cancelled" an employee is offered only "confirmed".
    if (m_access.allows(branch, moduleKey(m_view))) {
        for (const Json &state : json::at(record, "allowed_states")) {
            const QString key = json::text(state);
            if (employee() && (key == QLatin1String("cancelled") || key == QLatin1String("no_show")))
                continue;
            actions.states.append(key);
        }
    }
    const bool noJob = json::at(record, "job_id").is_null();
    // A booking can be moved only while it is "booked" and has no job card, and not by an
    // employee.
    actions.reschedule = bookings && status == QLatin1String("booked") && noJob && !employee()
                         && m_access.allows(branch, Appointments);
    // This appears in the bookings view but makes a job card, so it needs the job card module and
    // the branch's right to it, not the right to appointments. Unlike rescheduling, it accepts any
    // status but "cancelled" and "no_show".
    actions.createJobCard = bookings && noJob && status != QLatin1String("cancelled")
                            && status != QLatin1String("no_show") && !employee()
                            && m_modules.contains(JobCards) && m_access.allows(branch, JobCards);
    // The PDF depends on no branch rule, so job cards stay printable where the workflow is
    // unavailable.
    actions.jobCardPdf = !bookings;
    // Only a JSON true opens the checkout; the text "true" or the number 1 does not.
    actions.openCheckout =
        !bookings && json::at(record, "can_bill") == Json(true) && m_access.allows(branch, JobCards);
    actions.viewReceipt = !bookings && !json::at(record, "sale").is_null();
    return actions;
}

QString ServiceDesk::cardTitle(const Json &record) const
{
    return json::textAt(record, m_view == View::Bookings ? "service_name" : "title");
}

QStringList ServiceDesk::cardLines(const Json &record) const
{
    QStringList lines;
    lines << json::textAt(record, "customer_name") + QStringLiteral(" · ")
                 + json::textAt(record, "branch_name") + QStringLiteral(" · ")
                 + words(json::textAt(record, "status"));
    if (m_view == View::Bookings) {
        lines << local_time_text::fromServer(json::at(record, "starts_at")) + QStringLiteral(" — ")
                     + json::textAt(record, "staff_name");
        return lines;
    }
    lines << json::textAt(record, "reference") + QStringLiteral(" · ") + json::textAt(record, "assigned_name")
                 + QStringLiteral(" · Quoted ") + json::textAt(record, "quoted_total");
    // One line per item, such as "2 × Filter @ 9.50"; the amounts are shown as received, with no
    // rounding or totals.
    for (const Json &line : json::at(record, "lines"))
        lines << json::textAt(line, "quantity") + QStringLiteral(" × ") + json::textAt(line, "description")
                     + QStringLiteral(" @ ") + json::textAt(line, "unit_price");
    return lines;
}

QString ServiceDesk::stateQuestion(const QString &status)
{
    return QStringLiteral("Mark as %1?").arg(words(status));
}

// These are the two states that actions withholds from employees. Only the label changes here; an
// empty reason is still sent by changeState.
QString ServiceDesk::reasonLabel(const QString &status)
{
    return status == QLatin1String("cancelled") || status == QLatin1String("no_show")
               ? QStringLiteral("Required reason")
               : QStringLiteral("Optional note");
}
