/*
 * Builds a form from a list of ActionFields and keeps it in step with a BusinessActionFormState.
 * User input goes from the controls into the state, and redraw brings the state back to the
 * screen: locks, date texts, the error line and the button labels. Confirm lets the state save
 * through the Api and closes the dialog on success; after a failure it stays open for another try.
 * The free functions wrap this in one awaitable yes or no, or skip the dialog when a test has set
 * an answerer.
 */
#include "gui/records/business_action_form_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/net/api.h"
#include "gui/kit/apply_theme.h"
#include "base/util/clock.h"
#include "gui/records/business_action_form.h"
#include "gui/records/date_pickers.h"
#include "gui/kit/test_seam.h"
#include "gui/records/dialog_parts.h"
#include "gui/records/searchable_record_picker.h"

namespace business_action_form_seam {
namespace {
TestSeam<Answerer> g_seam;
}
// While an answerer is set, businessActionForm takes the values from it and creates neither state
// nor dialog.
void setAnswerer(Answerer answerer)
{
    g_seam.set(std::move(answerer));
}
}  // namespace business_action_form_seam

namespace {

// The buddy link lets a mnemonic in the label move the focus to the control, and the accessible
// name gives screen readers the same caption.
QLabel *fieldLabel(const QString &text, QWidget *control, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(control);
    control->setAccessibleName(text);
    return label;
}

}  // namespace

// Takes sole ownership of the state, which has to hold the fields already because the controls are
// built from them here.
BusinessActionFormDialog::BusinessActionFormDialog(QWidget *context, std::shared_ptr<Api> api, const QString &title,
                                                   const QString &explanation,
                                                   std::unique_ptr<BusinessActionFormState> state)
    : SheetDialog(context), m_api(std::move(api)), m_state(std::move(state))
{
    setObjectName(QStringLiteral("business-action-form"));
    setWindowTitle(title);
    setAccessibleName(title);
    // Refuses to dismiss the dialog while a request is under way, so the user cannot leave before
    // its outcome is known.
    setDismissGuard([this] { return !m_state->saving(); });

    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    content->setMinimumWidth(560);
    auto *column = new QVBoxLayout(content);
    m_explanation = new QLabel(explanation, content);
    m_explanation->setWordWrap(true);
    m_explanation->setVisible(!explanation.isEmpty());
    column->addWidget(m_explanation);
    // The controls must exist before the redraw at the end, which looks up one for each field.
    for (const ActionField &field : m_state->fields())
        column->addWidget(buildControl(field, content));
    m_error = dialog_parts::errorLine(content, QStringLiteral("form-error"));
    column->addWidget(m_error);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_close = dialog_parts::addButton(buttons, QStringLiteral("Close"), QDialogButtonBox::RejectRole, "text");
    m_confirm = dialog_parts::addButton(buttons, QStringLiteral("Confirm"), QDialogButtonBox::AcceptRole);
    connect(m_close, &QPushButton::clicked, this, [this] {
        // Repeats the dismiss guard's condition for the button's own path, which calls finish
        // directly.
        if (!m_state->saving())
            finish(QDialog::Rejected);
    });
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    outer->addWidget(buttons);
    // The height follows the content up to a cap: a hint of 480 gives 480, a hint of 900 gives 640
    // and the content scrolls.
    resize(600, qMin(640, sizeHint().height()));
    redraw();
}

