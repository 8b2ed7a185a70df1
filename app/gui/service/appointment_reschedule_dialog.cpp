/*
 * Binds a reschedule form to a shared model. User edits go straight into the model; its change
 * callback redraws the dialog, and redrawForm copies the model's state back into the widgets, so
 * the model holds the truth. The constructor opens the model first, because the labels read from
 * it, and starts loading last, once widgets and hooks exist. chooseTime runs two pickers in turn
 * and stores a start only when both were answered. runAppointmentReschedule reduces all this to a
 * bool, or asks the test answerer when one is set.
 */
#include "gui/service/appointment_reschedule_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/net/api.h"
#include "gui/kit/apply_theme.h"
#include "base/util/clock.h"
#include "gui/kit/labelled.h"
#include "gui/records/date_pickers.h"
#include "gui/kit/test_seam.h"

namespace appointment_reschedule_seam {
namespace {
TestSeam<Answerer> g_seam;
}
void setAnswerer(Answerer answerer)
{
    g_seam.set(std::move(answerer));
}
}  // namespace appointment_reschedule_seam

AppointmentRescheduleDialog::AppointmentRescheduleDialog(QWidget *context, std::shared_ptr<Api> api,
                                                         Json booking, Session *session)
    : DeskWriteDialog(context, QStringLiteral("Reschedule appointment"), nullptr, 480)
{
    setObjectName(QStringLiteral("appointment-reschedule"));
    // The callback holds a bare this although the model is shared and may outlive the dialog; the
    // destructor closes the model for that reason.
    m_model = AppointmentReschedule::open(std::move(api), std::move(booking), [this] { redraw(); }, session);
    // The constructor's own booking was moved from on the line above, so the record is read back
    // from the model.
    const Json &record = m_model->booking();
    addText(json::textAt(record, "service_name") + QStringLiteral(" · ")
            + json::textAt(record, "customer_name"));
    addText(QStringLiteral("Branch: ") + json::textAt(record, "branch_name"));
    addText(QString::fromUtf8(AppointmentReschedule::ExplanationText));
    m_progress = new QProgressBar(this);
    // A range of 0 to 0 makes Qt show a busy indicator instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Loading"));
    fields()->addWidget(m_progress);

    m_staff = new QComboBox(this);
    addLabelled(fields(), QStringLiteral("Assigned staff"), m_staff);
    // activated comes only from a user's choice, so the index set by redrawForm is not written
    // back to the model.
    connect(m_staff, &QComboBox::activated, this, [this](int index) {
        m_model->chooseStaff(index < 0 ? std::nullopt
                                       : std::optional<QString>(m_staff->itemData(index).toString()));
    });
    m_start = new QPushButton(this);
    m_start->setProperty(ThemeRole::ButtonVariant, "outlined");
    // Push buttons in a dialog are auto-default, so Enter in a text field could otherwise open the
    // date picker.
    m_start->setAutoDefault(false);
    fields()->addWidget(m_start);
    connect(m_start, &QPushButton::clicked, this, [this] { chooseTime(); });
    m_duration = new QLineEdit(m_model->duration(), this);
    m_duration->setInputMethodHints(Qt::ImhDigitsOnly);
    addLabelled(fields(), QStringLiteral("Duration in minutes"), m_duration);
    connect(m_duration, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_model->setDuration(text); });
    m_reason = new QLineEdit(this);
    m_reason->setMaxLength(500);
    addLabelled(fields(), QStringLiteral("Reason for rescheduling (required)"), m_reason);
    connect(m_reason, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_model->setReason(text); });

    // The base class was constructed with a null write because the model that owns it did not
    // exist yet.
    bindWrite(m_model->write());
    setSubmit([this] { return m_model->save(); });
    setCanSubmit([this] { return m_model->canSave(); });
    setOnRedraw([this] { redrawForm(); });
    redraw();
    m_model->load();
}

AppointmentRescheduleDialog::~AppointmentRescheduleDialog()
{
    m_model->close();
}

void AppointmentRescheduleDialog::redrawForm()
{
    m_progress->setVisible(m_model->loading());
    const QString shown = json::toText(m_model->staffOptions());
    // The list last shown is kept as text in a dynamic property, so the box is refilled only when
    // the options differ, not on each redraw.
    if (m_staff->property("shown").toString() != shown) {
        const QSignalBlocker blocker(m_staff);
        m_staff->clear();
        for (const Json &option : m_model->staffOptions())
            m_staff->addItem(json::textAt(option, "name"), json::textAt(option, "id"));
        m_staff->setProperty("shown", shown);
    }
    {
        const QSignalBlocker blocker(m_staff);
        // Set on each redraw, even without a refill. findData gives -1 for an id that is not among
        // the options, which leaves the box blank just as having no staff chosen does.
        m_staff->setCurrentIndex(m_model->staff() ? m_staff->findData(*m_model->staff()) : -1);
    }
    const QString start = m_model->startText();
    m_start->setText(start);
    m_start->setAccessibleName(start);
    m_staff->setEnabled(m_model->choicesEnabled());
    m_start->setEnabled(m_model->choicesEnabled());
    m_duration->setEnabled(m_model->inputsEnabled());
    m_reason->setEnabled(m_model->inputsEnabled());
}

QCoro::Task<> AppointmentRescheduleDialog::chooseTime()
{
    if (!m_model->choicesEnabled())
        co_return;
    // The dialog may be destroyed while a picker is open, so this guard is tested after each wait
    // before any member is touched.
    const QPointer<AppointmentRescheduleDialog> self(this);
    const QDateTime now = Clock::instance().now();
    const QDateTime start = m_model->start();
    QCoro::Task<std::optional<QDate>> pickingDate =
        pickDate(this, AppointmentReschedule::firstDate(start, now),
                 AppointmentReschedule::lastDate(start, now), start.toLocalTime().date());
    const std::optional<QDate> date = co_await std::move(pickingDate);
    if (!self || !date)
        co_return;
    // The start is read again after the wait, since the model may have changed meanwhile. Seconds
    // are dropped: 14:30:45 is offered as 14:30.
    const QTime at = m_model->start().toLocalTime().time();
    QCoro::Task<std::optional<QTime>> pickingTime = pickTime(this, QTime(at.hour(), at.minute()));
    const std::optional<QTime> time = co_await std::move(pickingTime);
    if (!self || !time)
        co_return;
    // Reached only with both a date and a time; cancelling the second picker leaves the old start
    // in place.
    m_model->chooseStart(QDateTime(*date, *time, Qt::LocalTime));
    redraw();
}

QCoro::Task<bool> runAppointmentReschedule(QWidget *context, std::shared_ptr<Api> api, Json booking, Session *session)
{
    if (appointment_reschedule_seam::g_seam)
        co_return appointment_reschedule_seam::g_seam(booking);
    auto *dialog = new AppointmentRescheduleDialog(context, std::move(api), std::move(booking), session);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<int> running = dialog->run();
    // The dialog deletes itself on closing, so the outcome is taken from the awaited result and
    // not from the dialog.
    co_return co_await std::move(running) == QDialog::Accepted;
}
