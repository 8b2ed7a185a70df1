/*
 * Shows the accommodation forms and sends what they collect. Housekeeping, stay action, room and
 * reservation each create a DeskWrite, a fill function that adds the inputs and a body function
 * that builds the JSON, and hand them to open(), which completes when the dialog closes. Inputs
 * that the body reads live behind shared QPointers, because the body function is made before fill
 * has created them. Branch choice stands apart: it returns an id and sends nothing.
 */
#include "gui/hospitality/accommodation_forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

#include "base/desk_kit/confirmed_sender.h"
#include "base/desk_kit/desk_write.h"
#include "base/hospitality/stay_rules.h"
#include "base/net/api.h"
#include "base/util/describe.h"
#include "gui/hospitality/hospitality_widgets.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_write_dialog.h"
#include "gui/records/date_pickers.h"
#include "gui/records/searchable_record_picker.h"
#include "gui/records/sheet_dialog.h"

namespace accommodation_forms {

namespace {

// Gives a random UUID in its 36-character form, with hyphens and without braces.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The reservation's inputs and its availability answer, while the dialog is open.
struct Reservation {
    // An unset optional means nothing has been picked yet. The availability check requires branch
    // and dates; guest and room are first needed when the body is built.
    std::optional<QString> branch;
    std::optional<QString> guest;
    // The id of an entry in rooms, so it is reset whenever that list is replaced or emptied.
    std::optional<QString> room;
    std::optional<DateRange> dates;
    // The last availability answer. It holds for the branch, dates and guest count it was asked
    // with, and is emptied when one of them changes.
    Json rooms = Json::array();
    // True from the start of an availability request until its answer or failure is handled; it
    // disables the inputs the request depends on.
    bool checking = false;
    QString notice;
};

}  // namespace

// Called once per opened form, so reopening a form starts with a new DeskWrite. The retry text
// promises what the KeepUntilClosed policy does, so change the two together.
std::shared_ptr<DeskWrite> formWrite()
{
    DeskWriteTexts texts;
    texts.retryLine = QStringLiteral("Retry preserves the same request. Close and reopen to edit.");
    // A refusal of the form's own inputs shows the retry line too, as the desk words its forms.
    texts.retryLineOnRefusal = true;
    return DeskWrite::create(WritePolicy::KeepUntilClosed, texts);
}

// Common path of the four saving forms. fill runs once, before the dialog is shown; buildBody is
// stored in the submit handler and runs later, so it must own or share what it uses rather than
// refer to the caller's locals. put selects PUT over POST.
QCoro::Task<> open(QWidget *context, std::shared_ptr<Api> api, QString title, QString path, bool put,
                   std::shared_ptr<DeskWrite> write, std::function<void(DeskWriteDialog *)> fill,
                   std::function<Json()> buildBody)
{
    auto *dialog = new DeskWriteDialog(context, title, write, 480);
    // The dialog deletes itself on closing, so nothing after the wait below may touch it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    fill(dialog);
    const WriteRequest::Sender send = confirmedSender(std::move(api), put ? "PUT" : "POST", path);
    // The handler shares ownership of the write, which keeps it alive for as long as the dialog
    // can submit.
    dialog->setSubmit([write, buildBody, send] { return write->submit(buildBody, send); });
    // Comes after fill so that this first redraw covers the inputs and the redraw callback which
    // fill has set up.
    dialog->redraw();
    QCoro::Task<int> running = dialog->run();
    co_await std::move(running);
}

// A confirmation without inputs: the text shown comes from the room record, and the body from that
// record and the write's client id.
QCoro::Task<> housekeeping(QWidget *context, std::shared_ptr<Api> api, Json room)
{
    const stay_rules::ActionForm form = stay_rules::housekeepingForm(room);
    const std::shared_ptr<DeskWrite> write = formWrite();
    // Named, not made inside the co_await: GCC 12 destroys lambda temporaries of a co_await
    // operand twice.
    const std::function<void(DeskWriteDialog *)> fill = [form](DeskWriteDialog *dialog) { dialog->addText(form.shown); };
    const std::function<Json()> body = [room, write] { return stay_rules::housekeepingBody(room, write->clientId()); };
    QCoro::Task<> opening = open(context, std::move(api), form.title, form.path, false, write, fill, body);
    co_await std::move(opening);
}

// Serves check-in, check-out and cancellation alike. The name selects a form description holding
// title, path, texts and field label, so this code has no branch per action.
QCoro::Task<> stayAction(QWidget *context, std::shared_ptr<Api> api, Json stay, QString name)
{
    const stay_rules::ActionForm form = stay_rules::stayForm(stay, name);
    const std::shared_ptr<DeskWrite> write = formWrite();
    // The field does not exist until fill runs, yet the body function needs it, so both share this
    // slot on the heap. If the field has been destroyed, the QPointer is null and the reason is
    // sent as an empty string.
    auto reason = std::make_shared<QPointer<QLineEdit>>();
    const std::function<void(DeskWriteDialog *)> fill = [form, reason](DeskWriteDialog *dialog) {
            dialog->addText(form.shown);
            if (!form.note.isEmpty())
                dialog->addText(form.note);
            QLineEdit *field = hospitality_widgets::field(dialog->fields(), form.fieldLabel, QString(), 0, dialog);
            // Registered so that the dialog can lock the field while the write holds on to a
            // request; the text shown then still matches what a retry sends.
            dialog->addLockable(field);
            *reason = field;
        };
    const std::function<Json()> body = [stay, write, reason] {
        return stay_rules::stayActionBody(stay, write->clientId(), *reason ? (*reason)->text() : QString());
    };
    QCoro::Task<> opening = open(context, std::move(api), form.title, form.path, false, write, fill, body);
    co_await std::move(opening);
}

// Without a record this registers a room by POST; with one it edits that room by PUT. The same
// flag also decides the title, the starting values and whether the branch can be chosen.
QCoro::Task<> room(QWidget *context, std::shared_ptr<Api> api, std::optional<Json> room, Json branches, Json services)
{
    const bool existing = room.has_value();
    const Json record = room.value_or(Json());
    const std::shared_ptr<DeskWrite> write = formWrite();
    // The room keeps its id; a new room's is made now, as is the change's operation id.
    const QString roomId = existing ? json::textAt(record, "id") : write->clientId();
    // Made once here and not inside the body function, so building the body again for another
    // submit gives the same operation id.
    const QString operationId = newId();
    struct Inputs {
        QPointer<QComboBox> branch, service;
        QPointer<QLineEdit> name, capacity, rate;
        QPointer<QCheckBox> available;
    };
    // Shared by fill, which stores the widgets, and body, which reads them at submit time.
    auto inputs = std::make_shared<Inputs>();
    const std::function<void(DeskWriteDialog *)> fill = [=](DeskWriteDialog *dialog) {
            dialog->addText(QStringLiteral("First create a dedicated accommodation fee service in Catalogue studio: "
                                           "negotiated price, zero minimum, no consumables or commissions."));
            // Gives the record's value as text, or an empty optional for a new room or a null
            // field, so the caller can supply a default. A stored capacity of 4 shows "4"; a new
            // room shows "2".
            const auto initial = [&](const char *key) {
                return existing && !json::at(record, key).is_null() ? std::optional<QString>(json::textAt(record, key))
                                                                    : std::nullopt;
            };
            inputs->branch = hospitality_widgets::choice(dialog->fields(), QStringLiteral("Branch"), branches,
                                                         initial("branch"), dialog);
            inputs->service = hospitality_widgets::choice(dialog->fields(), QStringLiteral("Accommodation fee service"),
                                                          services, initial("service"), dialog);
            inputs->name = hospitality_widgets::field(dialog->fields(), QStringLiteral("Room name / number"),
                                                      initial("name").value_or(QString()), 0, dialog);
            inputs->capacity = hospitality_widgets::field(dialog->fields(), QStringLiteral("Maximum guests"),
                                                          initial("capacity").value_or(QStringLiteral("2")), 0, dialog);
            // The hint merely suggests a keyboard to the input method and validates nothing, so
            // other text can still reach stay_rules::roomBody().
            inputs->capacity->setInputMethodHints(Qt::ImhDigitsOnly);
            inputs->rate = hospitality_widgets::field(dialog->fields(), QStringLiteral("Nightly rate (uses service tax settings)"),
                                                      initial("nightly_rate").value_or(QString()), 0, dialog);
            inputs->rate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            inputs->available = new QCheckBox(QStringLiteral("Available for new reservations"), dialog);
            inputs->available->setAccessibleName(inputs->available->text());
            // Only an explicit false clears the box; a new room, or a record whose active is null,
            // starts out available.
            inputs->available->setChecked(!existing || json::at(record, "active") != Json(false));
            dialog->fields()->addWidget(inputs->available);
            dialog->addText(QStringLiteral("Existing reservations keep their agreed rate. Housekeeping readiness is "
                                           "managed separately."));
            // The branch is missing from this list on purpose and is handled below: as a lockable
            // input, it could be enabled again for an existing room when a lock is lifted.
            for (QWidget *input : {static_cast<QWidget *>(inputs->service), static_cast<QWidget *>(inputs->name),
                                   static_cast<QWidget *>(inputs->capacity), static_cast<QWidget *>(inputs->rate),
                                   static_cast<QWidget *>(inputs->available)})
                dialog->addLockable(input);
            // An existing room's branch is shown and fixed.
            if (existing)
                inputs->branch->setEnabled(false);
            else
                dialog->addLockable(inputs->branch);
        };
    // Reads the inputs when called, not when the form opens, and passes them on as typed text
    // together with the original record.
    const std::function<Json()> body = [=] {
            // The id is kept as item data and the label is only for display. A box that is gone or
            // has no selection (index -1) gives an empty string.
            const auto chosen = [](const QPointer<QComboBox> &box) {
                return box && box->currentIndex() >= 0 ? box->currentData().toString() : QString();
            };
            stay_rules::RoomInputs values;
            values.branch = chosen(inputs->branch);
            values.service = chosen(inputs->service);
            values.name = inputs->name ? inputs->name->text() : QString();
            values.capacity = inputs->capacity ? inputs->capacity->text() : QString();
            values.rate = inputs->rate ? inputs->rate->text() : QString();
            values.active = inputs->available && inputs->available->isChecked();
            return stay_rules::roomBody(record, roomId, operationId, values);
        };
    // New and existing rooms share one path; the method differs, and roomBody() is given the id
    // that tells which room is meant.
    QCoro::Task<> opening =
        open(context, std::move(api), existing ? QStringLiteral("Room settings / future rate") : QStringLiteral("Register room"),
             QString::fromLatin1(stay_rules::RoomsPath), existing, write, fill, body);
    co_await std::move(opening);
}

// The user picks branch, dates and guest count, checks availability, and then chooses among the
// rooms returned. State lives in a shared Reservation, and show() is the one place that copies it
// to the widgets, so handlers change the state first and call show() afterwards.
QCoro::Task<> reserve(QWidget *context, std::shared_ptr<Api> api, Json branches, CompactList guests)
{
    const std::shared_ptr<DeskWrite> write = formWrite();
    auto state = std::make_shared<Reservation>();
    struct Inputs {
        QPointer<QComboBox> branch, rooms;
        QPointer<SearchableRecordPicker> guest;
        QPointer<QLineEdit> guests;
        QPointer<QPushButton> dates, check;
        QPointer<QLabel> notice, roomsLabel;
    };
    auto inputs = std::make_shared<Inputs>();
    const CompactList guestList = std::move(guests);

    // Shows the state: the date button's text, the notice, the rooms of the last answer.
    auto show = std::make_shared<std::function<void()>>();
    *show = [state, inputs, write] {
        // Testing one widget is enough, because fill creates them for the same dialog and they go
        // away with it.
        if (!inputs->dates)
            return;
        const bool locked = write->locked();
        inputs->dates->setText(stay_rules::datesLabel(state->dates));
        inputs->dates->setAccessibleName(inputs->dates->text());
        inputs->check->setText(state->checking ? QStringLiteral("Checking…") : QStringLiteral("Check room availability"));
        inputs->check->setAccessibleName(inputs->check->text());
        // Freezing these during a check keeps the answer in step with the inputs it was asked for,
        // and the disabled check button prevents a second request from overlapping the first.
        for (QWidget *input : {static_cast<QWidget *>(inputs->branch), static_cast<QWidget *>(inputs->guests),
                               static_cast<QWidget *>(inputs->dates), static_cast<QWidget *>(inputs->check),
                               static_cast<QWidget *>(inputs->rooms)})
            input->setEnabled(!locked && !state->checking);
        // The guest is not part of the availability query, so the picker stays usable during a
        // check and gives way only to the write's lock.
        inputs->guest->setEnabled(!locked);
        hospitality_widgets::showError(inputs->notice, state->notice);
        // Removes any style showError() has set, as this label also carries plain messages such as
        // the one for no free rooms.
        inputs->notice->setStyleSheet(QString());
        // Clearing and refilling the box would emit index changes; the blocker keeps the rebuild
        // silent.
        const QSignalBlocker quiet(inputs->rooms);
        inputs->rooms->clear();
        for (const Json &room : state->rooms)
            inputs->rooms->addItem(json::textAt(room, "name") + QStringLiteral(" · ") + json::textAt(room, "nightly_rate")
                                       + QStringLiteral(" / night"),
                                   json::textAt(room, "id"));
        // Restores the choice by id after the refill. Adding the first item to an empty combo box
        // selects it, so without this line an unset room would look chosen. With rooms A and B
        // listed and B stored, findData() gives 1; an id no longer listed gives -1.
        inputs->rooms->setCurrentIndex(state->room ? inputs->rooms->findData(*state->room) : -1);
        const bool any = !state->rooms.empty();
        inputs->rooms->setVisible(any);
        inputs->roomsLabel->setVisible(any);
    };
    // Drops the answer and the pick together. Otherwise a room found for the old branch, dates or
    // guest count could still be submitted with the new ones.
    const auto forget = [state, show] {
        state->room.reset();
        state->rooms = Json::array();
        (*show)();
    };

    const std::function<void(DeskWriteDialog *)> fill = [=](DeskWriteDialog *dialog) {
            inputs->branch = hospitality_widgets::choice(dialog->fields(), QStringLiteral("Branch"), branches, std::nullopt, dialog);
            // activated is emitted for the user's choices and not for changes made by code, so
            // setting up the box does not trigger forget().
            QObject::connect(inputs->branch, &QComboBox::activated, dialog, [=](int index) {
                state->branch = inputs->branch->itemData(index).toString();
                forget();
            });
            inputs->guest = customerPicker(QStringLiteral("Guest / customer"), std::nullopt, guestList,
                                           [=](const QString &id) { state->guest = id; }, dialog);
            dialog->fields()->addWidget(inputs->guest);
            dialog->addText(QStringLiteral("Create the guest under Customers first. Do not enter identity-document details here."));
            inputs->guests = hospitality_widgets::field(dialog->fields(), QStringLiteral("Number of guests"),
                                                        QStringLiteral("1"), 0, dialog);
            inputs->guests->setInputMethodHints(Qt::ImhDigitsOnly);
            // A different guest count makes the listed rooms out of date, even though the count
            // itself is read from the field later and not kept in the state.
            QObject::connect(inputs->guests, &QLineEdit::textEdited, dialog, [=](const QString &) { forget(); });
            inputs->dates = new QPushButton(dialog);
            inputs->dates->setProperty(ThemeRole::ButtonVariant, "text");
            // Buttons in a QDialog are auto-default, so Return in a text field could press this
            // one; switching that off keeps the date picker from opening by accident.
            inputs->dates->setAutoDefault(false);
            dialog->fields()->addWidget(inputs->dates, 0, Qt::AlignLeft);
            QObject::connect(inputs->dates, &QPushButton::clicked, dialog, [=, dialog = QPointer<DeskWriteDialog>(dialog)] {
                // The coroutine takes its data as parameters and captures nothing. Parameters are
                // copied into the coroutine's frame, whereas captures would live in this temporary
                // lambda and be gone after the first suspension.
                [](QPointer<DeskWriteDialog> dialog, std::shared_ptr<Reservation> state,
                   std::function<void()> forgetRooms) -> QCoro::Task<> {
                    const QDate today = QDate::currentDate();
                    QCoro::Task<std::optional<DateRange>> picking =
                        pickDateRange(dialog, today, today.addDays(1096), state->dates);
                    const std::optional<DateRange> picked = co_await std::move(picking);
                    // Cancelling the picker keeps the earlier dates and with them the rooms
                    // already found.
                    if (!dialog || !picked)
                        co_return;
                    state->dates = picked;
                    forgetRooms();
                }(dialog, state, forget);
            });
            inputs->check = new QPushButton(dialog);
            inputs->check->setAutoDefault(false);
            dialog->fields()->addWidget(inputs->check, 0, Qt::AlignLeft);
            QObject::connect(inputs->check, &QPushButton::clicked, dialog, [=, dialog = QPointer<DeskWriteDialog>(dialog)] {
                [](QPointer<DeskWriteDialog> dialog, std::shared_ptr<Api> api, std::shared_ptr<Reservation> state,
                   QString guests, std::shared_ptr<std::function<void()>> show) -> QCoro::Task<> {
                    // Both values are dereferenced for the request below, so a missing one ends
                    // here with a notice and nothing is sent.
                    if (!state->branch || !state->dates) {
                        state->notice = QStringLiteral("Choose branch and dates first.");
                        (*show)();
                        co_return;
                    }
                    // Set and shown before the wait, so the inputs are already disabled when
                    // control returns to the event loop.
                    state->checking = true;
                    state->notice.clear();
                    (*show)();
                    if (dialog)
                        dialog->redraw();
                    try {
                        QCoro::Task<Json> listing = api->list(stay_rules::availabilityPath(
                            *state->branch, state->dates->first, state->dates->second, guests));
                        Json rooms = co_await std::move(listing);
                        // The dialog may have been closed during the request; its answer is then
                        // dropped.
                        if (!dialog)
                            co_return;
                        state->rooms = std::move(rooms);
                        // The new list may lack the room picked earlier or show another rate, so
                        // the user has to choose again.
                        state->room.reset();
                        state->notice = state->rooms.empty()
                                            ? QStringLiteral("No rooms available for these dates and guest count.")
                                            : QString();
                    } catch (...) {
                        if (!dialog)
                            co_return;
                        // A failed check changes only the notice; rooms and pick stay as they were
                        // before it.
                        state->notice = describe(std::current_exception());
                    }
                    // Reached after success and failure alike, so an error cannot leave the form
                    // stuck in its checking state. The early returns above skip it only when the
                    // dialog is gone.
                    state->checking = false;
                    (*show)();
                    dialog->redraw();
                }(dialog, api, state, inputs->guests->text(), show);
            });
            inputs->notice = hospitality_widgets::text(QString(), dialog);
            dialog->fields()->addWidget(inputs->notice);
            inputs->rooms = hospitality_widgets::choice(dialog->fields(), QStringLiteral("Available room / nightly rate"),
                                                        Json::array(), std::nullopt, dialog);
            // choice() returns just the box, so its label is looked up as the layout item directly
            // before it: with the box at index 9, the label is item 8. This relies on choice()
            // adding the label immediately ahead of the box.
            inputs->roomsLabel = qobject_cast<QLabel *>(
                dialog->fields()->itemAt(dialog->fields()->indexOf(inputs->rooms) - 1)->widget());
            QObject::connect(inputs->rooms, &QComboBox::activated, dialog,
                             [=](int index) { state->room = inputs->rooms->itemData(index).toString(); });
            dialog->addText(QStringLiteral("Reservation holds the room and records no revenue. Full payment is taken "
                                           "separately through POS checkout. Availability is checked again when saving."));
            // No input of this form is registered as lockable; instead, show() runs on the
            // dialog's redraws and applies the write's lock itself. The direct call afterwards
            // gives the buttons their first texts.
            dialog->setOnRedraw([show] { (*show)(); });
            (*show)();
        };
    // An unpicked room or guest goes in as an empty string. The checking flag is handed over too,
    // so that reservationBody() knows when an availability answer is still outstanding.
    const std::function<Json()> body = [=] {
        return stay_rules::reservationBody(write->clientId(), state->room.value_or(QString()),
                                           state->guest.value_or(QString()), state->dates,
                                           inputs->guests ? inputs->guests->text() : QString(), state->checking);
    };
    QCoro::Task<> opening = open(context, api, QStringLiteral("Find room & reserve"),
                                 QStringLiteral("/api/industry/accommodation/stays/"), false, write, fill, body);
    co_await std::move(opening);
}

// Returns the id of the branch clicked, or an empty optional if the dialog closes in another way,
// such as by a tap outside it.
QCoro::Task<std::optional<QString>> chooseBranch(QWidget *context, Json branches)
{
    auto *dialog = new SheetDialog(context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Daily room schedule · choose branch"));
    dialog->setAccessibleName(dialog->windowTitle());
    dialog->setClosesOnOutsideTap(true);
    dialog->setMinimumWidth(360);
    auto *column = new QVBoxLayout(dialog);
    // Held outside the dialog, which deletes itself on closing, because the result is read after
    // that.
    auto chosen = std::make_shared<QString>();
    for (const Json &branch : branches) {
        auto *entry = new QPushButton(json::textAt(branch, "name"), dialog);
        entry->setAccessibleName(entry->text());
        entry->setProperty(ThemeRole::ButtonVariant, "text");
        entry->setAutoDefault(false);
        const QString id = json::textAt(branch, "id");
        // The id is stored before finish(), since finishing ends the run that the coroutine below
        // is waiting for.
        QObject::connect(entry, &QPushButton::clicked, dialog, [dialog, chosen, id] {
            *chosen = id;
            dialog->finish(QDialog::Accepted);
        });
        column->addWidget(entry);
    }
    QCoro::Task<int> running = dialog->run();
    // Tests the dialog's result and not the string, so a dismissed dialog stays distinct from a
    // branch whose id is empty.
    if (co_await std::move(running) != QDialog::Accepted)
        co_return std::nullopt;
    co_return *chosen;
}

}  // namespace accommodation_forms
