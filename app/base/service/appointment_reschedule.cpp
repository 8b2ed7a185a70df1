/*
 * Keeps the state of moving one booked appointment and sends the change. The object is created
 * through open, then load fetches branch access and staff choices, the setters take the user's
 * input, and save lets DeskWrite call body for the request. Saving is refused until load has
 * finished with the branch allowed. Both coroutines hold a shared pointer to the object, and the
 * changed callback is called only while the scope is current.
 */
#include "base/desk_kit/confirmed_sender.h"
#include "base/service/appointment_reschedule.h"

#include <QRegularExpression>

#include "base/util/form_query.h"
#include "base/util/local_time_text.h"
#include "base/net/api.h"
#include "base/util/app_error.h"
#include "base/session/branch_access.h"
#include "base/util/describe.h"
#include "base/net/http_address.h"

std::shared_ptr<AppointmentReschedule> AppointmentReschedule::open(std::shared_ptr<Api> api, Json booking,
                                                                   std::function<void()> changed, Session *session)
{
    // The constructor is private, which rules out std::make_shared. The object must be owned by a
    // shared_ptr, because load and save call shared_from_this.
    return std::shared_ptr<AppointmentReschedule>(
        new AppointmentReschedule(std::move(api), std::move(booking), std::move(changed), session));
}

AppointmentReschedule::AppointmentReschedule(std::shared_ptr<Api> api, Json booking,
                                             std::function<void()> changed, Session *session)
    : m_scope(std::move(api), session), m_booking(std::move(booking)), m_changed(std::move(changed)),
      m_write(DeskWrite::create(WritePolicy::KeepUntilClosed,
                                {QStringLiteral("Save reschedule"), QStringLiteral("Retry same reschedule"),
                                 QStringLiteral("Saving…"), QString::fromUtf8(RetryLine), false}))
{
    // Kept in local time for display and picking; body converts it back to UTC.
    m_start = local_time_text::read(json::at(m_booking, "starts_at")).toLocalTime();
    m_duration = initialDuration(m_booking);
}

void AppointmentReschedule::changed() const
{
    if (m_changed && m_scope.current())
        m_changed();
}

QString AppointmentReschedule::initialDuration(const Json &booking)
{
    const QDateTime start = local_time_text::read(json::at(booking, "starts_at"));
    const QDateTime end = local_time_text::read(json::at(booking, "ends_at"));
    // An unreadable time leaves the duration empty, and body then refuses until one is typed.
    // Otherwise 09:00:00 to 09:45:30 is 2730000 ms and gives "45".
    if (!start.isValid() || !end.isValid())
        return QString();
    // Rounded toward zero, also for a negative length.
    return QString::number(start.msecsTo(end) / 60000);
}

QString AppointmentReschedule::startText() const
{
    return QStringLiteral("Start: %1 (%2)")
        .arg(local_time_text::minutes(m_start), local_time_text::zoneName());
}

QDate AppointmentReschedule::firstDate(const QDateTime &start, const QDateTime &now)
{
    // Taking the earlier moment keeps the date of a past booking selectable: a start on 3 May seen
    // on 10 May gives 3 May.
    return qMin(start.toLocalTime(), now.toLocalTime()).date();
}

QDate AppointmentReschedule::lastDate(const QDateTime &start, const QDateTime &now)
{
    // For a start in December 2025 seen in January 2026, the later year is 2026 and the result is
    // 1 January 2029.
    return QDate(qMax(start.toLocalTime().date().year(), now.toLocalTime().date().year()) + 3, 1, 1);
}

void AppointmentReschedule::chooseStart(const QDateTime &local)
{
    // Rebuilt from the date, hour and minute alone, so 14:30:45 becomes 14:30:00. The clock
    // reading is taken as device time whatever zone the argument carries.
    m_start = QDateTime(local.date(), QTime(local.time().hour(), local.time().minute()), Qt::LocalTime);
}

