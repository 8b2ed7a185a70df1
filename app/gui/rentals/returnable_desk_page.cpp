/*
 * Shows the returnable containers desk: customer custody or container pools, as a list of cards
 * under a header. The page holds no records itself; ReturnableDesk keeps the view, the list and
 * the busy state, and the page passes clicks and search text to it. The desk answers with its
 * changed signal, and redraw() derives the widgets' state and a new set of cards from it. In the
 * other direction the desk reaches the user through two hooks, one opening a form and one printing
 * a document.
 */
#include "gui/rentals/returnable_desk_page.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/rentals/returnable_desk_rules.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/document_output.h"
#include "gui/records/business_action_form.h"
#include "gui/rentals/desk_header.h"

using namespace returnable_desk;

ReturnableDeskPage::ReturnableDeskPage(ReturnableDesk::Inputs inputs, QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Returnable containers"));
    // Copied before inputs is moved into the desk below, because the form hook needs it too.
    const std::shared_ptr<Api> api = inputs.api;
    ReturnableDesk::Hooks hooks;
    // The captures belong to the lambda object, not to the coroutine's frame. They are used before
    // the first suspension; after it only the local pending is touched, and code added after the
    // await should keep to that.
    hooks.form = [this, api](returnable_actions::ActionForm form) -> QCoro::Task<bool> {
        auto pending = businessActionForm(this, api, std::move(form.fields), std::move(form.endpoint),
                                              std::move(form.build), std::move(form.title), std::move(form.explanation));
        co_return co_await std::move(pending);
    };
    hooks.print = [this](QByteArray pdf, QString name) -> QCoro::Task<> {
        auto pending = printDocument(this, std::move(pdf), std::move(name));
        co_await std::move(pending);
    };
    m_desk = new ReturnableDesk(std::move(inputs), std::move(hooks), this);

    auto *column = new QVBoxLayout(this);
    m_header = new DeskHeader(Title, 22, this);
    m_custodyView = m_header->addToggle(QStringLiteral("Customer custody"), true);
    m_poolsView = m_header->addToggle(QStringLiteral("Container pools"), false);
    auto *views = new QButtonGroup(this);
    views->addButton(m_custodyView);
    views->addButton(m_poolsView);
    views->setExclusive(true);
    m_refresh = m_header->addRefresh();
    m_reserve = m_header->addButton(QStringLiteral("Reserve containers"), true);
    m_register = m_header->addButton(QStringLiteral("Register container pool"), true);
    column->addWidget(m_header);

    m_searchRow = new QWidget(this);
    auto *searchColumn = new QVBoxLayout(m_searchRow);
    searchColumn->setContentsMargins(0, 0, 0, 0);
    const QString searchLabel = QStringLiteral("Find customer / custody reference");
    auto *caption = new QLabel(searchLabel, m_searchRow);
    m_search = new QLineEdit(m_searchRow);
    m_search->setAccessibleName(searchLabel);
    m_search->setClearButtonEnabled(true);
    caption->setBuddy(m_search);
    searchColumn->addWidget(caption);
    searchColumn->addWidget(m_search);
    column->addWidget(m_searchRow);

    m_view = new DeskListView(this);
    m_view->setEmptyText(EmptyList);
    column->addWidget(m_view, 1);

    // clicked comes from the user only, so the setChecked calls in redraw() do not switch the view
    // again.
    connect(m_custodyView, &QPushButton::clicked, this, [this] { m_desk->showView(ReturnableDesk::View::Custody); });
    connect(m_poolsView, &QPushButton::clicked, this, [this] { m_desk->showView(ReturnableDesk::View::Pools); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_desk->load(); });
    connect(m_reserve, &QPushButton::clicked, this, [this] { m_desk->reserve(); });
    connect(m_register, &QPushButton::clicked, this, [this] { m_desk->createPool(); });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_desk->setSearch(text); });
    // Typing only hands the text to the desk; Enter asks for a load with it.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_desk->load(); });
    connect(m_view, &DeskListView::loadMoreRequested, this, [this] { m_desk->load(true); });
    connect(m_desk, &ReturnableDesk::changed, this, [this] { m_redraw.request(); });
    // Drawn once directly, so that buttons and rows match the chosen view and role before anything
    // has been loaded.
    redraw();
}

