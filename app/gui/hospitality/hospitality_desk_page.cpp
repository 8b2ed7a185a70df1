/*
 * Runs the tables and kitchen page on top of a DiningDesk, which holds the orders, tables, filter,
 * error and loading state. Clicks start coroutines through run(); the desk answers through its
 * changed hook, and redraw() copies its state into the widgets. Dialog coroutines ask first and
 * then call the desk, and they test a QPointer after a wait before using the page again, since it
 * may have been destroyed meanwhile. The outer stack holds the desk view at index 0 and, while
 * open, the menu choices page at index 1.
 */
#include "gui/hospitality/hospitality_desk_page.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/hospitality/dining_bill.h"
#include "base/hospitality/dining_desk.h"
#include "base/hospitality/dining_rules.h"
#include "gui/kit/apply_theme.h"
#include "gui/hospitality/dining_choices_page.h"
#include "gui/hospitality/dining_create_dialog.h"
#include "gui/hospitality/dining_dialogs.h"
#include "gui/hospitality/dining_order_cards.h"
#include "gui/hospitality/dining_table_tile.h"
#include "gui/hospitality/hospitality_widgets.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_icons.h"
#include "gui/kit/document_output.h"
#include "gui/kit/flow_layout.h"
#include "gui/kit/virtual_card_list.h"
#include "gui/receipts/checkout_receipts.h"

HospitalityDeskPage::HospitalityDeskPage(const PageContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setAccessibleName(QStringLiteral("Tables & kitchen"));
    // Hooks and card actions are plain std::function objects, which Qt does not disconnect when
    // the page dies. They therefore hold this guarded pointer, which turns null by itself, and not
    // a bare this.
    QPointer<HospitalityDeskPage> self(this);
    DiningDesk::Hooks hooks;
    hooks.changed = [self] {
        if (self)
            self->redraw();
    };
    hooks.share = [self](QByteArray pdf, QString name) {
        return hospitality_widgets::shareFrom(QPointer<QWidget>(self.data()), std::move(pdf), std::move(name));
    };
    m_desk = new DiningDesk(context.api, context.session, context.role, std::move(hooks), this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);
    auto *deskView = new QWidget(m_pages);
    auto *column = new QVBoxLayout(deskView);
    column->setContentsMargins(16, 12, 16, 12);
    buildHeader(deskView, column);

    m_progress = new QProgressBar(deskView);
    // Equal minimum and maximum make Qt show a busy bar without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setMaximumHeight(4);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Loading"));
    column->addWidget(m_progress);
    m_error = hospitality_widgets::errorLine(deskView);
    column->addWidget(m_error);

    m_content = new QStackedWidget(deskView);
    m_ordersPanel = new QWidget(m_content);
    auto *ordersColumn = new QVBoxLayout(m_ordersPanel);
    ordersColumn->setContentsMargins(0, 0, 0, 0);
    // Shares the panel with the order list; redraw() shows it when a finished load has left no
    // orders.
    m_empty = hospitality_widgets::text(QString::fromLatin1(dining_rules::NoOrders), m_ordersPanel);
    ordersColumn->addWidget(m_empty);
    m_orders = new VirtualCardList(m_ordersPanel);
    m_orders->setAccessibleName(QStringLiteral("Orders"));
    ordersColumn->addWidget(m_orders, 1);
    m_content->addWidget(m_ordersPanel);

    m_tablesScroll = new QScrollArea(m_content);
    m_tablesScroll->setWidgetResizable(true);
    m_tablesScroll->setFrameShape(QFrame::NoFrame);
    m_tablesContent = new QWidget(m_tablesScroll);
    m_tablesContent->setAccessibleName(QStringLiteral("Tables"));
    m_tiles = new FlowLayout(m_tablesContent, 12);
    m_tablesScroll->setWidget(m_tablesContent);
    m_content->addWidget(m_tablesScroll);
    column->addWidget(m_content, 1);
    m_pages->addWidget(deskView);

    // Each action starts a coroutine and returns at once. The page's own coroutines take the order
    // by value, so they keep it even if the card that passed it is rebuilt while a dialog is open.
    DiningOrderCards::Actions actions;
    actions.changeStatus = [self](const Json &order, const QString &status) {
        if (self)
            self->run(self->changeStatus(order, status));
    };
    actions.ticket = [self](const Json &order) {
        if (self)
            self->run(self->m_desk->ticket(order));
    };
    actions.bill = [self](const Json &order) {
        if (self)
            self->run(self->bill(order));
    };
    actions.moveTable = [self](const Json &order) {
        if (self)
            self->run(self->moveTable(order));
    };
    actions.assignWaiter = [self](const Json &order) {
        if (self)
            self->run(self->assignWaiter(order));
    };
    actions.closeRemainder = [self](const Json &order, bool releaseOnly) {
        if (self)
            self->run(self->closeRemainder(order, releaseOnly));
    };
    actions.openReceipt = [self](const Json &entry) {
        if (self)
            self->run(self->openReceipt(entry));
    };
    // The cards estimate their height in units of this line height: the font's spacing plus 4
    // pixels.
    m_cards = std::make_unique<DiningOrderCards>(fontMetrics().lineSpacing() + 4, std::move(actions));
    // redraw() reads the desk, the header and both panels, so it has to wait until they exist. The
    // load comes last because its progress is reported through redraw().
    redraw();
    run(m_desk->load());
}

