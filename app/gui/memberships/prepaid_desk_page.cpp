/*
 * A page that lists customers' prepaid accounts as cards and runs the actions offered on each one.
 * The PrepaidDesk owns the data: its changed signal leads to redraw, which rebuilds the cards from
 * the desk's current list. A button click starts a coroutine that first reads whatever its form
 * needs, then hands fields, a path and a body builder to runDeskActionForm, with reload as the
 * callback for fresh data. The page can be destroyed while a read is pending, so the coroutines
 * that read first check a QPointer before touching members again.
 */
#include "gui/memberships/prepaid_desk_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

#include "base/memberships/prepaid_rules.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/document_output.h"
#include "gui/memberships/desk_page_header.h"
#include "gui/memberships/desk_action_form.h"

namespace {

using prepaid_rules::AccountAction;

// Gives a random UUID as 36 characters, hyphens kept and braces dropped. Callers make it once,
// before their form opens, and capture it in the body builder, so each body built by that form
// carries the same id, while opening the form again yields a new one.
QString newClientId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

}  // namespace

// The desk is a child of the page and so shares its lifetime. Button visibility by role is settled
// here once, whereas redraw changes only the enabled state.
PrepaidDeskPage::PrepaidDeskPage(const PageContext &context, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PrepaidDeskPage"));
    m_desk = new PrepaidDesk({context.api, context.session, context.role, context.describe}, context.shiftId, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(10);
    QHBoxLayout *header = addDeskHeader(column, this, QStringLiteral("Customer prepaid balances"), 22);

    m_open = new QPushButton(QStringLiteral("Open prepaid account"), this);
    m_open->setAccessibleName(QStringLiteral("Open prepaid account"));
    m_open->setVisible(prepaid_rules::opensAccounts(m_desk->role()));
    connect(m_open, &QPushButton::clicked, this, [this] { create(); });
    header->addWidget(m_open);
    m_refresh = deskRefreshButton(this);
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_desk->load(); });
    header->addWidget(m_refresh);
    auto *hint = new QLabel(QString::fromUtf8(prepaid_rules::TillHint), this);
    hint->setWordWrap(true);
    hint->setAccessibleName(hint->text());
    column->addWidget(hint);
    m_listView = new DeskListView(this);
    m_listView->setEmptyText(QStringLiteral("No customer prepaid accounts yet."));
    connect(m_listView, &DeskListView::loadMoreRequested, this, [this] { m_desk->load(true); });
    column->addWidget(m_listView, 1);

    // Connected before the first load so that no change is missed. The direct redraw shows the
    // initial state, since no signal has arrived yet. The task returned by load is dropped: a
    // QCoro task starts at once and runs on without an owner.
    connect(m_desk, &PrepaidDesk::changed, this, &PrepaidDeskPage::redraw);
    redraw();
    m_desk->load();
}

// Unlike the Refresh button, which drops the task, this awaits the load, so whoever awaits reload
// resumes only after the load has finished.
QCoro::Task<> PrepaidDeskPage::reload()
{
    const QPointer<PrepaidDesk> desk(m_desk);
    if (desk) {
        QCoro::Task<> loading = desk->load();
        co_await std::move(loading);
    }
}

// Rebuilds the whole view from the desk's list and keeps no state of its own between calls. While
// the list is busy, the header buttons, the card buttons and loading more are all disabled, so no
// second operation starts from them.
void PrepaidDeskPage::redraw()
{
    const DeskList &list = m_desk->list();
    const bool busy = list.busy();
    m_open->setEnabled(!busy);
    m_refresh->setEnabled(!busy);
    m_listView->setBusy(busy);
    m_listView->setError(list.error());
    // Two separate facts: whether a further page exists, and whether it may be asked for now. With
    // a next value during a load this passes true and false.
    m_listView->setLoadMore(list.next().has_value(), !busy);
    QList<QWidget *> cards;
    for (const Json &account : list.records()) {
        DeskCard *card = accountCard(json::textAt(account, "customer_name"));
        card->addLine(prepaid_rules::accountLine(account));
        // The rules decide from the account and the role which actions appear, so a new action
        // needs an entry there, a label and a case in the switch below.
        for (const AccountAction action : prepaid_rules::forAccount(account, m_desk->role())) {
            QPushButton *button = card->addAction(prepaid_rules::label(action), action == AccountAction::TopUp ? "filled" : "outlined");
            button->setEnabled(!busy);
            // The account is captured by value, so the click acts on the record the card was drawn
            // from even after the list has been reloaded. The coroutines also take it by value:
            // their frames then hold their own copy if the button and this lambda are gone before
            // they resume.
            connect(button, &QPushButton::clicked, this, [this, action, account] {
                switch (action) {
                case AccountAction::Statement:
                    statement(account);
                    break;
                case AccountAction::TopUp:
                    movement(account, QStringLiteral("topup"));
                    break;
                case AccountAction::Withdraw:
                    movement(account, QStringLiteral("withdrawal"));
                    break;
                case AccountAction::Controls:
                    settings(account);
                    break;
                }
            });
        }
        cards << card;
    }
    m_listView->setCards(cards);
}

