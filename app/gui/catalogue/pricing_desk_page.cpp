/*
 * Lists the approved price rules and lets an administrator add one or switch one on or off. The
 * page holds no rules itself: PricingDesk loads them and emits changed, and redraw() then builds
 * the cards and sets the buttons from its list. Both changes go through the shared action form,
 * which gets the fields, the path, a function that builds the request body and reload() as its
 * refresh step. Administrator rights are tested when drawing and again when an action starts.
 */
#include "gui/catalogue/pricing_desk_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

#include "gui/kit/desk_card.h"
#include "gui/kit/desk_list_view.h"
#include "gui/memberships/desk_action_form.h"
#include "gui/memberships/desk_page_header.h"

namespace {

QString newClientId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

}  // namespace

PricingDeskPage::PricingDeskPage(const PageContext &context, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PricingDeskPage"));
    // The desk takes what it needs from the page context and is a child of the page, so it lives
    // as long as the page does.
    m_desk = new PricingDesk({context.api, context.session, context.role, context.describe}, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(10);
    QHBoxLayout *header = addDeskHeader(column, this, QStringLiteral("Approved prices & promotions"), 22);
    m_approve = new QPushButton(QStringLiteral("Approve price rule"), this);
    m_approve->setAccessibleName(m_approve->text());
    // Visibility is settled once here, while redraw() changes only whether the button is enabled.
    m_approve->setVisible(m_desk->administrator());
    connect(m_approve, &QPushButton::clicked, this, [this] { create(); });
    header->addWidget(m_approve);
    m_refresh = deskRefreshButton(this);
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_desk->load(); });
    header->addWidget(m_refresh);
    auto *note = new QLabel(QStringLiteral("Use Apply customer / bulk prices at checkout after selecting the customer and final "
                                           "quantities. Rules are rechecked by the server before payment."),
                            this);
    note->setWordWrap(true);
    note->setAccessibleName(note->text());
    column->addWidget(note);
    m_listView = new DeskListView(this);
    m_listView->setEmptyText(QStringLiteral("No approved pricing rules yet."));
    // The true argument asks for the following page; the refresh button calls load() without it to
    // start again.
    connect(m_listView, &DeskListView::loadMoreRequested, this, [this] { m_desk->load(true); });
    column->addWidget(m_listView, 1);

    connect(m_desk, &PricingDesk::changed, this, &PricingDeskPage::redraw);
    // Drawn once before loading so that the page starts in a defined state; later redraws come
    // from the changed signal, which is why the connection is made before load().
    redraw();
    m_desk->load();
}

// Handed to the action forms as their refresh step. The desk is held through a guarded pointer,
// and no member of the page is used after the wait.
QCoro::Task<> PricingDeskPage::reload()
{
    const QPointer<PricingDesk> desk(m_desk);
    if (desk) {
        QCoro::Task<> loading = desk->load();
        co_await std::move(loading);
    }
}

void PricingDeskPage::redraw()
{
    const DeskList &list = m_desk->list();
    const bool busy = list.busy();
    m_approve->setEnabled(!busy);
    m_refresh->setEnabled(!busy);
    m_listView->setBusy(busy);
    m_listView->setError(list.error());
    // A further page exists when the list carries a next marker. The second argument keeps the
    // control from being pressed during a load.
    m_listView->setLoadMore(list.next().has_value(), !busy);
    QList<QWidget *> cards;
    for (const Json &rule : list.records()) {
        auto *card = new DeskCard(PricingDesk::titleLine(rule));
        card->addLine(PricingDesk::termsLine(rule));
        card->addLine(PricingDesk::validityLine(rule));
        // Other roles see the same three lines of a rule but get no button.
        if (m_desk->administrator()) {
            QPushButton *action = card->addAction(PricingDesk::enabled(rule) ? QStringLiteral("Stop future use")
                                                                              : QStringLiteral("Enable within validity dates"),
                                                  "text");
            action->setEnabled(!busy);
            // The click keeps its own copy of the rule, because the list it came from may be
            // replaced before the button is pressed.
            connect(action, &QPushButton::clicked, this, [this, rule] { state(rule); });
        }
        cards << card;
    }
    m_listView->setCards(cards);
}

// Hiding the button is not enough, as this method is public and can be called directly, so the
// role is tested again. The branches, products and customers offered are fetched before the form
// opens.
QCoro::Task<> PricingDeskPage::create()
{
    if (!m_desk->administrator())
        co_return;
    const QPointer<PricingDeskPage> self(this);
    QCoro::Task<std::optional<PricingDesk::ApproveChoices>> reading = m_desk->approveChoices();
    const std::optional<PricingDesk::ApproveChoices> choices = co_await std::move(reading);
    // The page may have been closed while the choices were loading, and without choices there is
    // nothing to fill the selects with, so no form is shown.
    if (!self || !choices)
        co_return;
    // Made once, before the form opens, and captured by the body function: each body built from
    // this form carries the same id, while opening the form again gives a new one.
    const QString id = newClientId();
    // The keys in the field list are the names under which approveBody() receives the values. The
    // customer starts as an empty string, shown as "All customers", and the minimum quantity
    // starts at 1, so an untouched form describes a price for everyone from the first unit.
    QCoro::Task<bool> running = runDeskActionForm(
        this, m_desk, [this] { return reload(); },
        {ActionField::text(QStringLiteral("name"), QStringLiteral("Price rule name")),
         ActionField::select(QStringLiteral("branch"), QStringLiteral("Branch"), choices->branches),
         ActionField::productSelect(QStringLiteral("product"), QStringLiteral("Product (base stock unit)"), choices->products)
             .withRecordLabel(&PricingDesk::productLabel),
         ActionField::customerSelect(QStringLiteral("customer"), QStringLiteral("Customer eligibility"), choices->customers,
                                     Json(""))
             .withNoRecord(QStringLiteral("All customers")),
         ActionField::number(QStringLiteral("minimum_quantity"), QStringLiteral("Minimum quantity in base stock units"), Json("1")),
         ActionField::number(QStringLiteral("unit_price"), QStringLiteral("Approved price per base unit")),
         ActionField::dateTime(QStringLiteral("starts_at"), QStringLiteral("Valid from")),
         ActionField::dateTime(QStringLiteral("ends_at"), QStringLiteral("Valid until"))},
        QString::fromLatin1(PricingDesk::RulesPath), [id](const Json &values) { return PricingDesk::approveBody(values, id); },
        QStringLiteral("Approve bulk / customer / promotional price"),
        QStringLiteral("Minimum 1 creates a promotional/customer price; larger quantities create bulk tiers. All prices must "
                       "respect the product minimum. Checkout applies the lowest currently qualifying approved rule."));
    co_await std::move(running);
}

// Takes the rule by value because the coroutine outlives the click that started it. One method
// serves both directions: the title follows the rule's current state, and stateBody() gets the
// rule to build the request.
QCoro::Task<> PricingDeskPage::state(Json rule)
{
    if (!m_desk->administrator())
        co_return;
    // As in create(), one id covers each body built by this form.
    const QString operationId = newClientId();
    QCoro::Task<bool> running = runDeskActionForm(
        this, m_desk, [this] { return reload(); },
        {ActionField::text(QStringLiteral("reason"), QStringLiteral("Required reason"))}, PricingDesk::statePath(rule),
        [operationId, rule](const Json &values) { return PricingDesk::stateBody(values, operationId, rule); },
        PricingDesk::enabled(rule) ? QStringLiteral("Stop approved price") : QStringLiteral("Enable approved price"));
    co_await std::move(running);
}