// Defined here because deleting the DiningOrderCards behind m_cards needs its complete type.
HospitalityDeskPage::~HospitalityDeskPage() = default;

void HospitalityDeskPage::buildHeader(QWidget *desk, QVBoxLayout *column)
{
    auto *header = new QWidget(desk);
    auto *row = new FlowLayout(header, 8);
    m_title = hospitality_widgets::pageTitle(QStringLiteral("Tables & kitchen"), 1.6, header);
    row->addWidget(m_title);

    const QColor iconColor = themeOf(desk).scheme.primary;
    m_toggle = hospitality_widgets::headerButton(QString(), header);
    connect(m_toggle, &QPushButton::clicked, this, [this] { m_desk->toggleTablesView(); });
    row->addWidget(m_toggle);

    // Branch access is not loaded yet, so an empty one is passed. The visibility of the three
    // buttons set from this result is not revisited later; redraw() asks again with the real
    // access, but just for the New order button.
    const dining_rules::HeaderActions shown = dining_rules::headerActions(m_context.role, BranchAccess());
    m_menuChoices = hospitality_widgets::headerButton(QStringLiteral("Menu choices & extras"), header);
    m_menuChoices->setVisible(shown.menuChoices);
    connect(m_menuChoices, &QPushButton::clicked, this, [this] { showChoices(); });
    row->addWidget(m_menuChoices);

    m_newOrder = hospitality_widgets::headerButton(QStringLiteral("New order"), header, "filled");
    m_newOrder->setIcon(deskIcon(DeskIcon::Menu, themeOf(desk).scheme.onPrimary));
    connect(m_newOrder, &QPushButton::clicked, this, [this] { run(newOrder()); });
    row->addWidget(m_newOrder);

    m_addTable = hospitality_widgets::headerButton(QStringLiteral("Add table"), header);
    m_addTable->setVisible(shown.addTable);
    connect(m_addTable, &QPushButton::clicked, this, [this] { run(addTable()); });
    row->addWidget(m_addTable);

    m_report = hospitality_widgets::headerButton(QStringLiteral("Today’s dining report"), header);
    m_report->setIcon(deskIcon(DeskIcon::Pdf, iconColor));
    m_report->setVisible(shown.report);
    connect(m_report, &QPushButton::clicked, this, [this] { run(m_desk->report()); });
    row->addWidget(m_report);

    auto *statusLabel = new QLabel(QStringLiteral("Show"), header);
    m_status = new QComboBox(header);
    m_status->setAccessibleName(QStringLiteral("Show"));
    for (const dining_rules::StatusFilter &filter : dining_rules::statusFilters())
        m_status->addItem(filter.label, filter.value);
    statusLabel->setBuddy(m_status);
    // activated fires for a choice made by the user and not for setCurrentIndex(), so redraw() can
    // set the index without starting another load.
    connect(m_status, &QComboBox::activated, this, [this](int index) {
        // An index below 0 has no item data and is passed on as an empty status.
        run(m_desk->chooseStatus(index < 0 ? QString() : m_status->itemData(index).toString()));
    });
    row->addWidget(statusLabel);
    row->addWidget(m_status);

    m_refresh = hospitality_widgets::refreshButton(header);
    connect(m_refresh, &QToolButton::clicked, this, [this] { run(m_desk->load()); });
    row->addWidget(m_refresh);
    column->addWidget(header);
}

