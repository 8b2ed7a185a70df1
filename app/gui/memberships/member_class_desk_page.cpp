/*
 * Presents the class schedule and the bookings as two views of one list and runs the actions
 * offered on their cards. The desk holds the chosen view, the records and the busy flag; each
 * changed signal leads to redraw(), which picks classCard() or bookingCard() for the records.
 * Which buttons a card gets is decided by member_class_rules from the record and the role. Actions
 * collect their choices through the desk, open a form with runDeskActionForm, and a saved form
 * reloads the list. After each wait that comes before further use of the page, a QPointer is
 * checked.
 */
#include "gui/memberships/member_class_desk_page.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

#include "base/memberships/member_class_rules.h"
#include "base/memberships/membership_actions.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/choice_dialog.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/document_output.h"
#include "gui/memberships/desk_page_header.h"
#include "gui/memberships/desk_action_form.h"

namespace {

using member_class_rules::BookingAction;
using member_class_rules::ClassAction;

// action() shows this text for check-in, no-show and booking cancellation alike. For a class from
// 18:00 to 19:00 it describes a check-in window from 17:30 to 19:00.
const QString BookingExplanation = QStringLiteral(
    "Attendance uses the existing visit ledger. Check-in is available from 30 minutes before class until its end. "
    "Use Memberships → Attendance to check the member out afterward.");

}  // namespace

MemberClassDeskPage::MemberClassDeskPage(const PageContext &context, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MemberClassDeskPage"));
    m_desk = new MemberClassDesk({context.api, context.session, context.role, context.describe}, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(10);
    QHBoxLayout *header = addDeskHeader(column, this, QStringLiteral("Membership classes"), 18);

    m_views = new QButtonGroup(this);
    // The position in this list becomes the button's id and is cast to MemberClassDesk::View on a
    // click, so the order must follow the enumerators. A name put in between without a matching
    // enumerator would make later buttons open the wrong view.
    const QStringList names = {QStringLiteral("Class schedule"), QStringLiteral("Bookings / attendance")};
    for (int i = 0; i < names.size(); ++i) {
        auto *button = new QPushButton(names.at(i), this);
        button->setCheckable(true);
        button->setAccessibleName(names.at(i));
        button->setProperty(ThemeRole::ButtonVariant, "outlined");
        m_views->addButton(button, i);
        header->addWidget(button);
    }
    // idClicked comes from a user's click and not from setChecked, so redraw() can mark the chosen
    // button without choosing the view again.
    connect(m_views, &QButtonGroup::idClicked, this,
            [this](int id) { m_desk->chooseView(static_cast<MemberClassDesk::View>(id)); });
    m_refresh = deskRefreshButton(this);
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_desk->load(); });
    header->addWidget(m_refresh);
    m_schedule = new QPushButton(QStringLiteral("Schedule class"), this);
    m_schedule->setAccessibleName(QStringLiteral("Schedule class"));
    connect(m_schedule, &QPushButton::clicked, this, [this] { create(); });
    header->addWidget(m_schedule);
    m_listView = new DeskListView(this);
    m_listView->setEmptyText(QStringLiteral("No class records in this view."));
    connect(m_listView, &DeskListView::loadMoreRequested, this, [this] { m_desk->load(true); });
    column->addWidget(m_listView, 1);

    // Connected before the load so that its changes are drawn. The redraw() in between sets up the
    // buttons for the state before any records have arrived.
    connect(m_desk, &MemberClassDesk::changed, this, &MemberClassDeskPage::redraw);
    redraw();
    m_desk->load();
}

// The reverse of the cast in the constructor. The result is null when the group has no button with
// that id.
QPushButton *MemberClassDeskPage::viewButton(MemberClassDesk::View view) const
{
    return qobject_cast<QPushButton *>(m_views->button(static_cast<int>(view)));
}

// The step after a saved form. It starts the list again with load(), not with the load(true) that
// fetches more.
QCoro::Task<> MemberClassDeskPage::reload()
{
    const QPointer<MemberClassDesk> desk(m_desk);
    if (desk) {
        QCoro::Task<> loading = desk->load();
        co_await std::move(loading);
    }
}

