/*
 * Builds the page's small dialogs as coroutines, so a caller awaits an answer instead of wiring
 * signals. Status, record and bill dialogs start from the common sheet() and carry their answer
 * out in a shared_ptr, because the sheet deletes itself on close while the coroutine still has to
 * return something. The remainder and table dialogs instead pair a form object, which does the
 * write, with a DeskWriteDialog, and report just whether that dialog ended as Accepted.
 */
#include "gui/hospitality/dining_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/hospitality/dining_bill.h"
#include "base/hospitality/dining_rules.h"
#include "base/hospitality/remainder_form.h"
#include "base/hospitality/table_form.h"
#include "base/util/app_error.h"
#include "gui/kit/apply_theme.h"
#include "gui/hospitality/hospitality_widgets.h"
#include "gui/kit/desk_write_dialog.h"
#include "gui/records/sheet_dialog.h"

namespace dining_dialogs {

namespace {

// A sheet with its column and the two buttons "Close" and confirm, as the page's small dialogs
// have them.
struct Sheet {
    SheetDialog *dialog;
    QVBoxLayout *column;
    QPushButton *close;
    QPushButton *confirm;
};

// Wires Close but hands confirm back unconnected, because chooseBill has to check the entries
// before it may finish the dialog. The column takes the spare height, so whatever a caller adds
// stays above the button row.
Sheet sheet(QWidget *context, const QString &title, const QString &confirmText)
{
    auto *dialog = new SheetDialog(context);
    // The dialog frees itself once closed, so its widgets may be gone when the awaiting coroutine
    // resumes. Callers must keep answers outside it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setAccessibleName(title);
    dialog->setClosesOnOutsideTap(true);
    dialog->setMinimumWidth(460);
    auto *outer = new QVBoxLayout(dialog);
    auto *column = new QVBoxLayout;
    outer->addLayout(column, 1);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setProperty(ThemeRole::ButtonVariant, "text");
    close->setAccessibleName(QStringLiteral("Close"));
    // Push buttons in a dialog are auto-default; without this, Enter in a text field could end up
    // pressing Close.
    close->setAutoDefault(false);
    QPushButton *confirm = buttons->addButton(confirmText, QDialogButtonBox::AcceptRole);
    confirm->setAccessibleName(confirmText);
    confirm->setAutoDefault(false);
    QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->finish(QDialog::Rejected); });
    outer->addWidget(buttons);
    return {dialog, column, close, confirm};
}

}  // namespace

// An empty optional means the user backed out, while an engaged empty string means "confirmed, no
// reason", so callers must test the optional and not the text. The status is taken by value
// because the coroutine outlives the caller's expression.
QCoro::Task<std::optional<QString>> confirmStatus(QWidget *context, QString status)
{
    Sheet s = sheet(context, dining_rules::statusTitle(status), QStringLiteral("Confirm"));
    s.column->addWidget(hospitality_widgets::text(QString::fromLatin1(dining_rules::StatusNotice), s.dialog));
    QLineEdit *reason = nullptr;
    if (status == QLatin1String("cancelled"))
        reason = hospitality_widgets::field(s.column, QStringLiteral("Cancellation reason"), QString(), 500, s.dialog);
    QObject::connect(s.confirm, &QPushButton::clicked, s.dialog, [dialog = s.dialog] { dialog->finish(QDialog::Accepted); });
    // Shared with the lambda below, so the text outlives the field. Without a reason field nothing
    // writes to it and Confirm returns "".
    auto typed = std::make_shared<QString>();
    // The field is read while finished is being emitted, when it still exists. This also runs
    // after Close, where the copied text is simply dropped.
    if (reason)
        QObject::connect(s.dialog, &QDialog::finished, reason, [reason, typed](int) { *typed = reason->text().trimmed(); });
    QCoro::Task<int> running = s.dialog->run();
    if (co_await std::move(running) != QDialog::Accepted)
        co_return std::nullopt;
    co_return *typed;
}

QCoro::Task<std::optional<std::pair<QString, QString>>> chooseWithReason(QWidget *context, Choice choice, Json records)
{
    Sheet s = sheet(context, choice.title, choice.confirm);
    s.column->addWidget(hospitality_widgets::text(choice.text, s.dialog));
    QComboBox *records_ = hospitality_widgets::choice(s.column, choice.choiceLabel, records, std::nullopt, s.dialog);
    QLineEdit *reason = hospitality_widgets::field(s.column, QStringLiteral("Reason"), QString(), 500, s.dialog);
    // currentIndexChanged reports changes, not the starting state, so the button is switched off
    // by hand first. An index of -1, meaning no selection, switches it off again.
    s.confirm->setEnabled(false);
    QObject::connect(records_, &QComboBox::currentIndexChanged, s.confirm, [confirm = s.confirm](int index) {
        confirm->setEnabled(index >= 0);
    });
    QObject::connect(s.confirm, &QPushButton::clicked, s.dialog, [dialog = s.dialog] { dialog->finish(QDialog::Accepted); });
    auto chosen = std::make_shared<std::pair<QString, QString>>();
    // Copies the record's id and the reason together before the dialog is deleted; the coroutine
    // below then reads the pair and no widgets.
    QObject::connect(s.dialog, &QDialog::finished, reason, [records_, reason, chosen](int) {
        *chosen = {records_->currentData().toString(), reason->text().trimmed()};
    });
    QCoro::Task<int> running = s.dialog->run();
    // A record without an id counts as no choice, so a caller that gets a pair can rely on a
    // non-empty first member.
    if (co_await std::move(running) != QDialog::Accepted || chosen->first.isEmpty())
        co_return std::nullopt;
    co_return *chosen;
}

