/*
 * Shows members, offers and attendance as three views of one desk and starts the writes offered on
 * their cards. Changes of the desk arrive in redraw(), which always updates the controls but makes
 * new cards only when the view or the records differ from those last shown. Most writes fill a
 * MembershipForm: its fill function adds the inputs to the dialog and returns a second function
 * that builds the request body from them later. Freezes use runDeskActionForm with ids made here.
 * Values needed after a wait or inside these functions are copied or shared, because the card that
 * started the action may be gone by then.
 */
#include "gui/memberships/membership_desk_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

#include <memory>

#include "base/memberships/membership_actions.h"
#include "base/memberships/membership_cards.h"
#include "base/memberships/membership_requests.h"
#include "base/util/app_error.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/desk_write_dialog.h"
#include "gui/kit/document_output.h"
#include "gui/memberships/desk_action_form.h"
#include "gui/memberships/desk_page_header.h"
#include "gui/memberships/membership_form.h"
#include "gui/records/date_pickers.h"
#include "gui/records/searchable_record_picker.h"

namespace {

using membership_actions::Term;
using membership_actions::Visit;
using membership_inputs::chosenId;

// Shown by checkin() before the user confirms. The visit is counted here and not at checkout,
// whose own text says that it deducts nothing.
const QString CheckInNote = QStringLiteral("The server checks payment, validity dates, visit allowance and existing "
                                           "open visits. One counted visit is recorded on confirmation.");

}  // namespace

MembershipDeskPage::MembershipDeskPage(const PageContext &context, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MembershipDeskPage"));
    m_desk = new MembershipDesk({context.api, context.session, context.role, context.describe}, context.refreshSession,
                                context.onCheckout, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(10);
    QHBoxLayout *header = addDeskHeader(column, this, QStringLiteral("Memberships & attendance"), 18);
    m_views = new QButtonGroup(this);
    // The index becomes the button's id and is cast to MembershipDesk::View, so these names must
    // stay in the order of the enumerators: 0 is Members, 1 Offers and 2 Attendance only as long
    // as both lists agree.
    const QStringList names = {QStringLiteral("Members"), QStringLiteral("Offers"), QStringLiteral("Attendance")};
    for (int i = 0; i < names.size(); ++i) {
        QPushButton *button = deskViewButton(this, names.at(i));
        m_views->addButton(button, i);
        header->addWidget(button);
    }
    connect(m_views, &QButtonGroup::idClicked, this,
            [this](int id) { m_desk->chooseView(static_cast<MembershipDesk::View>(id)); });
    m_refresh = deskRefreshButton(this);
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_desk->load(); });
    header->addWidget(m_refresh);
    m_enroll = new QPushButton(QStringLiteral("Enroll / quote"), this);
    m_enroll->setAccessibleName(QStringLiteral("Enroll / quote"));
    connect(m_enroll, &QPushButton::clicked, this, [this] { enroll(); });
    header->addWidget(m_enroll);
    m_createOffer = new QPushButton(QStringLiteral("Create offer"), this);
    m_createOffer->setAccessibleName(QStringLiteral("Create offer"));
    connect(m_createOffer, &QPushButton::clicked, this, [this] { offer(); });
    header->addWidget(m_createOffer);

    m_searchRow = new QWidget(this);
    auto *searchColumn = new QVBoxLayout(m_searchRow);
    searchColumn->setContentsMargins(0, 0, 0, 0);
    const QString searchLabel = QStringLiteral("Find customer or membership reference");
    m_search = new QLineEdit(m_searchRow);
    m_search->setObjectName(QStringLiteral("membership-search"));
    m_search->setAccessibleName(searchLabel);
    m_search->setClearButtonEnabled(true);
    auto *label = new QLabel(searchLabel, m_searchRow);
    label->setBuddy(m_search);
    searchColumn->addWidget(label);
    searchColumn->addWidget(m_search);
    column->addWidget(m_searchRow);
    // The text reaches the desk only on Return, so typing does not start a load for each letter.
    // setSearch() has to come before load(), otherwise the load would start with the previous
    // search.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        m_desk->setSearch(m_search->text());
        m_desk->load();
    });

    m_listView = new DeskListView(this);
    m_listView->setEmptyText(QStringLiteral("No records in this view."));
    connect(m_listView, &DeskListView::loadMoreRequested, this, [this] { m_desk->load(true); });
    column->addWidget(m_listView, 1);

    // The signal must be connected before load() so that its changes reach redraw(). The search
    // row, buttons and list view are used by redraw(), so it can run only after all of them have
    // been created.
    connect(m_desk, &MembershipDesk::changed, this, &MembershipDeskPage::redraw);
    redraw();
    m_desk->load();
    m_search->setFocus();
}