void MemberClassDeskPage::redraw()
{
    const DeskList &list = m_desk->list();
    const bool busy = list.busy();
    const bool schedule = m_desk->view() == MemberClassDesk::View::Schedule;
    showDeskViews(m_views, static_cast<int>(m_desk->view()), !busy);
    m_refresh->setEnabled(!busy);
    // Scheduling belongs to the schedule view and to staff, so this is worked out on each redraw:
    // switching to the bookings hides the button.
    m_schedule->setVisible(schedule && membership_actions::isStaff(m_desk->role()));
    m_schedule->setEnabled(!busy);
    m_listView->setBusy(busy);
    m_listView->setError(list.error());
    m_listView->setLoadMore(list.next().has_value(), !busy);
    // Card buttons are disabled while the list loads, so the cards follow the busy flag too.
    QList<QWidget *> cards;
    for (const Json &record : list.records())
        cards << (schedule ? classCard(record, busy) : bookingCard(record, busy));
    m_listView->setCards(cards);
}

// The rules choose the actions and this method only binds them. Each button captures its own copy
// of the session, because a reload can replace the desk's records before the click.
QWidget *MemberClassDeskPage::classCard(const Json &session, bool busy)
{
    auto *card = new DeskCard(json::textAt(session, "title"));
    card->addLine(member_class_rules::timeLine(session));
    card->addLine(member_class_rules::classLine(session));
    for (const ClassAction kind : member_class_rules::forClass(session, m_desk->role())) {
        QPushButton *button = card->addAction(member_class_rules::label(kind));
        button->setEnabled(!busy);
        connect(button, &QPushButton::clicked, this, [this, kind, session] {
            switch (kind) {
            case ClassAction::ReservePlace:
                book(session);
                break;
            case ClassAction::Roster:
                roster(session);
                break;
            case ClassAction::CancelClass:
                // With the last argument true, action() takes its path and title from the class
                // cancellation and does not read the action name.
                action(session, QString(), true);
                break;
            }
        });
    }
    return card;
}

QWidget *MemberClassDeskPage::bookingCard(const Json &booking, bool busy)
{
    auto *card = new DeskCard(member_class_rules::bookingTitle(booking));
    card->addLine(member_class_rules::timeLine(booking));
    card->addLine(member_class_rules::bookingLine(booking));
    for (const BookingAction kind : member_class_rules::forBooking(booking, m_desk->role())) {
        QPushButton *button = card->addAction(member_class_rules::label(kind), kind == BookingAction::CheckIn ? "filled" : "outlined");
        button->setEnabled(!busy);
        // These names are used twice in action(): as part of the booking path and as the key of
        // the form title. A new BookingAction needs an entry here and a title there, since value()
        // gives an empty string for a missing key.
        static const QHash<BookingAction, QString> actions = {{BookingAction::CheckIn, QStringLiteral("attend")},
                                                              {BookingAction::CancelBooking, QStringLiteral("cancel")},
                                                              {BookingAction::NoShow, QStringLiteral("no-show")}};
        const QString name = actions.value(kind);
        connect(button, &QPushButton::clicked, this, [this, booking, name] { action(booking, name); });
    }
    return card;
}

// Goes through three waits before the form: the branches, the user's choice among them, and the
// instructors and offers of that branch. An empty result at any of them ends the action with no
// form opened.
QCoro::Task<> MemberClassDeskPage::create()
{
    const QPointer<MemberClassDeskPage> self(this);
    QCoro::Task<std::optional<Json>> reading = m_desk->classBranches();
    const std::optional<Json> branches = co_await std::move(reading);
    if (!self || !branches)
        co_return;
    QCoro::Task<std::optional<QString>> choosing = chooseFromList(this, QStringLiteral("Choose class branch"), *branches);
    const std::optional<QString> branch = co_await std::move(choosing);
    if (!self || !branch)
        co_return;
    QCoro::Task<std::optional<MemberClassDesk::ClassChoices>> preparing = m_desk->prepareClass(*branch);
    const std::optional<MemberClassDesk::ClassChoices> choices = co_await std::move(preparing);
    if (!self || !choices)
        co_return;
    // The id and the branch come from the prepared choices and have no field in the form, so the
    // body builder captures them and adds them to the entered values.
    const QString id = choices->id;
    const QString branchId = choices->branch;
    QCoro::Task<bool> running = runDeskActionForm(
        this, m_desk, [this] { return reload(); },
        {ActionField::text(QStringLiteral("title"), QStringLiteral("Class name")),
         ActionField::select(QStringLiteral("instructor"), QStringLiteral("Instructor"), choices->instructors),
         ActionField::select(QStringLiteral("offer"), QStringLiteral("Membership offer allowed"), choices->offers, Json("")),
         ActionField::dateTime(QStringLiteral("starts_at"), QStringLiteral("Class starts")),
         ActionField::dateTime(QStringLiteral("ends_at"), QStringLiteral("Class ends")),
         ActionField::number(QStringLiteral("capacity"), QStringLiteral("Maximum members"), Json("10"))},
        member_class_rules::classesPath(),
        [id, branchId](const Json &values) { return member_class_rules::classBody(values, id, branchId); },
        QStringLiteral("Schedule membership class"),
        QStringLiteral("Instructor overlap and class capacity are checked by the server. Membership fees are paid "
                       "separately; creating a class adds no sale."));
    co_await std::move(running);
}

