/*
 * Draws a page of stay or room cards from an AccommodationDesk, which holds the tab, records, busy
 * flag and error. Clicks either start work on the desk or open a form; the desk's changed hook
 * calls redraw(), which copies the desk's state into the widgets. Coroutines that open a form wait
 * for it to close and then load the list again. The page may be destroyed while such a coroutine
 * is suspended, so they keep a QPointer to it and test that before touching a member again.
 */
#include "gui/hospitality/accommodation_desk_page.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/hospitality/accommodation_desk.h"
#include "base/hospitality/stay_rules.h"
#include "gui/hospitality/accommodation_forms.h"
#include "gui/hospitality/hospitality_widgets.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_icons.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/document_output.h"
#include "gui/kit/flow_layout.h"

AccommodationDeskPage::AccommodationDeskPage(const PageContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setAccessibleName(QStringLiteral("Rooms & accommodation"));
    // The hooks capture this guarded pointer instead of the bare page, so a call that arrives
    // after the page is gone finds null: changed then does nothing, while the other two pass the
    // null on as their parent widget.
    QPointer<AccommodationDeskPage> self(this);
    AccommodationDesk::Hooks hooks;
    hooks.changed = [self] {
        if (self)
            self->redraw();
    };
    hooks.print = [self](QByteArray pdf, QString name) {
        return hospitality_widgets::printFrom(QPointer<QWidget>(self.data()), std::move(pdf), std::move(name));
    };
    hooks.chooseBranch = [self](Json branches) {
        return accommodation_forms::chooseBranch(self.data(), std::move(branches));
    };
    // The desk is a child of the page, so Qt deletes it with the page; the coroutines below
    // therefore need to check the page alone before using m_desk.
    m_desk = new AccommodationDesk(context.api, context.session, context.role, std::move(hooks), this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    auto *header = new QWidget(this);
    auto *row = new FlowLayout(header, 8);
    auto *title = new QLabel(QStringLiteral("Rooms & accommodation"), header);
    QFont large = title->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.6);
    title->setFont(large);
    title->setAccessibleName(title->text());
    row->addWidget(title);
    m_reservations = hospitality_widgets::headerButton(QStringLiteral("Reservations"), header, "outlined");
    m_rooms = hospitality_widgets::headerButton(QStringLiteral("Rooms / housekeeping"), header, "outlined");
    // A QButtonGroup is exclusive by default, so checking one segment unchecks the other. The
    // click changes the marks at once, and redraw() sets them again from the desk's tab, which has
    // the last word.
    auto *segments = new QButtonGroup(this);
    for (QPushButton *segment : {m_reservations, m_rooms}) {
        segment->setCheckable(true);
        segments->addButton(segment);
        row->addWidget(segment);
    }
    m_reservations->setChecked(true);
    // Tab 0 is the stays and tab 1 the rooms; redraw() tests the same two numbers to pick the
    // cards and the visible controls.
    connect(m_reservations, &QPushButton::clicked, this, [this] { run(m_desk->chooseTab(0)); });
    connect(m_rooms, &QPushButton::clicked, this, [this] { run(m_desk->chooseTab(1)); });
    const QColor iconColor = themeOf(this).scheme.primary;
    m_refresh = hospitality_widgets::refreshButton(header);
    connect(m_refresh, &QToolButton::clicked, this, [this] { run(m_desk->load()); });
    row->addWidget(m_refresh);
    m_reserve = hospitality_widgets::headerButton(QStringLiteral("Find room & reserve"), header, "filled");
    connect(m_reserve, &QPushButton::clicked, this, [this] { run(reserve()); });
    row->addWidget(m_reserve);
    m_register = hospitality_widgets::headerButton(QStringLiteral("Register room"), header, "filled");
    // An empty optional opens the form for a new room; the settings button on a room card passes
    // its record instead.
    connect(m_register, &QPushButton::clicked, this, [this] { run(roomForm(std::nullopt)); });
    row->addWidget(m_register);
    m_schedule = hospitality_widgets::headerButton(QStringLiteral("Daily schedule PDF"), header, "outlined");
    m_schedule->setIcon(deskIcon(DeskIcon::Pdf, iconColor));
    connect(m_schedule, &QPushButton::clicked, this, [this] { run(m_desk->schedule()); });
    row->addWidget(m_schedule);
    column->addWidget(header);

    m_searchLabel = new QLabel(QStringLiteral("Find guest, room or reservation reference"), this);
    m_search = new QLineEdit(this);
    m_search->setAccessibleName(m_searchLabel->text());
    m_search->setPlaceholderText(m_searchLabel->text());
    m_searchLabel->setBuddy(m_search);
    // textEdited fires for the user's typing and not for setText(), so filling the field from code
    // would not reach the desk. Return starts a load.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) { m_desk->setSearch(text); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { run(m_desk->load()); });
    column->addWidget(m_searchLabel);
    column->addWidget(m_search);

    m_list = new DeskListView(this);
    m_list->setEmptyText(QStringLiteral("No records yet. Register rooms, then reserve a stay."));
    connect(m_list, &DeskListView::loadMoreRequested, this, [this] { run(m_desk->load(true)); });
    column->addWidget(m_list, 1);
    // The first draw has to wait until here, because redraw() uses the desk and the widgets
    // without null checks.
    redraw();
    run(m_desk->load());
}

