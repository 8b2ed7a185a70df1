/*
 * Draws the rentals desk and connects its widgets to a RentalDesk, whose list, tab, filter and
 * loading state are the source for what is shown. Clicks call methods of the desk; the hooks
 * handed to it at construction open the dialogs over this page and complete once the dialog has
 * finished. The desk's changed signal requests a redraw, which sets the header controls and
 * rebuilds the cards from the desk's current state. The fleet transfers page is stacked over the
 * desk's body, sends its confirmations through the desk, and tells it when it closes.
 */
#include "gui/rentals/rental_desk_page.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "base/rentals/rental_desk_rules.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/document_output.h"
#include "gui/rentals/agreement_dialogs.h"
#include "gui/rentals/desk_header.h"
#include "gui/rentals/fleet_dialogs.h"
#include "gui/rentals/rental_fleet_transfers_page.h"
#include "gui/rentals/rental_history_dialog.h"
#include "gui/rentals/rental_settle_dialog.h"
#include "gui/rentals/reservation_dialog.h"

using namespace rental_desk;

// Creates the desk first, because the connections below and the closing redraw read m_desk.
// Nothing is loaded here; the first load waits for showEvent.
RentalDeskPage::RentalDeskPage(const PageContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setAccessibleName(QStringLiteral("Rentals & hire"));
    RentalDesk::Inputs inputs;
    inputs.session = context.session;
    inputs.api = context.api;
    inputs.role = context.role;
    inputs.shift = context.shiftId;
    // An empty function is not copied over, so the describe that Inputs starts with stays in
    // place.
    if (context.describe)
        inputs.describe = context.describe;
    inputs.refreshSession = context.refreshSession;
    inputs.onCheckout = context.onCheckout;
    // hooks() runs while m_desk is still null. That works because its lambdas capture the page and
    // read m_desk only when they are called.
    m_desk = new RentalDesk(std::move(inputs), hooks(), this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);
    m_body = new QWidget(m_stack);
    m_stack->addWidget(m_body);
    auto *column = new QVBoxLayout(m_body);

    m_header = new DeskHeader(QStringLiteral("Rentals & hire"), 20, m_body);
    m_agreementsTab = m_header->addToggle(QStringLiteral("Agreements"), true);
    m_fleetTab = m_header->addToggle(QStringLiteral("Fleet"), false);
    // An exclusive group keeps exactly one of the two tabs checked, so clicking the tab that is
    // already checked cannot clear it.
    auto *tabs = new QButtonGroup(this);
    tabs->addButton(m_agreementsTab);
    tabs->addButton(m_fleetTab);
    tabs->setExclusive(true);
    m_filter = m_header->addToggle(QStringLiteral("Active / security owed"), true);
    QPushButton *refresh = m_header->addRefresh();
    // Buttons in m_tools are disabled by redraw while the desk loads. The tool helper below
    // appends its own buttons to the same list.
    m_tools = {m_agreementsTab, m_fleetTab, m_filter, refresh};
    const auto tool = [this](const QString &label, bool filled, auto action) {
        QPushButton *button = m_header->addButton(label, filled);
        m_tools.append(button);
        connect(button, &QPushButton::clicked, this, action);
        return button;
    };
    tool(QStringLiteral("Charge service"), false, [this] { m_desk->setup(); });
    tool(QStringLiteral("Fleet transfers"), false, [this] { m_desk->fleetTransfers(); });
    tool(QStringLiteral("Register hire asset"), false, [this] { m_desk->addAsset(); });
    tool(QStringLiteral("Reserve assets"), true, [this] { m_desk->reserve(); });
    // Made without the tool helper, so it is not in m_tools and a load leaves it enabled; redraw
    // still controls whether it is visible.
    QPushButton *summary = m_header->addButton(QStringLiteral("Security balances PDF"));
    connect(summary, &QPushButton::clicked, this, [this] { m_desk->printSecuritySummary(); });
    column->addWidget(m_header);

    m_view = new DeskListView(m_body);
    m_view->setEmptyText(EmptyList);
    column->addWidget(m_view, 1);

    // The tabs and the filter listen to clicked, which Qt emits for the user's click but not for
    // setChecked. Redraw can therefore set their checked state without calling back into the desk.
    connect(m_agreementsTab, &QPushButton::clicked, this, [this] { m_desk->showFleet(false); });
    connect(m_fleetTab, &QPushButton::clicked, this, [this] { m_desk->showFleet(true); });
    connect(m_filter, &QPushButton::clicked, this, [this](bool on) { m_desk->setActiveOnly(on); });
    connect(refresh, &QPushButton::clicked, this, [this] { m_desk->load(); });
    connect(m_view, &DeskListView::loadMoreRequested, this, [this] { m_desk->load(true); });
    // Changes pass through the deferred redraw, unlike the direct call below, which gives the page
    // its first state before anything has been loaded.
    connect(m_desk, &RentalDesk::changed, this, [this] { m_redraw.request(); });
    redraw();
}