// Turns a view into the button id given in the constructor. The result is null when no button
// carries that id.
QPushButton *MembershipDeskPage::viewButton(MembershipDesk::View view) const
{
    return qobject_cast<QPushButton *>(m_views->button(static_cast<int>(view)));
}

void MembershipDeskPage::redraw()
{
    const DeskList &list = m_desk->list();
    const bool busy = list.busy();
    const MembershipDesk::View view = m_desk->view();
    showDeskViews(m_views, static_cast<int>(view), !busy);
    m_refresh->setEnabled(!busy);
    m_enroll->setVisible(view == MembershipDesk::View::Members);
    m_enroll->setEnabled(!busy);
    // Two conditions apply here: the offers view must be chosen and the role must manage offers.
    // offerCard() asks the same role rule for its edit button.
    m_createOffer->setVisible(view == MembershipDesk::View::Offers && membership_actions::managesOffers(m_desk->role()));
    m_createOffer->setEnabled(!busy);
    m_searchRow->setVisible(view == MembershipDesk::View::Members);
    m_listView->setBusy(busy);
    m_listView->setError(list.error());
    m_listView->setLoadMore(list.next().has_value(), !busy);
    // The cards' buttons stay enabled while a load runs, so the cards are made again only when
    // what they show changed.
    if (m_shownView != static_cast<int>(view) || m_shown != list.records())
        showCards();
}

// Remembers the records and the view together with drawing them. redraw() relies on these two
// fields matching the cards on screen; cards set elsewhere without updating them would make its
// comparison wrong.
void MembershipDeskPage::showCards()
{
    const DeskList &list = m_desk->list();
    m_shown = list.records();
    m_shownView = static_cast<int>(m_desk->view());
    QList<QWidget *> cards;
    for (const Json &record : list.records()) {
        switch (m_desk->view()) {
        case MembershipDesk::View::Members:
            cards << termCard(record);
            break;
        case MembershipDesk::View::Offers:
            cards << offerCard(record);
            break;
        case MembershipDesk::View::Attendance:
            cards << visitCard(record);
            break;
        }
    }
    m_listView->setCards(cards);
}

