/*
 * Shows the loyalty desk's state as widgets and turns clicks into coroutines that read what a form
 * needs, open it and send the result. The desk owns the data: its changed signal leads to
 * redraw(), which reads the list, the programme and the role again and builds new cards. The
 * actions do not edit the cards themselves; a saved form calls reload(), and the list it brings
 * arrives through the same signal. Coroutines that wait before using the page hold it in a
 * QPointer and stop if it has been destroyed.
 */
#include "gui/memberships/loyalty_desk_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

#include "base/memberships/loyalty_rules.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/document_output.h"
#include "gui/memberships/desk_page_header.h"
#include "gui/memberships/desk_action_form.h"

namespace {

// Gives a random UUID as 36 characters, without the two braces Qt would add. An action takes one
// id for each form it opens and its body builder captures it, so building the body again from the
// same form gives the same id.
QString newClientId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

}  // namespace

LoyaltyDeskPage::LoyaltyDeskPage(const PageContext &context, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LoyaltyDeskPage"));
    m_desk = new LoyaltyDesk({context.api, context.session, context.role, context.describe}, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(10);
    QHBoxLayout *header = addDeskHeader(column, this, QStringLiteral("Customer loyalty rewards"), 22);

    m_enroll = new QPushButton(QStringLiteral("Enroll customer"), this);
    m_enroll->setAccessibleName(QStringLiteral("Enroll customer"));
    connect(m_enroll, &QPushButton::clicked, this, [this] { enroll(); });
    header->addWidget(m_enroll);
    m_settings = new QPushButton(QStringLiteral("Reward settings"), this);
    m_settings->setAccessibleName(QStringLiteral("Reward settings"));
    m_settings->setProperty(ThemeRole::ButtonVariant, "outlined");
    // Visibility is settled once from the role; redraw() later only enables or disables this
    // button.
    m_settings->setVisible(loyalty_rules::managesRewards(m_desk->role()));
    connect(m_settings, &QPushButton::clicked, this, [this] { settings(); });
    header->addWidget(m_settings);
    m_refresh = deskRefreshButton(this);
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_desk->load(); });
    header->addWidget(m_refresh);

    m_program = new QLabel(this);
    m_program->setObjectName(QStringLiteral("loyalty-program"));
    m_program->setWordWrap(true);
    column->addWidget(m_program);
    auto *hint = new QLabel(QString::fromUtf8(loyalty_rules::TillHint), this);
    hint->setWordWrap(true);
    hint->setAccessibleName(hint->text());
    column->addWidget(hint);
    m_listView = new DeskListView(this);
    m_listView->setEmptyText(QStringLiteral("No enrolled reward customers yet."));
    connect(m_listView, &DeskListView::loadMoreRequested, this, [this] { m_desk->load(true); });
    column->addWidget(m_listView, 1);

    // The signal is connected before the first load, so no change of the desk is missed. The
    // redraw() before the load gives the empty page a defined state, and it needs every widget
    // above to exist already.
    connect(m_desk, &LoyaltyDesk::changed, this, &LoyaltyDeskPage::redraw);
    redraw();
    m_desk->load();
}

// Handed to runDeskActionForm as the step after a saved form. It calls load() without an argument,
// whereas the list's load-more signal calls load(true).
QCoro::Task<> LoyaltyDeskPage::reload()
{
    const QPointer<LoyaltyDesk> desk(m_desk);
    if (desk) {
        QCoro::Task<> loading = desk->load();
        co_await std::move(loading);
    }
}

// Builds every card anew on each change, because the buttons get their enabled state when they are
// made and would otherwise keep the busy state of an earlier draw.
void LoyaltyDeskPage::redraw()
{
    const DeskList &list = m_desk->list();
    const bool busy = list.busy();
    m_enroll->setEnabled(!busy);
    // The settings form is filled from the programme, so the button stays disabled until one has
    // been loaded.
    m_settings->setEnabled(!busy && m_desk->program().has_value());
    m_refresh->setEnabled(!busy);
    const QString program = m_desk->program() ? loyalty_rules::programLine(*m_desk->program()) : QString();
    m_program->setText(program);
    m_program->setAccessibleName(program);
    m_program->setVisible(m_desk->program().has_value());
    m_listView->setBusy(busy);
    m_listView->setError(list.error());
    m_listView->setLoadMore(list.next().has_value(), !busy);

    const bool administrator = loyalty_rules::managesRewards(m_desk->role());
    QList<QWidget *> cards;
    for (const Json &account : list.records()) {
        DeskCard *card = accountCard(json::textAt(account, "customer_name"));
        card->addLine(loyalty_rules::accountLine(account));
        QPushButton *document = card->addAction(QStringLiteral("Reward statement PDF"));
        document->setEnabled(!busy);
        // The account is captured by value, since the desk may replace its records while this
        // button still exists.
        connect(document, &QPushButton::clicked, this, [this, account] { statement(account); });
        if (administrator) {
            QPushButton *controlsButton = card->addAction(QStringLiteral("Account controls"));
            controlsButton->setEnabled(!busy);
            connect(controlsButton, &QPushButton::clicked, this, [this, account] { controls(account); });
        }
        cards << card;
    }
    m_listView->setCards(cards);
}