// Lets a plain slot start a coroutine that nobody awaits. QCoro tasks start eagerly, so the work
// has already reached its first suspension when the task arrives here.
void AccommodationDeskPage::run(QCoro::Task<> task)
{
    hospitality_widgets::settle(std::move(task));
}

// Brings the widgets in line with the desk and can be repeated freely: the header, error and busy
// state are set on each call, while the cards are replaced only for a new generation.
void AccommodationDeskPage::redraw()
{
    const bool busy = m_desk->busy();
    const int tab = m_desk->tab();
    const QString &role = m_context.role;
    m_reservations->setChecked(tab == 0);
    m_rooms->setChecked(tab == 1);
    // Tab and role decide whether a button is visible, the busy flag whether it is enabled.
    // Keeping the two apart stops buttons from vanishing and the header from reflowing during a
    // load.
    m_reserve->setVisible(stay_rules::reserve(tab));
    m_register->setVisible(stay_rules::registerRoom(tab, role));
    m_schedule->setVisible(stay_rules::schedule(role));
    for (QWidget *control : {static_cast<QWidget *>(m_reservations), static_cast<QWidget *>(m_rooms),
                             static_cast<QWidget *>(m_refresh), static_cast<QWidget *>(m_reserve),
                             static_cast<QWidget *>(m_register), static_cast<QWidget *>(m_schedule)})
        control->setEnabled(!busy);
    m_searchLabel->setVisible(tab == 0);
    m_search->setVisible(tab == 0);
    m_list->setBusy(busy);
    const QString error = m_desk->error();
    // The desk reports "no error" as an empty string, while the list expects an empty optional for
    // it.
    m_list->setError(error.isEmpty() ? std::nullopt : std::optional<QString>(error));
    m_list->setLoadMore(m_desk->hasMore(), !busy);
    // The cards are made again only when the records change, never from inside a card's click.
    if (m_shownGeneration != m_desk->generation()) {
        // The old buttons are dropped before the cards are built, because stayCard() and
        // roomCard() append their own. Going from generation 3 to 4 builds the cards once; a later
        // busy change while still at 4 only reaches the loop below.
        m_shownGeneration = m_desk->generation();
        m_cardButtons.clear();
        QList<QWidget *> cards;
        for (const Json &record : m_desk->records())
            cards.append(tab == 1 ? roomCard(record) : stayCard(record));
        m_list->setCards(cards);
    }
    // This runs after a rebuild too, so new buttons take on the current busy state. The pointers
    // turn null when a button is destroyed along with its card.
    for (const QPointer<QPushButton> &button : std::as_const(m_cardButtons)) {
        if (button)
            button->setEnabled(!busy);
    }
}

// Builds a parentless card that redraw() hands to the list. The click handlers copy the record, so
// an action keeps working on the stay as drawn even if the desk replaces its records meanwhile.
QWidget *AccommodationDeskPage::stayCard(const Json &stay)
{
    auto *card = new DeskCard(stay_rules::stayTitle(stay));
    card->addLine(stay_rules::stayDates(stay), DeskCard::Tone::Muted);
    card->addLine(stay_rules::stayAmounts(stay));
    const stay_rules::StayActions actions = stay_rules::stayActions(stay, m_context.role);
    // Adds a button and records it in m_cardButtons in one step; a button missing from that list
    // would stay clickable while the desk is busy.
    const auto add = [&](const QString &text, const char *variant, std::function<void()> onClick) {
        QPushButton *button = card->addAction(text, variant);
        connect(button, &QPushButton::clicked, this, std::move(onClick));
        m_cardButtons.append(button);
    };
    add(QStringLiteral("Statement PDF"), "outlined", [this, stay] { run(m_desk->statement(stay)); });
    if (actions.payment)
        add(QStringLiteral("Take payment"), "filled", [this, stay] { takePayment(stay); });
    // The action name passes through the form code to stay_rules::stayForm(), which selects the
    // texts and path by it, so the names used here and there must match.
    if (actions.checkIn)
        add(QStringLiteral("Check in"), "outlined", [this, stay] { run(stayAction(stay, QStringLiteral("check-in"))); });
    if (actions.checkOut)
        add(QStringLiteral("Check out"), "outlined", [this, stay] { run(stayAction(stay, QStringLiteral("check-out"))); });
    if (actions.cancel)
        add(QStringLiteral("Cancel reservation"), "text", [this, stay] { run(stayAction(stay, QStringLiteral("cancel"))); });
    return card;
}