// Slots and callbacks cannot await, so the task is handed to settle() and the caller goes on
// without its result.
void HospitalityDeskPage::run(QCoro::Task<> task)
{
    hospitality_widgets::settle(std::move(task));
}

// Derived from the stack and not kept in a member, so it relies on the desk view being added first
// and on the choices page being the one other entry.
QWidget *HospitalityDeskPage::choicesPage() const
{
    return m_pages->count() > 1 ? m_pages->widget(1) : nullptr;
}

// Can be called at any time after construction, as it derives the widgets' state from the desk
// afresh. The cheap controls are set on each call, while the lists are touched only if the
// generation or the loading flag differs from what was last shown.
void HospitalityDeskPage::redraw()
{
    const bool loading = m_desk->loading();
    const dining_rules::HeaderActions shown = dining_rules::headerActions(m_context.role, m_desk->access());
    const QColor iconColor = themeOf(this).scheme.primary;
    const bool grid = m_desk->tablesView();
    const QString toggleText = grid ? QStringLiteral("Orders") : QStringLiteral("Table overview");
    m_toggle->setText(toggleText);
    m_toggle->setAccessibleName(toggleText);
    m_toggle->setIcon(deskIcon(grid ? DeskIcon::ReceiptList : DeskIcon::Table, iconColor));
    // Locked during a load, so a second one cannot be started from the header. New order is
    // handled apart because it also depends on branch access.
    for (QWidget *control : {static_cast<QWidget *>(m_toggle), static_cast<QWidget *>(m_menuChoices),
                             static_cast<QWidget *>(m_addTable), static_cast<QWidget *>(m_report),
                             static_cast<QWidget *>(m_status), static_cast<QWidget *>(m_refresh)})
        control->setEnabled(!loading);
    m_newOrder->setEnabled(!loading && shown.newOrder);
    // findData() gives -1 for a status that is not in the list, which leaves the box without a
    // selection.
    m_status->setCurrentIndex(m_status->findData(m_desk->statusFilter()));
    m_progress->setVisible(loading);
    hospitality_widgets::showError(m_error, m_desk->error());
    m_content->setCurrentWidget(grid ? static_cast<QWidget *>(m_tablesScroll) : m_ordersPanel);

    // The lists are rebuilt only when a load replaced them; the loading flag only changes the
    // enabled state of the cards' status buttons and tiles' buttons.
    if (m_shownGeneration != m_desk->generation()) {
        // Both markers are updated, so the next call with the same state skips the lists. For
        // example, with generation 4 shown, a load that starts changes just the flag and takes the
        // second branch; when it ends with generation 5, this branch refills everything. If it
        // ends still at 4, the second branch enables the buttons again.
        m_shownGeneration = m_desk->generation();
        m_shownLoading = loading;
        fillOrders();
        fillTables();
    } else if (m_shownLoading != loading) {
        m_shownLoading = loading;
        // A card fixes its buttons' enabled state when it is built, so a changed loading flag
        // needs new cards, though the rows stay the same.
        m_orders->rebuildCards();
        fillTables();
    }
    // Hidden during a load, so the page does not claim there are no orders before the answer is
    // in.
    m_empty->setVisible(!loading && m_desk->orders().empty());
}