// Finds a header button by its accessible name and gives null for an unknown label or a button
// that redraw has hidden. Callers must check for null, since the result depends on the role and
// the tab.
QPushButton *RentalDeskPage::toolButton(const QString &label) const
{
    for (QPushButton *button : m_header->findChildren<QPushButton *>()) {
        // isVisibleTo asks whether the button would show if the header did, so the lookup also
        // works before the page itself is on screen.
        if (button->accessibleName() == label && button->isVisibleTo(m_header))
            return button;
    }
    return nullptr;
}

// Qt sends a show event each time the page appears again, so m_started limits the automatic load
// to the first one. Later loads come from Refresh, the list or the desk itself.
void RentalDeskPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    m_desk->load();
}

// Builds the callbacks through which the desk opens dialogs over this page. The coroutine hooks
// take their arguments by value, so the coroutine frame owns them while a dialog is open, and they
// use their captures before the first wait. Each waits for its dialog, so the desk can continue
// after the hook once the user is done.
RentalDesk::Hooks RentalDeskPage::hooks()
{
    // Reads the context when a hook is called instead of storing a second copy of the pointer in
    // every lambda.
    const auto api = [this] { return m_context.api; };
    RentalDesk::Hooks hooks;
    hooks.reserve = [this, api](ReservationSetup setup) -> QCoro::Task<> {
        auto *dialog = new ReservationDialog(this, std::move(setup));
        auto pending = dialog->run(api());
        co_await std::move(pending);
    };
    hooks.contractAction = [this, api](Json agreement, QString action, Json line) -> QCoro::Task<> {
        auto pending = agreement_dialogs::contractAction(this, api(), std::move(agreement), std::move(action), std::move(line));
        co_await std::move(pending);
    };
    hooks.substitute = [this, api](Json agreement, Json line, Json candidates) -> QCoro::Task<> {
        auto pending = agreement_dialogs::substitute(this, api(), std::move(agreement), std::move(line), std::move(candidates));
        co_await std::move(pending);
    };
    hooks.changePeriod = [this, api](Json agreement, bool extend, rental_requests::PeriodChange moments) -> QCoro::Task<> {
        auto *dialog = new PeriodChangeDialog(this, std::move(agreement), extend, moments);
        auto pending = dialog->run(api());
        co_await std::move(pending);
    };
    // Takes describe from the desk's inputs and not from m_context, where it may be empty; the
    // constructor copies it only when it is set.
    hooks.history = [this, api](Json agreement) -> QCoro::Task<> {
        auto *dialog = new RentalHistoryDialog(this, m_context.session, api(), std::move(agreement), m_desk->inputs().describe);
        auto pending = dialog->show();
        co_await std::move(pending);
    };
    hooks.deposit = [this, api](Json agreement, bool refund) -> QCoro::Task<> {
        auto *dialog = new SecurityDialog(this, std::move(agreement), refund, m_context.shiftId);
        auto pending = dialog->run(api());
        co_await std::move(pending);
    };
    // The one hook that returns a value: the dialog's answer goes back to the desk, and an empty
    // optional means there is no amount. The agreement itself is not needed, since the dialog
    // works from the figures.
    hooks.settle = [this](Json, rental_settlement::SettleFigures figures) -> QCoro::Task<std::optional<Decimal>> {
        auto *dialog = new RentalSettleDialog(this, std::move(figures));
        auto pending = dialog->ask();
        co_return co_await std::move(pending);
    };
    hooks.addAsset = [this, api](AssetSetup setup) -> QCoro::Task<> {
        // The dialog keeps the error callback, so the callback holds a guarded pointer and does
        // nothing once the desk has been destroyed.
        const QPointer<RentalDesk> desk(m_desk);
        auto *dialog = new AssetRegistrationDialog(this, std::move(setup), api(), [desk](const QString &error) {
            if (desk)
                desk->showError(error);
        });
        auto pending = dialog->run();
        co_await std::move(pending);
    };
    hooks.rates = [this, api](Json asset) -> QCoro::Task<> {
        auto pending = fleet_dialogs::futureRates(this, api(), std::move(asset));
        co_await std::move(pending);
    };
    hooks.assetAction = [this, api](Json asset, QString status) -> QCoro::Task<> {
        auto pending = fleet_dialogs::assetState(this, api(), std::move(asset), std::move(status));
        co_await std::move(pending);
    };
    hooks.setup = [this, api]() -> QCoro::Task<> {
        auto pending = fleet_dialogs::chargeService(this, api());
        co_await std::move(pending);
    };
    hooks.dispatchFleet = [this, api](Json asset, Json destinations) -> QCoro::Task<> {
        auto pending = fleet_dialogs::dispatch(this, api(), std::move(asset), std::move(destinations));
        co_await std::move(pending);
    };
    hooks.completeFleet = [this, api](Json transfer, bool returnSource) -> QCoro::Task<> {
        auto pending = fleet_dialogs::completion(this, api(), std::move(transfer), returnSource);
        co_await std::move(pending);
    };
    // Opening the transfers page is a plain call that returns at once, so the desk learns of its
    // end through transfersClosed and not by waiting here.
    hooks.fleetTransfers = [this] { openTransfers(); };
    hooks.print = [this](QByteArray pdf, QString name) -> QCoro::Task<> {
        auto pending = printDocument(this, std::move(pdf), std::move(name));
        co_await std::move(pending);
    };
    return hooks;
}