// The rules decide which actions a term offers, and the switch binds each to a method with a copy
// of the enrollment. A new Term value needs a case here, or its button would do nothing when
// clicked.
QWidget *MembershipDeskPage::termCard(const Json &enrollment)
{
    auto *card = new DeskCard(membership_cards::termTitle(enrollment));
    for (const QString &line : membership_cards::termLines(enrollment))
        card->addLine(line);
    const QString note = membership_cards::termNote(enrollment);
    if (!note.isEmpty())
        card->addLine(note, DeskCard::Tone::Muted);
    for (const Term action : membership_actions::forTerm(enrollment, m_desk->role())) {
        // Only the two actions that move a member forward are filled: paying for the term and
        // checking in. The others are outlined.
        const bool filled = action == Term::PayAndActivate || action == Term::CheckIn;
        QPushButton *button = card->addAction(membership_actions::label(action), filled ? "filled" : "outlined");
        connect(button, &QPushButton::clicked, this, [this, action, enrollment] {
            switch (action) {
            case Term::Statement:
                statement(enrollment);
                break;
            case Term::PayAndActivate:
                // Payment opens no form on this page; the desk takes over with the enrollment.
                m_desk->payAndActivate(enrollment);
                break;
            case Term::CheckIn:
                checkin(enrollment);
                break;
            case Term::CancelQuote:
                status(enrollment, QStringLiteral("cancelled"));
                break;
            case Term::ApproveFreeze:
                freezeTerm(enrollment, false);
                break;
            // Ending a freeze early is a request about the freeze itself, while Resume further
            // down sets the status back to active after a suspension. The flag true selects the
            // resume form in freezeTerm().
            case Term::ResumeFreezeEarly:
                freezeTerm(enrollment, true);
                break;
            case Term::Suspend:
                status(enrollment, QStringLiteral("suspended"));
                break;
            case Term::Resume:
                status(enrollment, QStringLiteral("active"));
                break;
            case Term::QuoteNextTerm:
                // Passing the enrollment makes it the previous term for prepareQuote(); the header
                // button calls enroll() without one.
                enroll(enrollment);
                break;
            }
        });
    }
    return card;
}

QWidget *MembershipDeskPage::offerCard(const Json &offerRecord)
{
    auto *card = new DeskCard(membership_cards::offerTitle(offerRecord));
    card->addLine(membership_cards::offerLine(offerRecord));
    if (membership_actions::managesOffers(m_desk->role())) {
        QPushButton *edit = card->addAction(QStringLiteral("Edit future offer / availability"));
        // With a record offer() prepares an edit, while the Create offer button calls it without
        // one to start a new offer.
        connect(edit, &QPushButton::clicked, this, [this, offerRecord] { offer(offerRecord); });
    }
    return card;
}

QWidget *MembershipDeskPage::visitCard(const Json &entry)
{
    auto *card = new DeskCard(membership_cards::visitTitle(entry));
    card->addLine(membership_cards::visitLine(entry));
    const QString corrected = membership_cards::visitCorrection(entry);
    if (!corrected.isEmpty())
        card->addLine(corrected, DeskCard::Tone::Muted);
    for (const Visit action : membership_actions::forVisit(entry, m_desk->role())) {
        QPushButton *button = card->addAction(membership_actions::label(action));
        // Only Correct is told apart, so every other Visit action is carried out as a checkout. A
        // further kind of action would need its own branch here and in visitAction().
        connect(button, &QPushButton::clicked, this,
                [this, action, entry] { visitAction(entry, action == Visit::Correct); });
    }
    return card;
}