// Gives the list a row count and two callbacks, one building a card and one estimating its height.
// Both look the row up in the desk's current orders when called, so the count must be set again
// whenever the orders are replaced; otherwise a row could point past the end.
void HospitalityDeskPage::fillOrders()
{
    QPointer<HospitalityDeskPage> self(this);
    m_orders->setRows(
        int(m_desk->orders().size()),
        [self](int row) {
            if (!self)
                return static_cast<QWidget *>(nullptr);
            const DiningDesk &desk = self->desk();
            return self->m_cards->card(desk.orders().at(std::size_t(row)), self->m_context.role, desk.access(),
                                       desk.loading());
        },
        [self](int row, int width) {
            return self ? self->m_cards->estimatedHeight(self->desk().orders().at(std::size_t(row)),
                                                         self->m_context.role, self->desk().access(), width)
                        : 0;
        });
}

// Rebuilds the whole grid, unlike the orders, which are handed to a virtual list. The order of the
// tiles is that of the desk's tables.
void HospitalityDeskPage::fillTables()
{
    // takeAt() returns null once the layout is empty. A layout item does not own its widget, so
    // the tile and the item are deleted separately.
    while (QLayoutItem *item = m_tiles->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Json &table : m_desk->tables()) {
        auto *tile = new DiningTableTile(table, m_context.role, m_tablesContent);
        // Null when the rules give this role no action for the table. The lambda copies the table,
        // because the desk's list may be replaced before the click.
        if (tile->availabilityButton()) {
            tile->availabilityButton()->setEnabled(!m_desk->loading());
            connect(tile->availabilityButton(), &QPushButton::clicked, this,
                    [this, table] { run(m_desk->flipTable(table)); });
        }
        m_tiles->addWidget(tile);
    }
}

// Leaves without a write if the page is gone or the user backed out. An empty reason still goes
// through, as it is the normal answer for statuses other than "cancelled".
QCoro::Task<> HospitalityDeskPage::changeStatus(Json order, QString status)
{
    QPointer<HospitalityDeskPage> self(this);
    QCoro::Task<std::optional<QString>> asking = dining_dialogs::confirmStatus(this, status);
    const std::optional<QString> reason = co_await std::move(asking);
    if (!self || !reason)
        co_return;
    auto awaited2 = m_desk->changeStatus(std::move(order), std::move(status), *reason);
    co_await std::move(awaited2);
}

// The dialog edits the same DiningBill that builds the hand-over map afterwards, so the object is
// shared and not copied. Without an onCheckout handler the chosen lines are dropped.
QCoro::Task<> HospitalityDeskPage::bill(Json order)
{
    QPointer<HospitalityDeskPage> self(this);
    auto entries = std::make_shared<DiningBill>(order);
    QCoro::Task<std::optional<Json>> choosing = dining_dialogs::chooseBill(this, entries);
    const std::optional<Json> lines = co_await std::move(choosing);
    // The till bills the order; the page is left for it and loads afresh when the shell returns.
    if (self && lines && m_context.onCheckout)
        m_context.onCheckout(entries->handOverMap(*lines));
}

// Waits first for the possible tables and then for the user's choice. The page is tested after
// both waits: it is the dialog's context after the first and leads to m_desk after the second. No
// list means no dialog.
QCoro::Task<> HospitalityDeskPage::moveTable(Json order)
{
    QPointer<HospitalityDeskPage> self(this);
    QCoro::Task<std::optional<Json>> listing = m_desk->destinationTables(order);
    const std::optional<Json> tables = co_await std::move(listing);
    if (!self || !tables)
        co_return;
    QCoro::Task<std::optional<std::pair<QString, QString>>> choosing = dining_dialogs::chooseWithReason(
        this,
        {QStringLiteral("Move order to another table"),
         QStringLiteral("Existing paid receipts retain the table name captured at payment."),
         QStringLiteral("Destination table"), QStringLiteral("Move table")},
        *tables);
    const auto chosen = co_await std::move(choosing);
    if (self && chosen) {
        auto awaited3 = m_desk->moveTable(std::move(order), chosen->first, chosen->second);
        co_await std::move(awaited3);
    }
}