// Makes the control for one field, connects it to the state and registers it in m_controls under
// the field's key for redraw. Keys need to be unique, since a second insert under the same key
// would replace the first control. A kind that matches no branch becomes a text input.
QWidget *BusinessActionFormDialog::buildControl(const ActionField &field, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);
    const QString key = field.key;
    // Has to come before the plain select branch, which would match the same kind and look at
    // field.options instead of the records.
    if (field.kind == QLatin1String("select") && field.records) {
        // A big list: a searchable picker over the records, which keeps no choice of its own.
        SearchableRecordPicker::ItemLabel itemLabel = field.recordLabel;
        // A field without its own label function shows the record's "name".
        if (!itemLabel)
            itemLabel = [](const Json &record) { return json::textAt(record, "name"); };
        auto *picker = new SearchableRecordPicker(field.label, m_state->chosenOption(key), *field.records,
                                                  std::move(itemLabel), {}, box);
        RecordPickerTexts texts = field.recordKind == QLatin1String("customers") ? RecordPickerTexts::customers()
                                                                                 : RecordPickerTexts::products();
        texts.noRecord = field.noRecord;
        picker->setTexts(std::move(texts));
        picker->setOnChanged([this, picker, key](const QString &id) {
            m_state->choose(key, id);
            // The picker does not remember the selection, so the state's answer is pushed back to
            // make the new choice visible.
            picker->setValue(m_state->chosenOption(key));
            redraw();
        });
        column->addWidget(picker);
        m_controls.insert(key, picker);
    } else if (field.kind == QLatin1String("select")) {
        auto *choice = new QComboBox(box);
        for (const Json &option : field.options)
            choice->addItem(json::text(json::at(option, "name")), json::text(json::at(option, "id")));
        const std::optional<QString> chosen = m_state->chosenOption(key);
        // Index -1 leaves the box blank, so an unchosen select does not look as if its first
        // option had been picked.
        choice->setCurrentIndex(chosen ? choice->findData(*chosen) : -1);
        // Emitted for the user's choices and not for setCurrentIndex, so the preselection above is
        // not reported back as a choice.
        connect(choice, &QComboBox::activated, this, [this, choice, key](int index) {
            m_state->choose(key, choice->itemData(index).toString());
            redraw();
        });
        column->addWidget(fieldLabel(field.label, choice, box));
        column->addWidget(choice);
        m_controls.insert(key, choice);
    } else if (field.kind == QLatin1String("boolean")) {
        auto *toggle = new QCheckBox(field.label, box);
        toggle->setAccessibleName(field.label);
        // An initial value that is missing or not a boolean counts as off. Set before the
        // connection below, so it does not reach the state as a toggle.
        toggle->setChecked(field.initial.is_boolean() && field.initial.get<bool>());
        connect(toggle, &QCheckBox::toggled, this, [this, key](bool on) {
            m_state->setSwitch(key, on);
            redraw();
        });
        column->addWidget(toggle);
        m_controls.insert(key, toggle);
    } else if (field.kind == QLatin1String("datetime")) {
        auto *button = new QPushButton(box);
        button->setProperty(ThemeRole::ButtonVariant, "text");
        button->setAccessibleName(field.label);
        // Keeps Enter in another control from opening the date picker.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, key] { pickDateTime(key); });
        column->addWidget(button);
        m_controls.insert(key, button);
    } else {
        auto *input = new QLineEdit(m_state->typedText(key), box);
        // A hint for on-screen keyboards only; it does not reject letters typed on a real one.
        if (field.kind == QLatin1String("number"))
            input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Stores the text without a redraw, as nothing else on the form changes with it.
        connect(input, &QLineEdit::textEdited, this, [this, key](const QString &text) { m_state->setTypedText(key, text); });
        connect(input, &QLineEdit::returnPressed, this, [this] { confirm(); });
        column->addWidget(fieldLabel(field.label, input, box));
        column->addWidget(input);
        m_controls.insert(key, input);
    }
    return box;
}

// Brings the widgets in line with the state and has to follow each change that can affect them.
// Inputs depend on locked(), the two buttons on saving(), so a form that is locked but idle can
// still be retried or closed.
void BusinessActionFormDialog::redraw()
{
    const bool locked = m_state->locked();
    for (const ActionField &field : m_state->fields()) {
        QWidget *control = m_controls.value(field.key);
        control->setEnabled(!locked);
        if (field.kind == QLatin1String("datetime")) {
            const QString text = field.label + QStringLiteral(": ")
                                 + BusinessActionFormState::dateTimeText(json::at(m_state->values(), json::toStd(field.key).c_str()));
            // Buttons read a single "&" as a mnemonic mark, so a label such as "Pick & pack" is
            // passed as "Pick && pack" to appear unchanged. The accessible description keeps the
            // plain text.
            static_cast<QPushButton *>(control)->setText(QString(text).replace(QLatin1Char('&'), QLatin1String("&&")));
            control->setAccessibleDescription(text);
        }
    }
    const std::optional<QString> error = m_state->errorLine();
    dialog_parts::showError(m_error, error.value_or(QString()));
    m_close->setEnabled(!m_state->saving());
    m_confirm->setText(m_state->confirmLabel());
    m_confirm->setAccessibleName(m_state->confirmLabel());
    m_confirm->setEnabled(!m_state->saving());
}