// The fields write straight into the caller's bill as the user types, so its entries keep the
// typed texts even after Close. The returned lines are what the bill itself accepted on confirm.
QCoro::Task<std::optional<Json>> chooseBill(QWidget *context, std::shared_ptr<DiningBill> bill)
{
    Sheet s = sheet(context, QStringLiteral("Select items for this bill"), QStringLiteral("Open checkout"));
    s.dialog->resize(460, 360);
    auto *scroll = new QScrollArea(s.dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->addWidget(hospitality_widgets::text(QString::fromLatin1(DiningBill::Explanation), content));
    QList<QLineEdit *> edits;
    for (int i = 0; i < bill->entries().size(); ++i) {
        const DiningBill::Entry &entry = bill->entries().at(i);
        QLineEdit *edit = hospitality_widgets::field(column, entry.label, entry.text, 0, content);
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Captures the index and looks the entry up again on each edit, so the list must keep its
        // size and order while the dialog is open. The shared_ptr keeps the bill alive as long as
        // the field can report edits.
        QObject::connect(edit, &QLineEdit::textEdited, content, [bill, i](const QString &text) { bill->entries()[i].text = text; });
        edits.append(edit);
    }
    QLabel *error = hospitality_widgets::errorLine(content);
    column->addWidget(error);
    column->addStretch(1);
    scroll->setWidget(content);
    s.column->addWidget(scroll, 1);
    // A bill without entries has no field to focus, and first() must not be called on an empty
    // list.
    if (!edits.isEmpty())
        edits.first()->setFocus();

    auto chosen = std::make_shared<std::optional<Json>>();
    // Finishes the dialog only when chosenLines() returns. If it throws, the dialog stays open
    // with the message and the typed quantities, so the user can correct them and confirm again.
    // Both handlers are needed because Qt does not support exceptions leaving a slot.
    QObject::connect(s.confirm, &QPushButton::clicked, s.dialog, [dialog = s.dialog, bill, error, chosen] {
        try {
            *chosen = bill->chosenLines();
            dialog->finish(QDialog::Accepted);
        } catch (const AppError &failure) {
            hospitality_widgets::showError(error, failure.text());
        } catch (...) {
            hospitality_widgets::showError(error, QStringLiteral("Enter valid quantities."));
        }
    });
    QCoro::Task<int> running = s.dialog->run();
    if (co_await std::move(running) != QDialog::Accepted)
        co_return std::nullopt;
    co_return *chosen;
}

// The submit callback shares ownership of the form, so the form lasts as long as either the dialog
// or this coroutine needs it.
QCoro::Task<bool> closeRemainder(QWidget *context, std::shared_ptr<Api> api, Json order, bool releaseOnly)
{
    auto form = std::make_shared<RemainderForm>(std::move(api), std::move(order), releaseOnly);
    auto *dialog = new DeskWriteDialog(context, form->title(), form->write(), 460);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->addText(form->explanation());
    QLineEdit *reason = hospitality_widgets::field(dialog->fields(), form->reasonLabel(), QString(), 200, dialog);
    dialog->addLockable(reason);
    dialog->setSubmit([form, reason] { return form->confirm(reason->text()); });
    // Comes after the field and the submit callback are in place, so that the first drawn state
    // already takes them into account.
    dialog->redraw();
    reason->setFocus();
    QCoro::Task<int> running = dialog->run();
    co_return co_await std::move(running) == QDialog::Accepted;
}

// Hands the seats to the form as typed text, starting from "4"; nothing is parsed or trimmed here.
QCoro::Task<bool> addTable(QWidget *context, std::shared_ptr<Api> api, Json branches)
{
    auto form = std::make_shared<TableForm>(std::move(api));
    auto *dialog = new DeskWriteDialog(context, QStringLiteral("Add dining table"), form->write(), 420);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setClosesOnOutsideTap(true);
    QComboBox *branch = hospitality_widgets::choice(dialog->fields(), QStringLiteral("Branch"), branches, std::nullopt, dialog);
    QLineEdit *name = hospitality_widgets::field(dialog->fields(), QStringLiteral("Table name / number"), QString(), 60, dialog);
    QLineEdit *seats = hospitality_widgets::field(dialog->fields(), QStringLiteral("Seats"), QStringLiteral("4"), 0, dialog);
    seats->setInputMethodHints(Qt::ImhDigitsOnly);
    for (QWidget *input : {static_cast<QWidget *>(branch), static_cast<QWidget *>(name), static_cast<QWidget *>(seats)})
        dialog->addLockable(input);
    dialog->setCanSubmit([branch] { return branch->currentIndex() >= 0; });
    // The condition above is a plain callback that nothing watches, so a change of branch has to
    // ask the dialog to evaluate it again.
    QObject::connect(branch, &QComboBox::currentIndexChanged, dialog, [dialog](int) { dialog->redraw(); });
    dialog->setSubmit([form, branch, name, seats] {
        return form->save(branch->currentData().toString(), name->text(), seats->text());
    });
    dialog->redraw();
    QCoro::Task<int> running = dialog->run();
    co_return co_await std::move(running) == QDialog::Accepted;
}

}  // namespace dining_dialogs
