/*
 * Runs one membership request as a dialog, from opening it to the follow-up on the desk after it
 * closes, and builds the inputs it holds. The caller's fill function adds inputs and returns a
 * payload builder, which a confirm passes with a sender to one shared DeskWrite. Inputs are laid
 * out in the order the helpers are called.
 */
#include "gui/memberships/membership_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "base/desk_kit/confirmed_sender.h"
#include "base/desk_kit/desk_write.h"
#include "base/memberships/membership_desk.h"
#include "base/net/api.h"
#include "gui/kit/desk_write_dialog.h"
#include "gui/records/searchable_record_picker.h"

namespace {

// Becomes null by itself once the closed dialog is deleted.
QPointer<DeskWriteDialog> g_open;

template <typename Control>
Control *labelled(DeskWriteDialog &dialog, const QString &text, Control *control)
{
    auto *label = new QLabel(text, &dialog);
    label->setBuddy(control);
    control->setAccessibleName(text);
    // A buddy leads only from label to control; labelOf uses this property to go back.
    control->setProperty("membershipLabel", QVariant::fromValue(label));
    dialog.fields()->addWidget(label);
    dialog.fields()->addWidget(control);
    dialog.addLockable(control);
    return control;
}

}  // namespace

QCoro::Task<bool> runMembershipForm(QWidget *page, MembershipDesk *desk, MembershipForm form)
{
    // Page and desk may be destroyed while the dialog is open, so both are watched before the
    // first suspension.
    const QPointer<QWidget> pageAlive(page);
    const QPointer<MembershipDesk> deskAlive(desk);
    DeskWriteTexts texts;
    texts.retryLine = QStringLiteral("Retry preserves this request. Close and reopen to edit.");
    const std::shared_ptr<DeskWrite> write = DeskWrite::create(WritePolicy::KeepUntilClosed, texts);
    auto *dialog = new DeskWriteDialog(page, form.title, write, 560);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setClosesOnOutsideTap(false);
    QLabel *heading = dialog->addText(form.title);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    heading->setFont(bold);
    // Has to run before the resize, whose height comes from the fields: a hint of 300 gives 470,
    // and from 470 up the height stays at 640.
    const std::function<Json()> builder = form.fill(*dialog, write->clientId());
    // Sized for its fields once they are in, up to a height that leaves the page in sight.
    dialog->resize(dialog->width(), qMin(640, dialog->fields()->sizeHint().height() + 170));
    const std::shared_ptr<Api> api = desk->api();
    const WriteRequest::Sender send = confirmedSender(api, form.put ? "PUT" : "POST", form.path);
    // The captures are read only before the co_await; a lambda coroutine reaches them through the
    // closure, not through its own frame.
    dialog->setSubmit([write, builder, send]() -> QCoro::Task<bool> {
        QCoro::Task<bool> submitting = write->submit(builder, send);
        co_return co_await std::move(submitting);
    });
    dialog->redraw();
    g_open = dialog;
    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    // Runs after a rejected dialog too; with the page or desk gone, only the result is answered.
    if (pageAlive && deskAlive) {
        QCoro::Task<> following = desk->afterDialog();
        co_await std::move(following);
    }
    co_return result == QDialog::Accepted;
}

DeskWriteDialog *openMembershipForm()
{
    return g_open.data();
}

namespace membership_inputs {

QLineEdit *line(DeskWriteDialog &dialog, const QString &label, const QString &value, bool number)
{
    auto *input = labelled(dialog, label, new QLineEdit(value, &dialog));
    if (number)
        input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return input;
}

QComboBox *choice(DeskWriteDialog &dialog, const QString &label, const Json &records,
                  const std::function<QString(const Json &)> &name, const QString &chosen)
{
    auto *box = new QComboBox(&dialog);
    for (const Json &record : records)
        box->addItem(name(record), json::textAt(record, "id"));
    // The -1 for no choice is set explicitly because the first addItem into an empty box selects
    // that item. findData also gives -1 for an id that is not among the records.
    box->setCurrentIndex(chosen.isEmpty() ? -1 : box->findData(chosen));
    return labelled(dialog, label, box);
}

SearchableRecordPicker *customer(DeskWriteDialog &dialog, const QString &label, CompactList customers,
                                 const QString &chosen)
{
    // A customer no longer in the list must be chosen again, as an offer no longer open must.
    const bool listed = !chosen.isEmpty() && customers.find(chosen).has_value();
    // The lookup above has to come first, since the list is moved away here.
    SearchableRecordPicker *picker =
        customerPicker(label, listed ? std::optional(chosen) : std::nullopt, std::move(customers), {}, &dialog);
    dialog.fields()->addWidget(picker);
    dialog.addLockable(picker);
    return picker;
}

QCheckBox *check(DeskWriteDialog &dialog, const QString &label, bool checked)
{
    // The box shows its own text, so no separate label is made and labelOf answers null for it.
    auto *box = new QCheckBox(label, &dialog);
    box->setAccessibleName(label);
    box->setChecked(checked);
    dialog.fields()->addWidget(box);
    dialog.addLockable(box);
    return box;
}

QLabel *labelOf(QWidget *control)
{
    return control->property("membershipLabel").value<QLabel *>();
}

QString chosenId(const QComboBox *choice)
{
    return choice->currentIndex() < 0 ? QString() : choice->currentData().toString();
}

}  // namespace membership_inputs
