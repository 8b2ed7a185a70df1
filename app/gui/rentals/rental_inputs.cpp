/*
 * Builds the input controls of a DeskWriteDialog form. Text inputs and drop-downs go through
 * addLabelled, which boxes them with a caption; the checkbox, the customer picker and the moment
 * button show their own label and go straight into the dialog's fields. Each control made here is
 * also registered with addLockable. A moment button keeps its moment in a shared value: a press
 * starts pick, which awaits pickMoment and passes the result to that value, the button text and
 * the caller's callback.
 */
#include "gui/rentals/rental_inputs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "base/rentals/rental_pricing.h"
#include "base/util/local_time_text.h"
#include "base/util/clock.h"
#include "gui/kit/desk_write_dialog.h"
#include "gui/records/date_pickers.h"
#include "gui/records/searchable_record_picker.h"

namespace {

// A label above its control, the buddy of it, whose text is also the control's accessible name;
// the two sit in one box, so hiding the control's parent hides both.
void addLabelled(DeskWriteDialog *dialog, const QString &label, QWidget *control)
{
    auto *holder = new QWidget(dialog);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(label, holder);
    caption->setBuddy(control);
    caption->setWordWrap(true);
    // The caller made the control as a child of the dialog; moving it under the holder makes its
    // parent the box to hide.
    control->setParent(holder);
    control->setAccessibleName(label);
    column->addWidget(caption);
    column->addWidget(control);
    dialog->fields()->addWidget(holder);
    dialog->addLockable(control);
}

// The press of a moment button: copies of everything it needs, since the button (and the
// connection holding the captures) may go while the pickers are open.
QCoro::Task<> pick(QWidget *dialog, QPushButton *button, QString caption, std::shared_ptr<UtcInstant> current,
                   std::function<void(UtcInstant)> onPicked)
{
    // The button is watched through a guarded pointer and dialog is not touched after the await,
    // because neither need exist any more once the pickers have closed.
    const QPointer<QPushButton> alive(button);
    QCoro::Task<std::optional<UtcInstant>> picking = rental_inputs::pickMoment(dialog, *current);
    const std::optional<UtcInstant> picked = co_await std::move(picking);
    if (!alive || !picked)
        co_return;
    *current = *picked;
    button->setText(rental_inputs::momentCaption(caption, *picked));
    button->setAccessibleName(button->text());
    onPicked(*picked);
}

}  // namespace

namespace rental_inputs {

QLineEdit *field(DeskWriteDialog *dialog, const QString &label, const QString &text, bool number)
{
    auto *input = new QLineEdit(text, dialog);
    if (number) {
        input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // The pattern limits the characters, not their order: 12.50 and 1e3 pass, and so does an
        // unfinished 1e, so whoever reads the field still has to parse the text.
        input->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.eE+-]*")), input));
    }
    addLabelled(dialog, label, input);
    return input;
}

QPlainTextEdit *lines(DeskWriteDialog *dialog, const QString &label, int lineCount)
{
    auto *input = new QPlainTextEdit(dialog);
    input->setTabChangesFocus(true);
    const int lineHeight = QFontMetrics(input->font()).lineSpacing();
    // With a line spacing of 17 pixels, two lines give 17 * 2 + 14 = 48 pixels; longer text
    // scrolls within that height.
    input->setFixedHeight(lineHeight * lineCount + 14);
    addLabelled(dialog, label, input);
    return input;
}

QComboBox *choice(DeskWriteDialog *dialog, const QString &label, const Json &records,
                  const std::function<QString(const Json &)> &text, const std::optional<QString> &chosen,
                  std::function<void(QString)> onChosen)
{
    auto *input = new QComboBox(dialog);
    // Long names are cut with an ellipsis rather than widening the dialog.
    input->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    input->setMinimumContentsLength(20);
    for (const Json &record : records)
        input->addItem(text(record), json::textAt(record, "id"));
    // The first item added to an empty combo box becomes the current one, so -1 has to be set when
    // nothing is chosen. findData also gives -1 for an id that is not among the records.
    input->setCurrentIndex(chosen ? input->findData(*chosen) : -1);
    // activated comes from the user only, so a preselected entry does not reach onChosen. It also
    // comes when the current entry is picked again.
    QObject::connect(input, &QComboBox::activated, input, [input, onChosen = std::move(onChosen)](int index) {
        if (index >= 0)
            onChosen(input->itemData(index).toString());
    });
    addLabelled(dialog, label, input);
    return input;
}

