#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/desk_kit/desk_scope.h"
#include "base/desk_kit/desk_write.h"
#include "base/util/json.h"

class Api;
class Session;

// The reschedule dialog without its widgets: a booked appointment moves to another start,
// length or member of staff of its branch. The request is frozen at the first "Save
// reschedule" and every retry sends exactly that body (same operation id and revision) until
// the dialog closes, whatever the failure.
class AppointmentReschedule : public std::enable_shared_from_this<AppointmentReschedule> {
public:
    static constexpr const char *CheckText = "Choose staff, a duration from 1 to 1440 minutes and a reason.";
    static constexpr const char *BranchClosedText =
        "Appointments are not available at this branch. Contact the owner.";
    static constexpr const char *RetryLine =
        "Retry preserves these details. Close and refresh before changing them.";
    static constexpr const char *ExplanationText =
        "The branch, customer and service stay the same. Times below use this device’s timezone. "
        "The server "
        "checks staff availability before saving.";

    static std::shared_ptr<AppointmentReschedule> open(std::shared_ptr<Api> api, Json booking,
                                                       std::function<void()> changed,
                                                       Session *session = nullptr);
    void close() { m_scope.close(); }

    const Json &booking() const { return m_booking; }
    const std::shared_ptr<DeskWrite> &write() const { return m_write; }
    bool loading() const { return m_loading; }
    bool allowed() const { return m_allowed; }
    bool saving() const { return m_write->saving(); }
    bool frozen() const { return m_write->frozen(); }
    const std::optional<QString> &error() const { return m_write->error(); }
    const Json &staffOptions() const { return m_staff; }
    const std::optional<QString> &staff() const { return m_staffId; }
    const QDateTime &start() const { return m_start; }
    const QString &duration() const { return m_duration; }
    const QString &reason() const { return m_reason; }

    // Staff and start may change while nothing is frozen, loading is over and nothing is sent.
    bool choicesEnabled() const { return !saving() && !m_loading && !frozen(); }
    // Duration and reason may change while nothing is frozen and nothing is sent.
    bool inputsEnabled() const { return !saving() && !frozen(); }
    bool canSave() const { return !saving() && !m_loading && m_allowed; }
    // "Start: YYYY-MM-DD HH:MM (zone)".
    QString startText() const;

    QCoro::Task<> load();
    void chooseStaff(std::optional<QString> staff) { m_staffId = std::move(staff); }
    void chooseStart(const QDateTime &local);
    void setDuration(const QString &text) { m_duration = text; }
    void setReason(const QString &text) { m_reason = text; }

    // The date picker's bounds: from the day of the earlier of the start and now, to 1 January
    // of the later of the start's year and this year, plus 3.
    static QDate firstDate(const QDateTime &start, const QDateTime &now);
    static QDate lastDate(const QDateTime &start, const QDateTime &now);
    // Whole minutes from starts_at to ends_at, rounded toward zero.
    static QString initialDuration(const Json &booking);

    Json body() const;
    QCoro::Task<bool> save();

private:
    AppointmentReschedule(std::shared_ptr<Api> api, Json booking, std::function<void()> changed, Session *session);
    void changed() const;

    DeskScope m_scope;
    Json m_booking;
    std::function<void()> m_changed;
    std::shared_ptr<DeskWrite> m_write;
    bool m_loading = true;
    bool m_allowed = false;
    Json m_staff = Json::array();
    std::optional<QString> m_staffId;
    QDateTime m_start;
    QString m_duration;
    QString m_reason;
};