// The desk prepares the offers, customers and allowed start dates first, and without them no
// dialog opens. They are copied into the fill function, which receives the dialog and the client
// id as arguments.
QCoro::Task<> MembershipDeskPage::enroll(Json previous)
{
    const QPointer<MembershipDeskPage> self(this);
    QCoro::Task<std::optional<MembershipDesk::QuoteChoices>> preparing = m_desk->prepareQuote(previous);
    const std::optional<MembershipDesk::QuoteChoices> choices = co_await std::move(preparing);
    if (!self || !choices)
        co_return;

    MembershipForm form;
    form.title = QStringLiteral("Quote a membership term");
    form.path = membership_requests::quotePath();
    form.fill = [quote = *choices](DeskWriteDialog &dialog, const QString &clientId) -> std::function<Json()> {
        dialog.addText(QStringLiteral("This creates an unpaid quote. Access starts only after full checkout payment "
                                      "and the start date. Renewal is a new term; earlier attendance stays in history."));
        QComboBox *offerChoice = membership_inputs::choice(dialog, QStringLiteral("Membership offer"), quote.offers,
                                                           membership_quote::offerChoice, quote.offer);
        SearchableRecordPicker *customerChoice =
            membership_inputs::customer(dialog, QStringLiteral("Customer"), quote.customers, quote.customer);
        // The date is shared by the label, the date picker and the body function. With a plain
        // copy in each, a newly picked date would change the label but not the request.
        auto start = std::make_shared<QDate>(quote.start);
        auto *startButton = new QPushButton(&dialog);
        // Push buttons in a QDialog are auto-default, so Return pressed in another field could
        // otherwise open the date picker.
        startButton->setAutoDefault(false);
        const auto showStart = [startButton, start] {
            const QString text = QStringLiteral("Start date: ") + start->toString(Qt::ISODate);
            startButton->setText(text);
            startButton->setAccessibleName(text);
        };
        showStart();
        dialog.fields()->addWidget(startButton);
        dialog.addLockable(startButton);
        const QDate first = quote.today;
        const QDate last = quote.latestStart;
        QObject::connect(startButton, &QPushButton::clicked, startButton,
                         [startButton, start, first, last, showStart]() -> QCoro::Task<> {
                             // This lambda is a coroutine, and its captures live in the
                             // connection, which goes away with the button. The local pointer
                             // lives in the coroutine's own frame, so it can be tested after the
                             // wait before start or showStart is touched.
                             const QPointer<QPushButton> alive(startButton);
                             QCoro::Task<std::optional<QDate>> picking = pickDate(startButton, first, last, *start);
                             const std::optional<QDate> picked = co_await std::move(picking);
                             if (alive && picked) {
                                 *start = *picked;
                                 showStart();
                             }
                         });
        offerChoice->setFocus();
        // Runs after the dialog has been filled in, so it reads the widgets as they are then. The
        // id is copied because clientId is only a reference to an argument of fill.
        return [offerChoice, customerChoice, start, id = clientId] {
            const QString offerId = chosenId(offerChoice);
            const QString customerId = customerChoice->value().value_or(QString());
            // Throwing here means that no body is built while the offer or the customer is
            // missing.
            if (offerId.isEmpty() || customerId.isEmpty())
                throw AppError(QStringLiteral("Choose an offer and customer."));
            return membership_requests::quote(id, offerId, customerId, *start);
        };
    };
    QCoro::Task<bool> running = runMembershipForm(this, m_desk, std::move(form));
    co_await std::move(running);
}