// Sends the form once per call and reacts to the outcome. It is reached from the button and from
// Enter in a text input.
QCoro::Task<> BusinessActionFormDialog::confirm()
{
    // Enter can arrive without the button, so its disabled state alone would not hold back a
    // second request.
    if (m_state->saving())
        co_return;
    const QPointer<BusinessActionFormDialog> self(this);
    // The task starts running when it is created, so the redraw on the next line already shows the
    // state that save has set; redrawing first would leave the buttons enabled.
    QCoro::Task<bool> saving = m_state->save(m_api);
    redraw();
    const bool saved = co_await std::move(saving);
    if (!self)
        co_return;
    if (saved) {
        finish(QDialog::Accepted);
        co_return;
    }
    // After a failure this shows the error line and the new confirm label and enables the buttons
    // again.
    redraw();
}

// Asks for a date and then a time. Closing either picker returns early, so the state gets both
// parts or keeps its former value.
QCoro::Task<> BusinessActionFormDialog::pickDateTime(QString key)
{
    if (m_state->locked())
        co_return;
    const QPointer<BusinessActionFormDialog> self(this);
    // Read once, so the default start and both date limits refer to the same moment.
    const QDateTime now = Clock::instance().now().toLocalTime();
    const std::optional<QDateTime> current =
        BusinessActionFormState::readDateTime(json::at(m_state->values(), json::toStd(key).c_str()));
    // Opens the pickers at the value already chosen, or at the present local time when there is
    // none.
    const QDateTime start = current.value_or(now);
    QCoro::Task<std::optional<QDate>> choosingDate =
        pickDate(this, BusinessActionFormState::firstPickableDate(now), BusinessActionFormState::lastPickableDate(now),
                 start.date());
    const std::optional<QDate> date = co_await std::move(choosingDate);
    if (!self || !date)
        co_return;
    // Seconds are dropped here and again below: a start of 14:37:52 opens at 14:37, and confirming
    // it stores 14:37:00.
    QCoro::Task<std::optional<QTime>> choosingTime = pickTime(this, QTime(start.time().hour(), start.time().minute()));
    const std::optional<QTime> time = co_await std::move(choosingTime);
    if (!self || !time)
        co_return;
    // The picked parts are wall-clock values of this machine, hence the explicit local time.
    m_state->setDateTime(key, QDateTime(*date, QTime(time->hour(), time->minute()), Qt::LocalTime));
    redraw();
}

QCoro::Task<bool> businessActionForm(QWidget *context, std::shared_ptr<Api> api, QList<ActionField> fields,
                                     QString endpoint, ActionPayloadBuilder payloadBuilder, QString title,
                                     QString explanation)
{
    // The test path makes a single attempt: the answered values go through the builder and are
    // posted. An exception from either, or no answer at all, gives false.
    if (business_action_form_seam::g_seam) {
        const std::optional<Json> values = business_action_form_seam::g_seam(fields, title);
        if (!values)
            co_return false;
        try {
            QCoro::Task<Json> posting
                = api->writeRecord("POST", endpoint, payloadBuilder(*values), QString(), Api::Confirmation::AnyObject);
            co_await std::move(posting);
            co_return true;
        } catch (...) {
            co_return false;
        }
    }
    auto state = std::make_unique<BusinessActionFormState>(std::move(fields), std::move(endpoint),
                                                           std::move(payloadBuilder));
    auto *dialog = new BusinessActionFormDialog(context, std::move(api), title, explanation, std::move(state));
    // The dialog, and the state it owns, go away on close, so only the result returned by run is
    // used afterwards.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    co_return result == QDialog::Accepted;
}

// Unpacks the action into the other overload. The action is held by value, so its parts can be
// moved out.
QCoro::Task<bool> businessActionForm(QWidget *context, std::shared_ptr<Api> api, BusinessAction action)
{
    QCoro::Task<bool> running = businessActionForm(context, std::move(api), std::move(action.fields), std::move(action.endpoint),
                                                   std::move(action.build), std::move(action.title),
                                                   std::move(action.explanation));
    co_return co_await std::move(running);
}
