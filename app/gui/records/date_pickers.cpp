/*
 * Shows a small dialog for a date, a time or a pair of dates and hands the choice back through an
 * awaited coroutine, or nothing on cancel. Each picker first looks at its test seam and, when one
 * is set, answers from it without making a dialog. Otherwise it builds the dialog, copies the
 * chosen value into shared storage as the dialog finishes, and reads that copy once run() has
 * answered. The copy is needed because the dialog deletes itself on close and takes its widgets
 * with it.
 */
#include "gui/records/date_pickers.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <memory>

#include "gui/records/sheet_dialog.h"
#include "gui/kit/test_seam.h"

namespace date_pickers_seam {
namespace {
TestSeam<DateAnswer> g_date;
TestSeam<TimeAnswer> g_time;
TestSeam<RangeAnswer> g_range;
}  // namespace
void setDateAnswer(DateAnswer answer) { g_date.set(std::move(answer)); }
void setTimeAnswer(TimeAnswer answer) { g_time.set(std::move(answer)); }
void setRangeAnswer(RangeAnswer answer) { g_range.set(std::move(answer)); }
}  // namespace date_pickers_seam

namespace {

// The dialog deletes itself when it closes, so a caller must not touch it or its widgets after
// awaiting run().
SheetDialog *pickerDialog(QWidget *context, const QString &title)
{
    auto *dialog = new SheetDialog(context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setClosesOnOutsideTap(true);
    return dialog;
}

void addButtons(SheetDialog *dialog, QLayout *layout)
{
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cancel->setAccessibleName(cancel->text());
    ok->setAccessibleName(ok->text());
    ok->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->finish(QDialog::Rejected); });
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->finish(QDialog::Accepted); });
    layout->addWidget(buttons);
}

}  // namespace

QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, QDate first, QDate last, QDate initial)
{
    if (date_pickers_seam::g_date)
        co_return date_pickers_seam::g_date(first, last, initial);
    SheetDialog *dialog = pickerDialog(context, QStringLiteral("Choose a date"));
    auto *column = new QVBoxLayout(dialog);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setAccessibleName(QStringLiteral("Date"));
    calendar->setDateRange(first, last);
    // An initial date outside first to last is moved to the nearer end of the range.
    calendar->setSelectedDate(initial);
    column->addWidget(calendar);
    addButtons(dialog, column);
    // Enter or a double click on a day accepts it at once, as OK does.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, [dialog] { dialog->finish(QDialog::Accepted); });
    // Shared with the handler below so that it outlives the dialog. It starts as an invalid date,
    // which the check after the await turns into "nothing" if no date was ever stored.
    auto picked = std::make_shared<QDate>();
    QObject::connect(dialog, &QDialog::finished, calendar, [calendar, picked] { *picked = calendar->selectedDate(); });
    calendar->setFocus(Qt::OtherFocusReason);
    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    if (result != QDialog::Accepted || !picked->isValid())
        co_return std::nullopt;
    co_return *picked;
}

QCoro::Task<std::optional<QTime>> pickTime(QWidget *context, QTime initial)
{
    if (date_pickers_seam::g_time)
        co_return date_pickers_seam::g_time(initial);
    SheetDialog *dialog = pickerDialog(context, QStringLiteral("Choose a time"));
    auto *column = new QVBoxLayout(dialog);
    auto *label = new QLabel(QStringLiteral("Time"), dialog);
    auto *time = new QTimeEdit(initial, dialog);
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    time->setAccessibleName(label->text());
    label->setBuddy(time);
    column->addWidget(label);
    column->addWidget(time);
    addButtons(dialog, column);
    auto picked = std::make_shared<QTime>();
    // The time is read while the field still exists; after the await only the copy may be used.
    QObject::connect(dialog, &QDialog::finished, time, [time, picked] { *picked = time->time(); });
    time->setFocus(Qt::OtherFocusReason);
    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    if (result != QDialog::Accepted || !picked->isValid())
        co_return std::nullopt;
    co_return *picked;
}

QCoro::Task<std::optional<DateRange>> pickDateRange(QWidget *context, QDate first, QDate last,
                                                    std::optional<DateRange> initial)
{
    if (date_pickers_seam::g_range)
        co_return date_pickers_seam::g_range(first, last, initial);
    SheetDialog *dialog = pickerDialog(context, QStringLiteral("Choose dates"));
    auto *form = new QFormLayout;
    auto *column = new QVBoxLayout(dialog);
    // Captures by reference, which holds because it is called only here, before the coroutine
    // first suspends. The form joins the column further down, but both fields already belong to
    // the dialog.
    const auto dateField = [&](const QString &text, QDate value) {
        auto *field = new QDateEdit(value, dialog);
        field->setCalendarPopup(true);
        field->setDateRange(first, last);
        field->setDisplayFormat(QStringLiteral("dd MMM yyyy"));
        field->setAccessibleName(text);
        auto *label = new QLabel(text, dialog);
        label->setBuddy(field);
        form->addRow(label, field);
        return field;
    };
    // Without an initial range both fields open on the last allowed day: for 1 to 31 January both
    // show 31 January.
    QDateEdit *start = dateField(QStringLiteral("Start date"), initial ? initial->first : last);
    QDateEdit *end = dateField(QStringLiteral("End date"), initial ? initial->second : last);
    column->addLayout(form);
    addButtons(dialog, column);
    auto picked = std::make_shared<DateRange>();
    // The two fields do not limit each other, so the dates are put in order here: a start of 20
    // May with an end of 3 May answers 3 May to 20 May.
    QObject::connect(dialog, &QDialog::finished, start, [start, end, picked] {
        *picked = {qMin(start->date(), end->date()), qMax(start->date(), end->date())};
    });
    start->setFocus(Qt::OtherFocusReason);
    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *picked;
}