QCoro::Task<> AppointmentReschedule::load()
{
    // Keeps the object alive across the waits, even if the dialog lets go of its own pointer.
    const std::shared_ptr<AppointmentReschedule> self = shared_from_this();
    const std::shared_ptr<Api> api = m_scope.api();
    const QString branch = json::textAt(m_booking, "branch");
    try {
        QCoro::Task<Json> readingWorkspace = api->get(QStringLiteral("/api/industry/workspace/"));
        const bool allowed = BranchAccess::fromWorkspace(co_await std::move(readingWorkspace))
                                 .allows(branch, QStringLiteral("appointments"));
        Json staff = Json::array();
        // Staff are requested only for an allowed branch; otherwise the choices stay empty.
        if (allowed) {
            QCoro::Task<Json> readingStaff =
                api->list(QStringLiteral("/api/industry/staff-options/?")
                          + form_query::join({{QStringLiteral("branch"), branch}}));
            staff = co_await std::move(readingStaff);
        }
        // Nothing is stored until both reads are done, so a scope that has ended leaves the
        // members as they were.
        if (!m_scope.current())
            co_return;
        m_staff = std::move(staff);
        m_allowed = allowed;
        m_loading = false;
        const QString booked = json::textAt(m_booking, "staff");
        const bool present = std::any_of(m_staff.begin(), m_staff.end(), [&](const Json &option) {
            return json::textAt(option, "id") == booked;
        });
        // If the booked person is no longer among the choices, nobody is preselected and body
        // refuses until someone is chosen.
        m_staffId = present ? std::optional<QString>(booked) : std::nullopt;
        if (!allowed)
            m_write->setError(QString::fromUtf8(BranchClosedText));
    } catch (...) {
        if (!m_scope.current())
            co_return;
        m_write->setError(describe(std::current_exception()));
        // Loading ends on failure too, but m_allowed is not set here, so after a failed first load
        // canSave() remains false.
        m_loading = false;
    }
    changed();
}

Json AppointmentReschedule::body() const
{
    // At most nine digits, so the largest value, 999999999, fits an int. Anything else, such as
    // "-5" or "1.5", becomes 0 and fails the range check below.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    const QString typed = m_duration.trimmed();
    const int minutes = digits.match(typed).hasMatch() ? typed.toInt() : 0;
    if (!m_staffId || minutes < 1 || minutes > 1440 || m_reason.trimmed().isEmpty())
        throw AppError(QString::fromUtf8(CheckText));
    Json body = Json::object();
    body["operation_id"] = json::toStd(m_write->clientId());
    body["revision"] = json::at(m_booking, "revision");
    body["staff"] = json::toStd(*m_staffId);
    body["starts_at"] = json::toStd(local_time_text::utcIso(m_start));
    // The end follows from the start: 10:00 with 90 minutes adds 5400 seconds and gives 11:30.
    body["ends_at"] = json::toStd(local_time_text::utcIso(m_start.addSecs(qint64(minutes) * 60)));
    body["reason"] = json::toStd(m_reason.trimmed());
    return body;
}

QCoro::Task<bool> AppointmentReschedule::save()
{
    if (!canSave())
        co_return false;
    const std::shared_ptr<AppointmentReschedule> self = shared_from_this();
    const std::shared_ptr<Api> api = m_scope.api();
    const QString path = http::apiPath({QStringLiteral("industry"), QStringLiteral("appointments"),
                                        json::textAt(m_booking, "id"), QStringLiteral("reschedule")});
    // The lambda's bare this is covered by self, which lives in the coroutine until the submit has
    // finished.
    QCoro::Task<bool> saving = m_write->submit(
        [this] { return body(); }, confirmedSender(api, "POST", path));
    // A QCoro task starts running when it is called, so this first notice can already show the
    // submit under way. The second, after the wait, shows its outcome.
    changed();
    const bool saved = co_await std::move(saving);
    changed();
    co_return saved;
}