// Offers housekeeping to whoever sees the card, but the settings button only to roles that
// stay_rules::roomSettings() admits.
QWidget *AccommodationDeskPage::roomCard(const Json &room)
{
    auto *card = new DeskCard(stay_rules::roomTitle(room));
    card->addLine(stay_rules::roomLine(room));
    QPushButton *ready = card->addAction(stay_rules::housekeepingLabel(room), "text");
    connect(ready, &QPushButton::clicked, this, [this, room] { run(housekeeping(room)); });
    m_cardButtons.append(ready);
    if (stay_rules::roomSettings(m_context.role)) {
        QPushButton *settings = card->addAction(QStringLiteral("Settings / future rate"), "text");
        connect(settings, &QPushButton::clicked, this, [this, room] { run(roomForm(room)); });
        m_cardButtons.append(settings);
    }
    return card;
}

// Runs synchronously, hence no run() around its call. Without an onCheckout callback the click has
// no effect.
void AccommodationDeskPage::takePayment(const Json &stay)
{
    // The till bills the stay's charge line; the shell comes back here afterwards.
    if (m_context.onCheckout)
        m_context.onCheckout(stay_rules::paymentHandOver(stay));
}

// Takes its arguments by value because they must outlive the click that started the coroutine. The
// form reports no result, so the list is loaded again whether the user saved or cancelled.
QCoro::Task<> AccommodationDeskPage::stayAction(Json stay, QString name)
{
    QPointer<AccommodationDeskPage> self(this);
    auto awaited2 = accommodation_forms::stayAction(this, m_context.api, std::move(stay), std::move(name));
    co_await std::move(awaited2);
    if (self) {
        auto awaited3 = m_desk->load();
        co_await std::move(awaited3);
    }
}

QCoro::Task<> AccommodationDeskPage::housekeeping(Json room)
{
    QPointer<AccommodationDeskPage> self(this);
    auto awaited4 = accommodation_forms::housekeeping(this, m_context.api, std::move(room));
    co_await std::move(awaited4);
    if (self) {
        auto awaited5 = m_desk->load();
        co_await std::move(awaited5);
    }
}

// Fetches the branches and then the fee services before opening the form, which fills its choices
// once. If either answer is empty, it ends without a form and without a reload.
QCoro::Task<> AccommodationDeskPage::roomForm(std::optional<Json> room)
{
    QPointer<AccommodationDeskPage> self(this);
    QCoro::Task<std::optional<Json>> branchesTask = m_desk->accommodationBranches();
    const std::optional<Json> branches = co_await std::move(branchesTask);
    if (!self || !branches)
        co_return;
    QCoro::Task<std::optional<Json>> servicesTask = m_desk->feeServices();
    const std::optional<Json> services = co_await std::move(servicesTask);
    if (!self || !services)
        co_return;
    auto awaited6 = accommodation_forms::room(this, m_context.api, std::move(room), *branches, *services);
    co_await std::move(awaited6);
    if (self) {
        auto awaited7 = m_desk->load();
        co_await std::move(awaited7);
    }
}

// Works like roomForm(), with the guest list as the second fetch. The page is tested after each
// wait, since it may have closed during either one.
QCoro::Task<> AccommodationDeskPage::reserve()
{
    QPointer<AccommodationDeskPage> self(this);
    QCoro::Task<std::optional<Json>> branchesTask = m_desk->accommodationBranches();
    const std::optional<Json> branches = co_await std::move(branchesTask);
    if (!self || !branches)
        co_return;
    QCoro::Task<std::optional<CompactList>> guestsTask = m_desk->guests();
    const std::optional<CompactList> guests = co_await std::move(guestsTask);
    if (!self || !guests)
        co_return;
    auto awaited8 = accommodation_forms::reserve(this, m_context.api, *branches, *guests);
    co_await std::move(awaited8);
    if (self) {
        auto awaited9 = m_desk->load();
        co_await std::move(awaited9);
    }
}