SearchableRecordPicker *customerChoice(DeskWriteDialog *dialog, const QString &label, CompactList customers,
                                       std::function<void(QString)> onChosen)
{
    SearchableRecordPicker *picker =
        customerPicker(label, std::nullopt, std::move(customers), std::move(onChosen), dialog);
    dialog->fields()->addWidget(picker);
    dialog->addLockable(picker);
    return picker;
}

QComboBox *periodField(DeskWriteDialog *dialog, const QString &label, const QString &key,
                       std::function<void(QString)> onChanged)
{
    Json periods = Json::array();
    for (const rental_pricing::BillingPeriod &period : rental_pricing::billingPeriods())
        periods.push_back(Json{{"id", json::toStd(period.key)}, {"label", json::toStd(period.label)}});
    // An empty key shows "day" without calling onChanged, so a caller starting with no key must
    // itself count day as the value.
    QComboBox *input = choice(dialog, label, periods, [](const Json &period) { return json::textAt(period, "label"); },
                              key.isEmpty() ? QStringLiteral("day") : key, std::move(onChanged));
    input->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return input;
}

QCheckBox *box(DeskWriteDialog *dialog, const QString &label, bool checked)
{
    auto *input = new QCheckBox(label, dialog);
    input->setChecked(checked);
    input->setAccessibleName(label);
    dialog->fields()->addWidget(input);
    dialog->addLockable(input);
    return input;
}

void note(DeskWriteDialog *dialog, const QString &text)
{
    dialog->addText(text);
}

QString momentCaption(const QString &caption, const UtcInstant &moment)
{
    return caption + local_time_text::of(moment.toLocal());
}

QPushButton *momentButton(DeskWriteDialog *dialog, const QString &caption, const UtcInstant &moment,
                          std::function<void(UtcInstant)> onPicked)
{
    auto *button = new QPushButton(momentCaption(caption, moment), dialog);
    button->setAccessibleName(button->text());
    // Push buttons in a QDialog are auto-default, and Enter could then open the pickers instead of
    // confirming the form.
    button->setAutoDefault(false);
    const auto current = std::make_shared<UtcInstant>(moment);
    QObject::connect(button, &QPushButton::clicked, button, [dialog, button, caption, current, onPicked] {
        // Nobody awaits this task: a QCoro task starts at once and runs on after its Task object
        // is gone, so the click handler returns while the pickers are open.
        pick(dialog, button, caption, current, onPicked);
    });
    dialog->fields()->addWidget(button);
    dialog->addLockable(button);
    return button;
}

QCoro::Task<std::optional<UtcInstant>> pickMoment(QWidget *context, UtcInstant initial)
{
    const QPointer<QWidget> alive(context);
    const QDateTime now = Clock::instance().now().toLocalTime();
    const QDateTime start = initial.toLocal();
    QCoro::Task<std::optional<QDate>> pickingDate =
        pickDate(context, now.addSecs(-86400).date(), now.addSecs(63072000).date(), start.date());
    const std::optional<QDate> date = co_await std::move(pickingDate);
    // The context is checked after each await, since it may close while a picker is open and the
    // time picker is opened on it.
    if (!date || !alive)
        co_return std::nullopt;
    QCoro::Task<std::optional<QTime>> pickingTime = pickTime(context, QTime(start.time().hour(), start.time().minute()));
    const std::optional<QTime> time = co_await std::move(pickingTime);
    if (!time || !alive)
        co_return std::nullopt;
    // An initial 14:35:20 opens the time picker at 14:35, and accepting it unchanged gives
    // 14:35:00 local time.
    co_return UtcInstant::fromDateTime(QDateTime(*date, QTime(time->hour(), time->minute()), Qt::LocalTime));
}

}  // namespace rental_inputs