// Serves creating and editing. The prepared MembershipOfferForm is the single state of the dialog:
// inputs start from it, write each edit back to it, and the request body is made from it and not
// from the widgets.
QCoro::Task<> MembershipDeskPage::offer(std::optional<Json> existing)
{
    const QPointer<MembershipDeskPage> self(this);
    QCoro::Task<std::optional<MembershipOfferForm>> preparing = m_desk->prepareOffer(existing);
    std::optional<MembershipOfferForm> prepared = co_await std::move(preparing);
    if (!self || !prepared)
        co_return;
    // Read before the next line moves the prepared form away.
    const bool editing = prepared->editing();
    auto state = std::make_shared<MembershipOfferForm>(std::move(*prepared));
    // The existing record is dereferenced only when the prepared form says it is an edit, so
    // prepareOffer() must report editing only if it was given a record.
    const QString offerId = editing ? json::textAt(*existing, "id") : QString();

    MembershipForm form;
    form.title = editing ? QStringLiteral("Update future membership terms") : QStringLiteral("Create membership offer");
    form.path = membership_requests::offersPath();
    // Both cases use the same path. An edit is marked by put and names its offer through the id in
    // the body.
    form.put = editing;
    form.fill = [state, editing, offerId](DeskWriteDialog &dialog, const QString &clientId) -> std::function<Json()> {
        dialog.addText(QStringLiteral("Existing paid or quoted terms keep their own dates, fee and visit allowance. "
                                      "Zero visits means unlimited visits within the term. No automatic renewal charge "
                                      "is taken."));
        // The choice helper takes JSON records, so the form's choices are turned into objects with
        // id and name. The same is done for the services below.
        Json branches = Json::array();
        for (const MembershipOfferForm::Choice &choice : state->branchChoices())
            branches.push_back(Json{{"id", json::fromQString(choice.id)}, {"name", json::fromQString(choice.name)}});
        QComboBox *branch = membership_inputs::choice(
            dialog, QStringLiteral("Branch"), branches, [](const Json &choice) { return json::textAt(choice, "name"); },
            state->branch);
        QLineEdit *name = membership_inputs::line(dialog, QStringLiteral("Offer name"), state->name);
        QLineEdit *days = membership_inputs::line(dialog, QStringLiteral("Term in days (1–3660)"), state->days, true);
        QLineEdit *visits = membership_inputs::line(dialog, QStringLiteral("Visit allowance (0 = unlimited)"), state->visits, true);
        QLineEdit *price = membership_inputs::line(dialog, QStringLiteral("Fee at the service tax basis"), state->price, true);
        Json services = Json::array();
        for (const MembershipOfferForm::Choice &choice : state->serviceChoices())
            services.push_back(Json{{"id", json::fromQString(choice.id)}, {"name", json::fromQString(choice.name)}});
        QComboBox *service = membership_inputs::choice(
            dialog, QStringLiteral("Dedicated charge service"), services,
            [](const Json &choice) { return json::textAt(choice, "name"); }, state->service);
        if (service->currentIndex() < 0)
            service->setCurrentIndex(0);
        QLineEdit *taxRate =
            membership_inputs::line(dialog, QStringLiteral("Tax percentage for the shared fee service"), state->taxRate, true);
        QLabel *taxLabel = membership_inputs::labelOf(taxRate);
        QCheckBox *inclusive = membership_inputs::check(dialog, QStringLiteral("Fee includes tax"), state->taxInclusive);
        QLabel *serviceNote = dialog.addText(QStringLiteral("The selected service controls tax. It must have negotiated "
                                                            "pricing, zero minimum and no ingredient/commission rules."));
        QCheckBox *available = membership_inputs::check(dialog, QStringLiteral("Available for new enrollments"), state->active);

        // Shows either the tax inputs or the note that the chosen service controls tax, never
        // both. The label is switched separately, as hiding an input does not hide the label
        // beside it.
        const auto showTax = [state, taxRate, taxLabel, inclusive, serviceNote] {
            const bool shared = state->showsTaxInputs();
            taxRate->setVisible(shared);
            taxLabel->setVisible(shared);
            inclusive->setVisible(shared);
            serviceNote->setVisible(!shared);
        };
        showTax();
        // activated and textEdited come from user input only, so values set by code do not write
        // back into the state. The handlers hold the shared state, which therefore lives as long
        // as the dialog's inputs need it.
        QObject::connect(branch, &QComboBox::activated, branch, [state, branch] { state->branch = chosenId(branch); });
        QObject::connect(name, &QLineEdit::textEdited, name, [state](const QString &text) { state->name = text; });
        QObject::connect(days, &QLineEdit::textEdited, days, [state](const QString &text) { state->days = text; });
        QObject::connect(visits, &QLineEdit::textEdited, visits, [state](const QString &text) { state->visits = text; });
        QObject::connect(price, &QLineEdit::textEdited, price, [state](const QString &text) { state->price = text; });
        QObject::connect(taxRate, &QLineEdit::textEdited, taxRate, [state](const QString &text) { state->taxRate = text; });
        QObject::connect(inclusive, &QCheckBox::toggled, inclusive, [state](bool on) { state->taxInclusive = on; });
        QObject::connect(available, &QCheckBox::toggled, available, [state](bool on) { state->active = on; });
        QObject::connect(service, &QComboBox::activated, service, [state, service, showTax] {
            // The state must change first, because showTax() asks the state, not the combo box,
            // whether the tax inputs apply.
            state->service = service->currentData().toString();
            showTax();
        });
        // The branch of an offer is chosen once, when it is created.
        dialog.setOnRedraw([branch, editing] {
            if (editing)
                branch->setEnabled(false);
        });
        (editing ? static_cast<QWidget *>(name) : branch)->setFocus();
        // An edit must keep the id of the stored offer; a new offer takes the client id that fill
        // receives.
        const QString id = editing ? offerId : clientId;
        return [state, id] { return state->body(id); };
    };
    QCoro::Task<bool> running = runMembershipForm(this, m_desk, std::move(form));
    co_await std::move(running);
}