// Puts the transfers page on top of the stack. m_transfers doubles as the open flag: a second
// request while it is set does nothing, so there is at most one such page. The desk's body stays
// in the stack underneath and keeps its widgets.
void RentalDeskPage::openTransfers()
{
    if (m_transfers)
        return;
    FleetTransfers::Inputs inputs;
    inputs.session = m_context.session;
    inputs.api = m_context.api;
    inputs.describe = m_desk->inputs().describe;
    const QPointer<RentalDesk> desk(m_desk);
    // Confirmations go through the desk's completeFleet, not straight to the dialog hook. The
    // guarded pointer turns a call after the desk's destruction into a completed task that did
    // nothing.
    inputs.completeFleet = [desk](Json transfer, bool returnSource) -> QCoro::Task<> {
        if (!desk)
            co_return;
        auto pending = desk->completeFleet(std::move(transfer), returnSource);
        co_await std::move(pending);
    };
    inputs.print = [this](QByteArray pdf, QString name) -> QCoro::Task<> {
        auto pending = printDocument(this, std::move(pdf), std::move(name));
        co_await std::move(pending);
    };
    m_transfers = new RentalFleetTransfersPage(std::move(inputs), m_stack);
    connect(m_transfers, &RentalFleetTransfersPage::closed, this, [this] { closeTransfers(); });
    m_stack->addWidget(m_transfers);
    m_stack->setCurrentWidget(m_transfers);
}

// Returns to the desk's body before the transfers page leaves the stack. The pointer is cleared so
// that the page can be opened again, and the desk is told last, when the page is already gone from
// view.
void RentalDeskPage::closeTransfers()
{
    if (!m_transfers)
        return;
    m_stack->setCurrentWidget(m_body);
    m_stack->removeWidget(m_transfers);
    // This runs inside the page's own closed signal, so deleting it directly would destroy the
    // sender while it is still emitting.
    m_transfers->deleteLater();
    m_transfers = nullptr;
    m_desk->transfersClosed();
}

// Brings every control in line with the desk's state and replaces all cards. It only reads the
// desk, so it can run at any time after construction has set m_desk.
void RentalDeskPage::redraw()
{
    const QString &role = m_context.role;
    const bool fleet = m_desk->fleetTab();
    const bool loading = m_desk->loading();
    const QList<ToolButton> shown = toolButtons(role, fleet);
    // Searches by name itself because toolButton skips hidden buttons: with that, a button hidden
    // on one tab could never be shown again on the other.
    const auto show = [&](const QString &label, ToolButton which) {
        for (QPushButton *button : m_header->findChildren<QPushButton *>()) {
            if (button->accessibleName() == label)
                button->setVisible(shown.contains(which));
        }
    };
    show(QStringLiteral("Active / security owed"), ToolButton::Filter);
    show(QStringLiteral("Charge service"), ToolButton::ChargeService);
    show(QStringLiteral("Fleet transfers"), ToolButton::FleetTransfers);
    show(QStringLiteral("Register hire asset"), ToolButton::RegisterAsset);
    show(QStringLiteral("Reserve assets"), ToolButton::Reserve);
    show(QStringLiteral("Security balances PDF"), ToolButton::SecurityPdf);
    for (QPushButton *button : std::as_const(m_tools))
        button->setEnabled(!loading);
    // The order is harmless in either direction. Going to the fleet, Qt ignores setChecked(false)
    // on the group's checked button, and checking the Fleet tab on the next line then clears
    // Agreements.
    m_agreementsTab->setChecked(!fleet);
    m_fleetTab->setChecked(fleet);
    m_filter->setChecked(m_desk->activeOnly());

    const DeskList &list = m_desk->list().list();
    m_view->setBusy(loading);
    // A copy, because a failure while building the cards replaces the list's own error below.
    std::optional<QString> error = list.error();
    QList<QWidget *> cards;
    try {
        for (const Json &record : list.records())
            cards.append(fleet ? assetCard(record) : agreementCard(record));
    } catch (const AppError &failure) {
        // A period this version does not know: no card is shown rather than a wrong one.
        qDeleteAll(cards);
        // The cards have no parent yet, so they were deleted by hand above; their pointers must
        // also leave the list before it is passed to setCards.
        cards.clear();
        error = failure.text();
    }
    m_view->setError(error);
    m_view->setCards(cards);
    // The load-more control depends on a next page being known and is enabled only when no load is
    // running.
    m_view->setLoadMore(list.next().has_value(), !loading);
}

