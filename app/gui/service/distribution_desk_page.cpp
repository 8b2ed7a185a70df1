/*
 * Shows the dispatch desk's records as cards and starts the forms that act on them. The desk model
 * owns records, search and paging; each change it signals makes redraw rebuild the cards and the
 * button states. Clicks start coroutines that may outlast the page, so each holds a guarded
 * pointer and tests it after waiting. act and prepare reload the desk once their form has closed,
 * while printNote changes nothing and does not reload.
 */
#include "gui/service/distribution_desk_page.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/net/api.h"
#include "base/util/describe.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_icons.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/document_output.h"
#include "gui/kit/labelled.h"
#include "gui/service/delivery_forms.h"
#include "gui/service/desk_header.h"

DistributionDeskPage::DistributionDeskPage(const PageContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("distribution-desk"));
    auto *column = new QVBoxLayout(this);
    auto *header = deskHeader(QStringLiteral("Delivery dispatch"), this);
    m_prepare = headerButton(QStringLiteral("Prepare sale for delivery"), this);
    m_prepare->setIcon(deskIcon(DeskIcon::Add, themeOf(this).scheme.onPrimary));
    header->addWidget(m_prepare);
    m_refresh = ::refreshButton(this);
    header->addWidget(m_refresh);
    column->addLayout(header);
    m_search = new QLineEdit(this);
    m_search->setClearButtonEnabled(true);
    addLabelled(column, QStringLiteral("Find recipient, delivery or receipt reference"), m_search);
    m_list = new DeskListView(this);
    m_list->setEmptyText(QString::fromUtf8(DistributionDesk::EmptyText));
    column->addWidget(m_list, 1);

    // Created after the widgets because redraw, connected next, uses them. As a child of the page
    // it is deleted with it.
    m_desk = new DistributionDesk({context.api, context.session, context.role, context.describe}, this);
    connect(m_desk, &DeskModel::changed, this, &DistributionDeskPage::redraw);
    // Decided once, here; redraw changes only whether the button is enabled, not whether it is
    // shown.
    m_prepare->setVisible(m_desk->canPrepare());
    // Typing only passes the text to the desk; Enter or the refresh button calls load from here.
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_desk->setSearch(text); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_desk->load(); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_desk->load(); });
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. Nobody would receive an exception from it, so prepare handles the expected failures
    // itself.
    connect(m_prepare, &QPushButton::clicked, this, [this] { prepare(); });
    connect(m_list, &DeskListView::loadMoreRequested, this, [this] { m_desk->load(true); });
    // Puts the initial state on screen before the first load begins.
    redraw();
    m_desk->load();
}

DistributionDeskPage::~DistributionDeskPage() = default;

void DistributionDeskPage::redraw()
{
    const bool busy = m_desk->busy();
    m_prepare->setEnabled(!busy);
    m_refresh->setEnabled(!busy);
    m_list->setBusy(busy);
    m_list->setError(m_desk->error());
    // The cards are built anew on each change, so a widget from an earlier redraw must not be
    // kept.
    QList<QWidget *> cards;
    for (const Json &order : m_desk->records())
        cards.append(card(order));
    m_list->setCards(cards);
    m_list->setLoadMore(m_desk->hasMore(), !busy);
}

QWidget *DistributionDeskPage::card(const Json &order)
{
    auto *card = new DeskCard(m_desk->cardTitle(order));
    const QStringList lines = m_desk->cardLines(order);
    for (qsizetype i = 0; i < lines.size(); ++i)
        card->addLine(lines.at(i), i < 3 ? DeskCard::Tone::Normal : DeskCard::Tone::Muted);
    const bool busy = m_desk->busy();
    QPushButton *note = card->addAction(QStringLiteral("Dispatch note PDF"));
    note->setIcon(deskIcon(DeskIcon::Pdf, themeOf(this).scheme.primary));
    note->setEnabled(!busy);
    // The handler holds its own copy of the order, so it does not depend on the desk's records
    // staying as they were when the card was made.
    connect(note, &QPushButton::clicked, this, [this, order] { printNote(order); });
    for (const DistributionDesk::Action &action : m_desk->actions(order)) {
        QPushButton *button = card->addAction(action.label, action.filled ? "filled" : "outlined");
        button->setEnabled(!busy);
        connect(button, &QPushButton::clicked, this, [this, order, action] { act(order, action); });
    }
    return card;
}

// Takes its arguments by value: they live in the coroutine and survive a redraw that replaces the
// clicked card.
QCoro::Task<> DistributionDeskPage::act(Json order, DistributionDesk::Action action)
{
    const QPointer<DistributionDeskPage> self(this);
    // Stays an empty array for actions other than a reassignment, whose form is the only one to
    // read it.
    Json staff = Json::array();
    if (action.name == QLatin1String("reassign")) {
        // Without the branch's staff there is nobody to reassign to: the form does not open.
        try {
            QCoro::Task<Json> reading =
                m_context.api->list(DistributionDesk::staffOptionsPath(json::textAt(order, "branch")));
            staff = co_await std::move(reading);
        } catch (...) {
            if (self)
                m_desk->showFailure(std::current_exception());
            co_return;
        }
        if (!self)
            co_return;
    }
    QCoro::Task<> running =
        runDeliveryAction(this, m_context.api, std::move(order), action.name, std::move(staff));
    co_await std::move(running);
    // Reloads however the form ended, since it does not report whether anything was sent.
    if (self)
        m_desk->load();
}

QCoro::Task<> DistributionDeskPage::prepare()
{
    const QPointer<DistributionDeskPage> self(this);
    std::vector<DeliveryPreparation::SaleChoice> sales;
    try {
        QCoro::Task<Json> listing = m_context.api->list(QStringLiteral("/api/sales/"));
        const Json all = co_await std::move(listing);
        // The listing is narrowed to the sales this user's access allows before the form sees it.
        // It stays inside the try, so a failure here is shown like a failed request.
        sales = DeliveryPreparation::offeredSales(all, m_desk->access());
    } catch (...) {
        if (self)
            m_desk->showFailure(std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    QCoro::Task<> running = runDeliveryPreparation(this, m_context.api, std::move(sales), m_context.session);
    co_await std::move(running);
    if (self)
        m_desk->load();
}

QCoro::Task<> DistributionDeskPage::printNote(Json order)
{
    const QPointer<DistributionDeskPage> self(this);
    QCoro::Task<std::optional<QByteArray>> fetching = m_desk->document(DistributionDesk::documentPath(order));
    const std::optional<QByteArray> pdf = co_await std::move(fetching);
    // Without a document there is nothing to print, and this method adds no message of its own.
    if (!self || !pdf)
        co_return;
    try {
        QCoro::Task<bool> printing = printDocument(this, *pdf, DistributionDesk::documentName(order));
        // Awaited inside the try so that a printing error reaches the handler below. The bool
        // result is ignored.
        co_await std::move(printing);
    } catch (...) {
        if (self)
            m_desk->showFailure(std::current_exception());
    }
}
