/*
 * Shows which products to buy, how many and at what estimated cost, and copies that list to the
 * clipboard. Restocking holds the data and the choices: the branch and target boxes pass the
 * user's pick to it, its changed signal leads to redraw(), and redraw() refreshes the controls,
 * the totals and the row count. Cards are made later, when the virtual list asks card() for a row,
 * so they read the model at that moment. The model must therefore outlive the list, which the
 * destructor sees to.
 */
#include "gui/catalogue/restocking_page.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <QPointer>
#include <QProgressBar>

#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/labelled_choice.h"
#include "gui/kit/message_bar.h"
#include "gui/kit/virtual_card_list.h"

namespace {

// Sets the accessible name together with the text, so a label made here starts with the two equal;
// setLine() keeps them equal when the text changes.
QLabel *line(const QString &text, QWidget *parent, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAccessibleName(text);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// Use this rather than setText() for labels that change, or a screen reader would go on announcing
// the old text.
void setLine(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setAccessibleName(text);
}

}  // namespace

RestockingPage::RestockingPage(const PageContext &context, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RestockingPage"));
    m_model = new Restocking(context.api, context.session, context.describe, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(8);
    QLabel *heading = line(QStringLiteral("Restocking recommendations"), this, true);
    QFont headingFont = heading->font();
    headingFont.setPointSize(20);
    heading->setFont(headingFont);
    column->addWidget(heading);
    column->addWidget(line(QStringLiteral("Items at or below their reorder level. Set a target, then review quantities "
                                          "before buying."),
                           this));

    auto *controls = new QHBoxLayout;
    m_branch = labelledChoice(QStringLiteral("Branch"), controls, this);
    // The activated signal comes from a user's choice and not from changes made in code, so
    // refilling the box in redraw() does not come back here as a new selection.
    connect(m_branch, &QComboBox::activated, this,
            [this](int index) { m_model->setSelectedBranch(m_branch->itemData(index).toString()); });
    m_target = labelledChoice(QStringLiteral("Target stock level"), controls, this);
    // The multiple is stored as the item's data, which the handler below reads, so the visible
    // wording can change without affecting the calculation.
    for (int multiple = 1; multiple <= 3; ++multiple)
        m_target->addItem(QStringLiteral("%1 × reorder level").arg(multiple), multiple);
    // Index 1 is "2 × reorder level". Setting it in code does not emit activated, so the model is
    // not told: its own starting multiplier has to be 2 as well for the box to match the list.
    m_target->setCurrentIndex(1);
    connect(m_target, &QComboBox::activated, this,
            [this](int index) { m_model->setMultiplier(m_target->itemData(index).toInt()); });
    m_refresh = new QPushButton(QIcon::fromTheme(QStringLiteral("view-refresh")), QStringLiteral("Refresh"), this);
    m_refresh->setAccessibleName(QStringLiteral("Refresh"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_model->load(); });
    controls->addWidget(m_refresh, 0, Qt::AlignBottom);
    m_copy = new QPushButton(QIcon::fromTheme(QStringLiteral("edit-copy")), QStringLiteral("Copy buying list"), this);
    m_copy->setAccessibleName(QStringLiteral("Copy buying list"));
    connect(m_copy, &QPushButton::clicked, this, &RestockingPage::copy);
    controls->addWidget(m_copy, 0, Qt::AlignBottom);
    controls->addStretch(1);
    column->addLayout(controls);

    // These three labels start empty and are filled by redraw() once there is a list to describe.
    m_summary = line(QString(), this, true);
    m_missing = line(QString(), this);
    m_refreshed = line(QString(), this);
    column->addWidget(m_summary);
    column->addWidget(m_missing);
    column->addWidget(m_refreshed);
    m_progress = new QProgressBar(this);
    // An equal minimum and maximum make Qt show a moving busy bar, as the length of a load is not
    // known.
    m_progress->setRange(0, 0);
    m_progress->setAccessibleName(QStringLiteral("Loading"));
    column->addWidget(m_progress);
    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    // Plain text keeps Qt from reading markup into an error message, and the user can select the
    // text to pass it on.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(themeOf(this).scheme.error.name()));
    column->addWidget(m_error);
    m_empty = line(QStringLiteral("No products need restocking for this selection."), this);
    column->addWidget(m_empty);
    // A large catalogue may need thousands of cards: only those in view are made.
    m_cards = new VirtualCardList(this);
    column->addWidget(m_cards, 1);
    column->addWidget(line(
        QStringLiteral("Suggestions use synchronised stock balances. A zero reorder level uses a minimum base target of one "
                       "unit. Negative balances increase the suggested quantity; check the physical count first. This list "
                       "does not create purchases or change stock. Record the agreed purchase in Purchases and receive it "
                       "when delivered. Set realistic reorder levels on Products. Targets do not predict demand or account "
                       "for goods already on order."),
        this));

    // The order matters: the signal is connected and the page drawn once before loading starts, so
    // no change from the load is missed.
    connect(m_model, &Restocking::changed, this, &RestockingPage::redraw);
    redraw();
    m_model->load();
}

// Qt deletes child objects in the order they were added, and the model was added first. Left to
// that order, the cards would outlive the model they read.
RestockingPage::~RestockingPage()
{
    // The cards read the model: the list goes before the model does.
    delete m_cards;
    m_cards = nullptr;
}

void RestockingPage::redraw()
{
    const Restocking &model = *m_model;
    const bool loading = model.loading();
    {
        // Clearing and refilling moves the current index several times. Signals are held back for
        // this block alone, so listeners do not see the steps in between.
        const QSignalBlocker quiet(m_branch);
        m_branch->clear();
        m_branch->addItem(QStringLiteral("All accessible branches"), QString());
        for (const restocking::Facts::Branch &branch : model.branches())
            m_branch->addItem(branch.name, branch.id);
        // The branches may have changed since the choice was made. A selected branch that is no
        // longer listed gives -1, which becomes 0, the entry for all branches.
        m_branch->setCurrentIndex(qMax(0, m_branch->findData(model.selectedBranch())));
    }
    m_branch->setEnabled(!loading);
    m_target->setEnabled(!loading);
    m_refresh->setEnabled(!loading);
    // Copying depends on a list being shown, not on loading, which is the same test copy() makes.
    m_copy->setEnabled(model.listShown());
    m_progress->setVisible(loading);
    m_error->setVisible(!model.error().isEmpty());
    setLine(m_error, model.error());

    const bool shown = model.listShown();
    m_summary->setVisible(shown);
    m_missing->setVisible(shown);
    m_refreshed->setVisible(shown);
    const QList<restocking::Recommendation> &list = model.shown();
    // The empty notice needs a list that is shown and has no entries; before that, an empty list
    // says nothing about stock.
    m_empty->setVisible(shown && list.isEmpty());
    m_cards->setVisible(shown);
    if (shown) {
        // The totals are taken from the list on display, so they follow the chosen branch and
        // target. Items without a buying cost are counted apart, because the subtotal covers known
        // costs only.
        const restocking::Totals sums = restocking::totals(list);
        setLine(m_summary, QStringLiteral("%1 product/branch recommendations · Known-cost subtotal: ").arg(sums.count)
                               + restocking::amount(sums.subtotal));
        setLine(m_missing, QStringLiteral("%1 items have missing buying costs. Estimates use your business currency and "
                                          "exclude delivery or additional purchase charges.")
                               .arg(sums.missingCosts));
        // The refresh time is read without a test, so this line relies on the model having one
        // whenever listShown() is true. Keep it inside this branch.
        setLine(m_refreshed, QStringLiteral("Last refreshed: ")
                                 + QLocale().toString(*model.lastRefreshed(), QStringLiteral("dd MMM yyyy HH:mm"))
                                 + QStringLiteral(" (device time)."));
    }
    // The two functions below stay with the list after this call returns, so they hold a guarded
    // pointer and answer with no card and height 0 if the page has gone.
    const QPointer<RestockingPage> self(this);
    // A hidden list gets 0 rows, so no cards are requested from data that is not on show.
    const int rows = shown ? int(list.size()) : 0;
    // The height is worked out without building the card: four lines of text (title, stock,
    // purchase, cost) plus 28 pixels for the surroundings. With a line spacing of 16 that is 4 ×
    // 16 + 28 = 92. Adding a line in card() means changing the 4 here.
    m_cards->setRows(
        rows, [self](int row) { return self ? self->card(row) : nullptr; },
        [self](int, int) { return self ? 4 * self->fontMetrics().lineSpacing() + 28 : 0; });
}

// Builds one row when the list asks for it. The row is checked against the model's current list,
// which may have become shorter since the row count was set, and a row outside it gives no card.
QWidget *RestockingPage::card(int row) const
{
    const QList<restocking::Recommendation> &list = m_model->shown();
    if (row < 0 || row >= list.size())
        return nullptr;
    const restocking::Recommendation &entry = list.at(row);
    auto *card = new DeskCard(entry.product + QStringLiteral(" · ") + entry.branch);
    card->addLine(QStringLiteral("SKU: ") + entry.sku + QStringLiteral(" · Available: ") + restocking::qty(entry.quantity)
                  + QStringLiteral(" · Target: ") + restocking::qty(entry.target));
    QLabel *buy = card->addLine(QStringLiteral("Suggested purchase: ") + restocking::qty(entry.buy) + u' ' + entry.unit);
    QFont bold = buy->font();
    bold.setBold(true);
    buy->setFont(bold);
    // A cost of 0 stands for no known buying price, so the card asks for one instead of showing an
    // estimate of nothing.
    card->addLine(entry.cost > 0 ? QStringLiteral("Estimated buying cost: ") + restocking::amount(entry.estimate)
                                       + QStringLiteral(" (") + entry.costSource + u')'
                                 : QStringLiteral("Add a buying price to estimate this item’s cost."));
    return card;
}

// The button is disabled without a list, and the test here keeps the clipboard untouched if the
// method is reached in another way. The multiplier goes along with the rows so that the copied
// text can be built for the same target.
void RestockingPage::copy()
{
    if (!m_model->listShown())
        return;
    QGuiApplication::clipboard()->setText(restocking::copyText(m_model->shown(), m_model->multiplier()));
    message(this, QStringLiteral("Restocking list copied."));
}