// Builds one card from the texts of the agreement, a row for each hire line with that line's
// actions, and then the actions of the whole agreement. The role and the record decide which
// actions appear.
QWidget *RentalDeskPage::agreementCard(const Json &agreement)
{
    // The namespace is required: inside this class the plain name finds the member function, which
    // hides the text builder. Building the texts first also means that a throw from it leaves no
    // card behind.
    const QStringList lines = rental_desk::agreementCard(agreement);
    auto *card = new DeskCard(lines.at(0));
    card->addLine(lines.at(1));
    card->addLine(lines.at(2));
    const Json &agreementLines = json::at(agreement, "lines");
    // Entries 0 to 2 are the title and two fixed lines; the hire lines follow in order. An
    // agreement with two hire lines reads entries 3 and 4, so the text list must hold at least
    // five.
    qsizetype index = 3;
    for (const Json &line : agreementLines) {
        auto *row = new QWidget(card);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *text = new QLabel(lines.at(index++), row);
        text->setWordWrap(true);
        text->setAccessibleName(text->text());
        rowLayout->addWidget(text, 1);
        for (LineAction action : lineActions(agreement, line, m_context.role)) {
            auto *button = new QPushButton(lineActionLabel(action), row);
            button->setAccessibleName(button->text());
            button->setAutoDefault(false);
            button->setProperty(ThemeRole::ButtonVariant, "outlined");
            rowLayout->addWidget(button);
            // The agreement and the line are captured by value, since the click comes long after
            // this loop and the list may have been reloaded by then. The action applies to the
            // record as it was drawn.
            connect(button, &QPushButton::clicked, this, [this, agreement, line, action] {
                if (action == LineAction::Return)
                    m_desk->contractAction(agreement, QStringLiteral("return"), line);
                else
                    m_desk->substitute(agreement, line);
            });
        }
        card->layout()->addWidget(row);
    }
    for (AgreementAction action : agreementActions(agreement, m_context.role)) {
        QPushButton *button = card->addAction(agreementActionLabel(action, agreement),
                                              action == AgreementAction::Settle ? "filled" : "outlined");
        connect(button, &QPushButton::clicked, this, [this, agreement, action] {
            // Several actions share a desk method and differ by a flag: deposit takes true for a
            // refund, changePeriod takes true for an extension. Handover and cancel pass no line,
            // unlike the return button on a single row.
            switch (action) {
            case AgreementAction::Document: m_desk->printAgreement(agreement); break;
            case AgreementAction::ReceiveSecurity: m_desk->deposit(agreement, false); break;
            case AgreementAction::Handover: m_desk->contractAction(agreement, QStringLiteral("handover")); break;
            case AgreementAction::Cancel: m_desk->contractAction(agreement, QStringLiteral("cancel")); break;
            case AgreementAction::Reschedule: m_desk->changePeriod(agreement, false); break;
            case AgreementAction::Extend: m_desk->changePeriod(agreement, true); break;
            case AgreementAction::History: m_desk->history(agreement); break;
            case AgreementAction::Settle: m_desk->settle(agreement); break;
            case AgreementAction::Refund: m_desk->deposit(agreement, true); break;
            }
        });
    }
    return card;
}

// Builds a fleet card from a title and two lines of text, with the actions the asset and the role
// allow. As above, the qualified call avoids the member of the same name.
QWidget *RentalDeskPage::assetCard(const Json &asset)
{
    const QStringList lines = rental_desk::assetCard(asset);
    auto *card = new DeskCard(lines.at(0));
    card->addLine(lines.at(1));
    card->addLine(lines.at(2));
    for (AssetAction action : assetActions(asset, m_context.role)) {
        QPushButton *button = card->addAction(assetActionLabel(action));
        connect(button, &QPushButton::clicked, this, [this, asset, action] {
            // Transfer and future rates have dialogs of their own. Any other action is a change of
            // status, so a new AssetAction lands in the last branch and needs a matching
            // assetActionStatus.
            if (action == AssetAction::Transfer)
                m_desk->dispatchFleet(asset);
            else if (action == AssetAction::FutureRates)
                m_desk->rates(asset);
            else
                m_desk->assetAction(asset, assetActionStatus(action));
        });
    }
    return card;
}
