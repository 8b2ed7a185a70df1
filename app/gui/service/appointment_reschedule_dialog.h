#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "base/service/appointment_reschedule.h"
#include "gui/kit/desk_write_dialog.h"

class Api;
class Session;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "Reschedule appointment": another start, length or member of staff for a booked appointment.
// It does not close on a click outside, nor on Escape while saving; after a failure everything
// stays locked and "Retry same reschedule" sends the identical request.
class AppointmentRescheduleDialog : public DeskWriteDialog {
    Q_OBJECT
public:
    AppointmentRescheduleDialog(QWidget *context, std::shared_ptr<Api> api, Json booking, Session *session = nullptr);
    ~AppointmentRescheduleDialog() override;

    const std::shared_ptr<AppointmentReschedule> &model() const { return m_model; }
    QProgressBar *progress() const { return m_progress; }
    QComboBox *staffChoice() const { return m_staff; }
    QPushButton *startButton() const { return m_start; }
    QLineEdit *durationInput() const { return m_duration; }
    QLineEdit *reasonInput() const { return m_reason; }

    // What the start button does: a date, then a time.
    QCoro::Task<> chooseTime();

private:
    void redrawForm();

    std::shared_ptr<AppointmentReschedule> m_model;
    QProgressBar *m_progress = nullptr;
    QComboBox *m_staff = nullptr;
    QPushButton *m_start = nullptr;
    QLineEdit *m_duration = nullptr;
    QLineEdit *m_reason = nullptr;
};

// Opens the dialog over context and waits for it: true when the appointment moved.
QCoro::Task<bool> runAppointmentReschedule(QWidget *context, std::shared_ptr<Api> api, Json booking,
                                           Session *session = nullptr);

namespace appointment_reschedule_seam {
using Answerer = std::function<bool(const Json &booking)>;
void setAnswerer(Answerer answerer);
}  // namespace appointment_reschedule_seam