// Takes the same steps as moveTable(), with the other waiters as records and reassign() as the
// write, so a change to the flow of one usually belongs in both.
QCoro::Task<> HospitalityDeskPage::assignWaiter(Json order)
{
    QPointer<HospitalityDeskPage> self(this);
    QCoro::Task<std::optional<Json>> listing = m_desk->otherWaiters(order);
    const std::optional<Json> waiters = co_await std::move(listing);
    if (!self || !waiters)
        co_return;
    QCoro::Task<std::optional<std::pair<QString, QString>>> choosing = dining_dialogs::chooseWithReason(
        this,
        {QStringLiteral("Transfer waiter responsibility"),
         QStringLiteral("Paid receipts keep their original waiter. Unpaid items move to the newly assigned staff member."),
         QStringLiteral("New waiter"), QStringLiteral("Assign waiter")},
        *waiters);
    const auto chosen = co_await std::move(choosing);
    if (self && chosen) {
        auto awaited4 = m_desk->reassign(std::move(order), chosen->first, chosen->second);
        co_await std::move(awaited4);
    }
}

QCoro::Task<> HospitalityDeskPage::closeRemainder(Json order, bool releaseOnly)
{
    QPointer<HospitalityDeskPage> self(this);
    // The order can be moved here because the reload fetches the state again; the dialog's result
    // is left unused.
    QCoro::Task<bool> closing = dining_dialogs::closeRemainder(this, m_context.api, std::move(order), releaseOnly);
    co_await std::move(closing);
    // Whatever happened in the dialog, the page shows the order as it now is.
    if (self) {
        auto awaited5 = m_desk->load();
        co_await std::move(awaited5);
    }
}

// Needs no page guard, since nothing of the page is used after the wait. The receipt is looked up
// by the "sale" id of the bill entry.
QCoro::Task<> HospitalityDeskPage::openReceipt(Json bill)
{
    ReceiptRequest request;
    request.saleId = json::textAt(bill, "sale");
    request.userId = m_context.userId;
    auto awaited6 = openCheckoutReceipt(this, m_context.api, std::move(request));
    co_await std::move(awaited6);
}

QCoro::Task<> HospitalityDeskPage::newOrder()
{
    QPointer<HospitalityDeskPage> self(this);
    QCoro::Task<bool> creating = openDiningCreateDialog(this, m_context.api, m_context.session);
    const bool created = co_await std::move(creating);
    // Reloads only after an order was created, so closing the dialog leaves the list as it stands.
    if (self && created) {
        auto awaited7 = m_desk->load();
        co_await std::move(awaited7);
    }
}

// The branches are fetched before the dialog opens, as it needs them for its choice. If the fetch
// yields none, the dialog is skipped.
QCoro::Task<> HospitalityDeskPage::addTable()
{
    QPointer<HospitalityDeskPage> self(this);
    QCoro::Task<std::optional<Json>> listing = m_desk->allBranches();
    const std::optional<Json> branches = co_await std::move(listing);
    if (!self || !branches)
        co_return;
    QCoro::Task<bool> adding = dining_dialogs::addTable(this, m_context.api, *branches);
    const bool added = co_await std::move(adding);
    if (self && added) {
        auto awaited8 = m_desk->load();
        co_await std::move(awaited8);
    }
}

void HospitalityDeskPage::showChoices()
{
    // Keeps a second click from stacking another page, which choicesPage() would not find because
    // it looks at index 1.
    if (choicesPage())
        return;
    auto *page = new DiningChoicesPage(m_context.api, m_context.session, m_pages);
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    QPointer<HospitalityDeskPage> self(this);
    // Going back removes the page from the stack at once, so choicesPage() returns null and the
    // page can be opened anew. The object itself goes through deleteLater(), because it is still
    // emitting the signal being handled. The load then brings the desk up to date.
    connect(page, &DiningChoicesPage::backRequested, this, [this, page] {
        m_pages->setCurrentIndex(0);
        m_pages->removeWidget(page);
        page->deleteLater();
        run(m_desk->load());
    });
}