// Reads the customers first and opens the form only when they arrived. The new id goes into the
// body through the builder and is not a form field.
QCoro::Task<> LoyaltyDeskPage::enroll()
{
    const QPointer<LoyaltyDeskPage> self(this);
    QCoro::Task<std::optional<CompactList>> reading = m_desk->customers();
    const std::optional<CompactList> customers = co_await std::move(reading);
    if (!self || !customers)
        co_return;
    const QString id = newClientId();
    QCoro::Task<bool> running = runDeskActionForm(
        this, m_desk, [this] { return reload(); },
        {ActionField::customerSelect(QStringLiteral("customer"), QStringLiteral("Customer"), *customers)},
        loyalty_rules::accountsPath(), [id](const Json &values) { return loyalty_rules::enrollBody(values, id); },
        QStringLiteral("Enroll reward customer"),
        QStringLiteral("Enrollment creates no money or points. Customers earn on subsequent eligible online paid sales."));
    co_await std::move(running);
}

// Ends at once when no programme is loaded, as the fields take their starting values from it.
QCoro::Task<> LoyaltyDeskPage::settings()
{
    if (!m_desk->program())
        co_return;
    // This copy fills the form and is also handed to settingsBody, so both work from the same
    // rates even if the desk loads another programme while the form is open.
    const Json program = *m_desk->program();
    const QString operationId = newClientId();
    QCoro::Task<bool> running = runDeskActionForm(
        this, m_desk, [this] { return reload(); },
        {ActionField::boolean(QStringLiteral("earning_enabled"), QStringLiteral("Award points on new paid purchases"),
                              json::at(program, "earning_enabled")),
         ActionField::number(QStringLiteral("spend_per_point"), QStringLiteral("External payment required to earn 1 point"),
                             json::at(program, "spend_per_point")),
         ActionField::number(QStringLiteral("value_per_point"), QStringLiteral("Checkout value of 1 reward point"),
                             json::at(program, "value_per_point")),
         ActionField::text(QStringLiteral("reason"), QStringLiteral("Required reason"))},
        loyalty_rules::programPath(),
        [operationId, program](const Json &values) { return loyalty_rules::settingsBody(values, operationId, program); },
        QStringLiteral("Reward earning and value"),
        QStringLiteral("Online fully paid sales only. Cash and manually recorded electronic payments earn points. "
                       "Prepaid funds and reward payments do not earn more points. Pausing earning still permits "
                       "redemption. New rates apply to future earning/redemption; posted transactions retain their "
                       "original rates."));
    co_await std::move(running);
}

// Takes the account by value because the coroutine goes on after the click handler has returned.
// The adjustment starts at 0, so a user who only switches the active flag sends no change of
// points.
QCoro::Task<> LoyaltyDeskPage::controls(Json account)
{
    const QPointer<LoyaltyDeskPage> self(this);
    QCoro::Task<std::optional<Json>> reading = m_desk->correctionBranches();
    const std::optional<Json> branches = co_await std::move(reading);
    if (!self || !branches)
        co_return;
    const QString operationId = newClientId();
    QCoro::Task<bool> running = runDeskActionForm(
        this, m_desk, [this] { return reload(); },
        {ActionField::boolean(QStringLiteral("active"), QStringLiteral("Allow earning and redemption"),
                              json::at(account, "active")),
         ActionField::select(QStringLiteral("branch"), QStringLiteral("Branch recording correction"), *branches),
         ActionField::number(QStringLiteral("adjustment"), QStringLiteral("Point adjustment (+ or -; 0 for status only)"),
                             Json("0")),
         ActionField::text(QStringLiteral("reason"), QStringLiteral("Required reason"))},
        loyalty_rules::controlsPath(json::textAt(account, "id")),
        [operationId, account](const Json &values) { return loyalty_rules::controlsBody(values, operationId, account); },
        QStringLiteral("Reward account controls"), loyalty_rules::controlsExplanation(account));
    co_await std::move(running);
}

// Fetches the PDF through the desk, then hands it to printDocument. An empty result ends the
// action before any output is tried.
QCoro::Task<> LoyaltyDeskPage::statement(Json account)
{
    const QPointer<LoyaltyDeskPage> self(this);
    QCoro::Task<std::optional<QByteArray>> fetching = m_desk->statement(account);
    const std::optional<QByteArray> pdf = co_await std::move(fetching);
    if (!self || !pdf)
        co_return;
    try {
        QCoro::Task<bool> printing = printDocument(this, *pdf, QStringLiteral("TAVOLY_Rewards_Statement"));
        co_await std::move(printing);
    } catch (...) {
        // The click handler drops the task, so an exception leaving this coroutine would not reach
        // the user; it is shown through the desk, provided the page still exists.
        if (self)
            m_desk->showFailure(std::current_exception());
    }
}