QPushButton *ReturnableDeskPage::headerButton(const QString &label) const
{
    // The search goes through nested children too and compares the accessible name; a label
    // without a button gives null.
    for (QPushButton *button : m_header->findChildren<QPushButton *>()) {
        if (button->accessibleName() == label)
            return button;
    }
    return nullptr;
}

void ReturnableDeskPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the page reappears. Only the first one loads and takes the
    // focus, so returning to the page keeps its list.
    if (m_started)
        return;
    m_started = true;
    m_desk->load();
    m_search->setFocus();
}

void ReturnableDeskPage::redraw()
{
    const bool busy = m_desk->busy();
    const bool custody = m_desk->view() == ReturnableDesk::View::Custody;
    const bool manages = managesPools(m_desk->inputs().role);
    // An exclusive group ignores unchecking its checked button; checking the other one is what
    // releases it. With both calls the switch works in either direction.
    m_custodyView->setChecked(custody);
    m_poolsView->setChecked(!custody);
    for (QPushButton *button : {m_custodyView, m_poolsView, m_refresh, m_reserve, m_register})
        button->setEnabled(!busy);
    // Reserving belongs to the custody view for every role, registering a pool to the pools view
    // and only for roles that manage pools.
    m_reserve->setVisible(custody);
    m_register->setVisible(!custody && manages);
    m_searchRow->setVisible(custody);

    const BranchDeskList &list = m_desk->list();
    m_view->setBusy(busy);
    m_view->setError(list.list().error());
    QList<QWidget *> cards;
    for (const Json &record : list.records())
        cards.append(custody ? custodyCard(record) : poolCard(record));
    m_view->setCards(cards);
    // The offer to load more stands while the list has a next page, but cannot be used while the
    // desk is busy.
    m_view->setLoadMore(list.list().next().has_value(), !busy);
}

QWidget *ReturnableDeskPage::poolCard(const Json &pool)
{
    // The qualified name is needed: inside the class, poolCard alone finds this method. The rules
    // must give at least two lines here, three for a custody card, as at() does not accept a
    // missing index.
    const QStringList lines = returnable_desk::poolCard(pool);
    auto *card = new DeskCard(lines.at(0));
    card->addLine(lines.at(1));
    if (managesPools(m_desk->inputs().role)) {
        QPushButton *adjust = card->addAction(QStringLiteral("Adjust pool / future security"));
        adjust->setEnabled(!m_desk->busy());
        // The record is captured by value, since a later load may replace the list's records while
        // this card is still on screen.
        connect(adjust, &QPushButton::clicked, this, [this, pool] { m_desk->poolAction(pool); });
    }
    return card;
}

QWidget *ReturnableDeskPage::custodyCard(const Json &loan)
{
    const QStringList lines = returnable_desk::custodyCard(loan);
    auto *card = new DeskCard(lines.at(0));
    card->addLine(lines.at(1));
    card->addLine(lines.at(2));
    // The rules choose the buttons from the loan and the role, so a card may have none.
    for (LoanAction action : loanActions(loan, m_desk->inputs().role)) {
        QPushButton *button = card->addAction(loanActionLabel(action), isFilled(action) ? "filled" : "outlined");
        button->setEnabled(!m_desk->busy());
        connect(button, &QPushButton::clicked, this, [this, loan, action] {
            // There is no default case: a new LoanAction needs its own line here, or its button
            // does nothing when pressed. The flag of deposit tells a refund (true) from a receipt
            // (false).
            switch (action) {
            case LoanAction::Statement: m_desk->statement(loan); break;
            case LoanAction::ReceiveSecurity: m_desk->deposit(loan, false); break;
            case LoanAction::RefundSecurity: m_desk->deposit(loan, true); break;
            case LoanAction::Issue: m_desk->custody(loan, QStringLiteral("issue")); break;
            case LoanAction::ReceiveBack: m_desk->custody(loan, QStringLiteral("return")); break;
            case LoanAction::Cancel: m_desk->custody(loan, QStringLiteral("cancel")); break;
            }
        });
    }
    return card;
}