QCoro::Task<> PrepaidDeskPage::create()
{
    const QPointer<PrepaidDeskPage> self(this);
    QCoro::Task<std::optional<CompactList>> reading = m_desk->customers();
    const std::optional<CompactList> customers = co_await std::move(reading);
    // The self test comes first because no member may be used once the page is gone. Without a
    // customer list there is nothing to choose from, so no form opens.
    if (!self || !customers)
        co_return;
    const QString id = newClientId();
    // The limit is prefilled with the string "0", which the label explains as unlimited. The
    // builder receives the entered values and adds the captured id.
    QCoro::Task<bool> running = runDeskActionForm(
        this, m_desk, [this] { return reload(); },
        {ActionField::customerSelect(QStringLiteral("customer"), QStringLiteral("Customer / parent account"), *customers),
         ActionField::number(QStringLiteral("daily_limit"), QStringLiteral("Daily prepaid spending limit (0 = unlimited)"),
                             Json("0"))},
        prepaid_rules::accountsPath(), [id](const Json &values) { return prepaid_rules::openBody(values, id); },
        QStringLiteral("Open customer prepaid account"),
        QStringLiteral("One business-wide prepaid balance per customer. Opening an account creates no payment or sale."));
    co_await std::move(running);
}

// Serves both directions of money. The kind goes into the body unchanged and also picks the title:
// "topup" gives the prepayment title, and any other value gives the withdrawal title.
QCoro::Task<> PrepaidDeskPage::movement(Json account, QString kind)
{
    const QPointer<PrepaidDeskPage> self(this);
    QCoro::Task<std::optional<Json>> reading = m_desk->movementBranches();
    const std::optional<Json> branches = co_await std::move(reading);
    if (!self || !branches)
        co_return;
    const QString id = newClientId();
    // The shift is read when the form is built and captured, so the body names the shift the desk
    // had at that moment, not one looked up on sending.
    const std::optional<QString> shift = m_desk->shift();
    QCoro::Task<bool> running = runDeskActionForm(
        this, m_desk, [this] { return reload(); },
        {ActionField::select(QStringLiteral("branch"), QStringLiteral("Branch recording payment"), *branches),
         ActionField::number(QStringLiteral("amount"), QStringLiteral("Amount")),
         ActionField::select(QStringLiteral("method"), QStringLiteral("Payment method"), prepaid_rules::methodOptions(),
                             Json("cash")),
         ActionField::text(QStringLiteral("reference"), QStringLiteral("Noncash payment reference / note"))},
        prepaid_rules::movementPath(json::textAt(account, "id")),
        [id, kind, shift](const Json &values) { return prepaid_rules::movementBody(values, id, kind, shift); },
        kind == QLatin1String("topup") ? QStringLiteral("Receive customer prepayment")
                                       : QStringLiteral("Withdraw unused prepaid funds"),
        prepaid_rules::movementExplanation(account));
    co_await std::move(running);
}

// Needs no read beforehand: the fields start from the account record of the clicked card. The same
// record goes to settingsBody with the new values, so the body is built against what the user saw
// when opening the form.
QCoro::Task<> PrepaidDeskPage::settings(Json account)
{
    const QString operationId = newClientId();
    QCoro::Task<bool> running = runDeskActionForm(
        this, m_desk, [this] { return reload(); },
        {ActionField::boolean(QStringLiteral("active"), QStringLiteral("Allow top-ups and spending"),
                              json::at(account, "active")),
         ActionField::number(QStringLiteral("daily_limit"), QStringLiteral("Daily prepaid spending limit (0 = unlimited)"),
                             json::at(account, "daily_limit")),
         ActionField::text(QStringLiteral("reason"), QStringLiteral("Required reason"))},
        prepaid_rules::settingsPath(json::textAt(account, "id")),
        [operationId, account](const Json &values) { return prepaid_rules::settingsBody(values, operationId, account); },
        QStringLiteral("Customer prepaid controls"),
        QStringLiteral("Daily limits count gross prepaid spending on the business-local date. Refunds restore funds but "
                       "do not reopen the same day’s spending allowance."));
    co_await std::move(running);
}

// Fetches the statement as PDF bytes and passes them to printing. An empty result ends the action
// here without a message from this method.
QCoro::Task<> PrepaidDeskPage::statement(Json account)
{
    const QPointer<PrepaidDeskPage> self(this);
    QCoro::Task<std::optional<QByteArray>> fetching = m_desk->statement(account);
    const std::optional<QByteArray> pdf = co_await std::move(fetching);
    if (!self || !pdf)
        co_return;
    try {
        QCoro::Task<bool> printing = printDocument(this, *pdf, QStringLiteral("TAVOLY_Prepaid_Statement"));
        co_await std::move(printing);
    } catch (...) {
        // Printing can outlast the page, and then the error is dropped because there is no desk
        // left to show it on. std::current_exception must be called inside the handler, where the
        // exception is still active.
        if (self)
            m_desk->showFailure(std::current_exception());
    }
}