// Fetches the PDF through the desk and prints it under a name derived from the enrollment. The
// page is checked after the fetch because it is then passed on to printDocument.
QCoro::Task<> MembershipDeskPage::statement(Json enrollment)
{
    const QPointer<MembershipDeskPage> self(this);
    QCoro::Task<std::optional<QByteArray>> fetching = m_desk->statement(enrollment);
    const std::optional<QByteArray> pdf = co_await std::move(fetching);
    if (!self || !pdf)
        co_return;
    try {
        QCoro::Task<bool> printing = printDocument(this, *pdf, membership_requests::statementName(enrollment));
        co_await std::move(printing);
    } catch (...) {
        // m_desk is a member of the page, so the page must still exist before the failure can be
        // shown. The click handler does not await this task and would not report the exception
        // itself.
        if (self)
            m_desk->showFailure(std::current_exception());
    }
}

// One form for three changes, told apart by newStatus: cancelled, suspended or active. The strings
// come from termCard() and must match the keys of titles, since an unknown status would give a
// dialog without a title.
QCoro::Task<> MembershipDeskPage::status(Json enrollment, QString newStatus)
{
    static const QHash<QString, QString> titles = {
        {QStringLiteral("cancelled"), QStringLiteral("Cancel unpaid enrollment")},
        {QStringLiteral("suspended"), QStringLiteral("Suspend access")},
        {QStringLiteral("active"), QStringLiteral("Resume within original dates")},
    };
    MembershipForm form;
    form.title = titles.value(newStatus);
    form.path = membership_requests::statePath(json::textAt(enrollment, "id"));
    form.fill = [enrollment, newStatus](DeskWriteDialog &dialog, const QString &operationId) -> std::function<Json()> {
        dialog.addText(membership_cards::termTitle(enrollment));
        dialog.addText(QStringLiteral("Suspension does not extend expiry or create a refund. Paid fee adjustments use "
                                      "the reviewed refund policy."));
        QLineEdit *reason = membership_inputs::line(dialog, QStringLiteral("Reason"));
        reason->setFocus();
        return [operationId, enrollment, newStatus, reason] {
            // The reason is trimmed only for this test. Three spaces count as empty and stop the
            // request, while a reason with spaces around it is passed on as typed.
            if (reason->text().trimmed().isEmpty())
                throw AppError(QStringLiteral("Enter a reason."));
            return membership_requests::statusChange(operationId, enrollment, newStatus, reason->text());
        };
    };
    QCoro::Task<bool> running = runMembershipForm(this, m_desk, std::move(form));
    co_await std::move(running);
}