// Works on a copy of the session, which outlives the card that started it. The desk prepares the
// selectable members and the booking id; the session is given to the body builder next to the
// chosen enrollment.
QCoro::Task<> MemberClassDeskPage::book(Json session)
{
    const QPointer<MemberClassDeskPage> self(this);
    QCoro::Task<std::optional<MemberClassDesk::PlaceChoices>> preparing = m_desk->preparePlace(session);
    const std::optional<MemberClassDesk::PlaceChoices> choices = co_await std::move(preparing);
    if (!self || !choices)
        co_return;
    const QString id = choices->id;
    QCoro::Task<bool> running = runDeskActionForm(
        this, m_desk, [this] { return reload(); },
        {ActionField::select(QStringLiteral("enrollment"), QStringLiteral("Member and paid term"), choices->options)},
        member_class_rules::bookingsPath(),
        [id, session](const Json &values) { return member_class_rules::bookingBody(values, id, session); },
        QStringLiteral("Reserve class place"),
        json::textAt(session, "title") + QStringLiteral(" · Capacity ") + json::textAt(session, "capacity")
            + QStringLiteral(". The server checks class dates, membership validity, freezes, remaining visits and "
                             "duplicate bookings."));
    co_await std::move(running);
}

// Serves both bookings and classes, with session deciding path, title and explanation together.
// Nothing is awaited before the form opens and the page is not used after it, so this coroutine
// needs no QPointer of its own.
QCoro::Task<> MemberClassDeskPage::action(Json record, QString action, bool session)
{
    static const QHash<QString, QString> titles = {{QStringLiteral("attend"), QStringLiteral("Check member into class")},
                                                   {QStringLiteral("no-show"), QStringLiteral("Record no-show")},
                                                   {QStringLiteral("cancel"), QStringLiteral("Cancel class booking")}};
    // Made once for each opened form and captured below, so every body built from that form
    // carries the same operation id.
    const QString operationId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString id = json::textAt(record, "id");
    QCoro::Task<bool> running = runDeskActionForm(
        this, m_desk, [this] { return reload(); },
        {ActionField::text(QStringLiteral("reason"), QStringLiteral("Required reason / attendance note"))},
        session ? member_class_rules::cancelClassPath(id) : member_class_rules::bookingActionPath(id, action),
        [operationId, record](const Json &values) { return member_class_rules::actionBody(values, operationId, record); },
        session ? QStringLiteral("Cancel unused class") : titles.value(action),
        session ? QStringLiteral("Cancelling releases all reserved places; attended history cannot be erased.")
                : BookingExplanation);
    co_await std::move(running);
}

// The fetch and the printing are two separate waits. The page is checked after the first, because
// it becomes the parent for the printing step.
QCoro::Task<> MemberClassDeskPage::roster(Json session)
{
    const QPointer<MemberClassDeskPage> self(this);
    QCoro::Task<std::optional<QByteArray>> fetching = m_desk->roster(session);
    const std::optional<QByteArray> pdf = co_await std::move(fetching);
    if (!self || !pdf)
        co_return;
    try {
        QCoro::Task<bool> printing = printDocument(this, *pdf, QStringLiteral("TAVOLY_Class_Roster"));
        co_await std::move(printing);
    } catch (...) {
        // The page may have been closed during printing, and m_desk can be reached only through a
        // living page.
        if (self)
            m_desk->showFailure(std::current_exception());
    }
}