// Approves a freeze or ends one early. The two paths need different ids: a new freeze is addressed
// by the enrollment's id, an early resume by the id in active_freeze. Going by the form texts, a
// freeze of 7 days moves the expiry 7 days later, and resuming with 4 of them unused takes 4 days
// off that extension again.
QCoro::Task<> MembershipDeskPage::freezeTerm(Json enrollment, bool resume)
{
    const QString clientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Holds the desk and not the page, and checks it before loading. runDeskActionForm keeps its
    // own copy of this function in its coroutine, so the captured pointer stays valid while the
    // load runs.
    const auto reload = [desk = QPointer<MembershipDesk>(m_desk)]() -> QCoro::Task<> {
        if (desk) {
            QCoro::Task<> loading = desk->load();
            co_await std::move(loading);
        }
    };
    QCoro::Task<bool> running =
        resume ? runDeskActionForm(
                     this, m_desk, reload, {ActionField::text(QStringLiteral("reason"), QStringLiteral("Approval reason"))},
                     membership_requests::resumePath(json::textAt(enrollment, "active_freeze")),
                     [enrollment, clientId](const Json &values) {
                         return membership_requests::resumeFreeze(values, enrollment, clientId);
                     },
                     QStringLiteral("Resume membership early"),
                     QStringLiteral("Unused frozen days are removed from the expiry extension. The original freeze "
                                    "remains in history."))
               : runDeskActionForm(
                     this, m_desk, reload,
                     {ActionField::number(QStringLiteral("days"), QStringLiteral("Freeze days (1–90)"), Json("7")),
                      ActionField::text(QStringLiteral("reason"), QStringLiteral("Approval reason"))},
                     membership_requests::freezePath(json::textAt(enrollment, "id")),
                     [enrollment, clientId](const Json &values) {
                         return membership_requests::freeze(values, enrollment, clientId);
                     },
                     QStringLiteral("Approve membership freeze"),
                     QStringLiteral("Starts today and extends expiry by the approved frozen days. Open visits and "
                                    "class bookings during the freeze must be resolved first."));
    co_await std::move(running);
}

// The dialog has no inputs and only asks for confirmation. The body needs just the enrollment and
// the entry id that fill receives, so there is nothing to validate before it is built.
QCoro::Task<> MembershipDeskPage::checkin(Json enrollment)
{
    MembershipForm form;
    form.title = QStringLiteral("Record member check-in");
    form.path = membership_requests::attendancePath();
    form.fill = [enrollment](DeskWriteDialog &dialog, const QString &entryId) -> std::function<Json()> {
        dialog.addText(membership_cards::termTitle(enrollment));
        dialog.addText(CheckInNote);
        return [entryId, enrollment] { return membership_requests::checkIn(entryId, enrollment); };
    };
    QCoro::Task<bool> running = runMembershipForm(this, m_desk, std::move(form));
    co_await std::move(running);
}

// Closes a visit or voids a wrong check-in, which differ in path, text and body. Going by the
// dialog texts, an allowance of 10 visits falls to 9 at check-in, stays 9 after checkout and
// returns to 10 after a correction.
QCoro::Task<> MembershipDeskPage::visitAction(Json entry, bool correction)
{
    MembershipForm form;
    form.title = correction ? QStringLiteral("Correct an attendance entry") : QStringLiteral("Record member checkout");
    form.path = membership_requests::visitPath(json::textAt(entry, "id"),
                                               correction ? QStringLiteral("void") : QStringLiteral("checkout"));
    form.fill = [entry, correction](DeskWriteDialog &dialog, const QString &operationId) -> std::function<Json()> {
        dialog.addText(json::textAt(entry, "customer_name"));
        // Checkout returns its body function here, before the reason input is made, and passes an
        // empty reason. Only a correction goes on to ask for one.
        if (!correction) {
            dialog.addText(QStringLiteral("Checkout closes this visit. It does not deduct another visit."));
            return [operationId, entry] { return membership_requests::visitAction(operationId, entry, QString()); };
        }
        dialog.addText(QStringLiteral("Use only for an incorrect check-in. The original record stays visible and the "
                                      "visit allowance is restored."));
        QLineEdit *reason = membership_inputs::line(dialog, QStringLiteral("Correction reason"));
        reason->setFocus();
        return [operationId, entry, reason] {
            // A correction needs a reason with more than spaces in it; otherwise the exception is
            // thrown before a body is built.
            if (reason->text().trimmed().isEmpty())
                throw AppError(QStringLiteral("Enter the correction reason."));
            return membership_requests::visitAction(operationId, entry, reason->text());
        };
    };
    QCoro::Task<bool> running = runMembershipForm(this, m_desk, std::move(form));
    co_await std::move(running);
}
