/*
 * Shows a liquor shop's desk as a header, a row of tab chips and the content of the chosen tab.
 * LiquorDesk holds the data, branch, tab and loading state; the page reads them and sends clicks
 * back as choices, loads and actions. The desk's changed signal and the page's own clicks ask
 * m_redraw for a redraw, which updates the header and replaces the tab's whole widget. State
 * inside a tab is therefore lost with its widgets unless kept elsewhere, as m_expanded does for
 * opened counts.
 */
#include "gui/catalogue/liquor_desk_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/catalogue/liquor_view.h"
#include "base/management/finance_icons.h"
#include "gui/catalogue/catalogue_thumbnail.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/filter_chip.h"
#include "gui/kit/flow_layout.h"
#include "gui/kit/scrolling_page.h"
#include "gui/kit/spoken_text.h"
#include "gui/management/finance_bar_chart.h"
#include "gui/management/finance_empty.h"
#include "gui/management/finance_metric.h"
#include "gui/management/finance_panel.h"
#include "gui/management/finance_panel_grid.h"
#include "gui/management/finance_payment_mix.h"
#include "gui/records/business_action_form.h"
#include "gui/records/dialog_parts.h"
#include "print/fonts/icon_font.h"

namespace {

constexpr int MetricWidth = 250;
constexpr int PictureSize = 48;
const QColor Accent(QStringLiteral("#009DA5"));

QIcon icon(FinanceIcon which, const QColor &colour)
{
    return IconFont::icon(financeIconCodePoint(which), colour);
}

// A wrapped line whose text can be selected with the mouse, so figures and notes can be copied.
QLabel *plainLine(const QString &text, QWidget *parent)
{
    auto *line = new QLabel(text, parent);
    line->setWordWrap(true);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->setAccessibleName(text);
    return line;
}

// A null variant leaves the theme property unset, so the button keeps the default look.
QPushButton *button(const QString &text, const char *variant, QWidget *parent)
{
    auto *pressed = new QPushButton(text, parent);
    pressed->setAccessibleName(text);
    if (variant)
        pressed->setProperty(ThemeRole::ButtonVariant, variant);
    return pressed;
}

// A tab's column: its buttons in a wrapping row, then its cards.
struct TabColumn {
    // Belongs to the parent passed to the constructor. The struct is a short-lived local in each
    // tab method and deletes nothing; the method returns this widget.
    QWidget *widget;
    QVBoxLayout *layout;
    FlowLayout *buttons = nullptr;

    // Members are initialised in the order they are declared, so widget is ready when the layout
    // is built on it. Swapping the two declarations would pass an unset pointer.
    explicit TabColumn(QWidget *parent) : widget(new QWidget(parent)), layout(new QVBoxLayout(widget))
    {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
    }
    QPushButton *addButton(const QString &text, const char *variant = nullptr)
    {
        // The button row is made at the first addButton(), so it stands wherever that call falls
        // among the lines and cards, and a tab without buttons gets no empty row. Later buttons
        // join the same row.
        if (!buttons) {
            auto *row = new QWidget(widget);
            buttons = new FlowLayout(row);
            layout->addWidget(row);
        }
        QPushButton *pressed = button(text, variant, widget);
        buttons->addWidget(pressed);
        return pressed;
    }
    void addCard(const QString &title, const QString &detail)
    {
        auto *card = new DeskCard(title, widget);
        card->addLine(detail, DeskCard::Tone::Muted);
        layout->addWidget(card);
    }
};

}  // namespace

LiquorDeskPage::LiquorDeskPage(const PageContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_redraw(this, [this] { redraw(); })
{
    setObjectName(QStringLiteral("liquor-desk"));
    LiquorDesk::Hooks hooks;
    const std::shared_ptr<Api> api = context.api;
    // Lets the desk ask for a form without knowing any widgets: the form opens with this page as
    // its context, and its yes or no goes back to the desk.
    hooks.form = [this, api](BusinessAction action) -> QCoro::Task<bool> {
        QCoro::Task<bool> showing = businessActionForm(this, api, std::move(action));
        co_return co_await std::move(showing);
    };
    m_desk = new LiquorDesk({context.api, context.session, context.role, context.describe}, std::move(hooks), this);
    // Calling redraw() directly here would delete the tab's widgets while the click handler of one
    // of them may still be running, so the change is passed to m_redraw.
    connect(m_desk, &LiquorDesk::changed, this, [this] { m_redraw.request(); });

    const ScrollingPage page = scrollingPage(this, 12);
    page.layout->addWidget(header());
    page.layout->addWidget(plainLine(QString::fromLatin1(StandingLine), page.column));
    m_error = dialog_parts::errorLine(page.column, QStringLiteral("liquor-error"));
    page.layout->addWidget(m_error);
    m_progress = new QProgressBar(page.column);
    // A range from 0 to 0 makes Qt show a moving busy bar, as the length of a load is not known.
    m_progress->setRange(0, 0);
    m_progress->setAccessibleName(QStringLiteral("Loading"));
    m_progress->setTextVisible(false);
    page.layout->addWidget(m_progress);

    auto *chips = new QWidget(page.column);
    auto *chipRow = new FlowLayout(chips);
    // The chips are made once, from the tab list as it is now, and kept by tab name so that
    // redraw() can mark the chosen one. A list that changed later would not be picked up.
    for (const QString &tab : m_desk->tabs()) {
        auto *chip = new FilterChip(tab, chips);
        chip->setAccessibleName(tab);
        connect(chip, &QPushButton::clicked, this, [this, tab] {
            m_desk->chooseTab(tab);
            m_redraw.request();
        });
        chipRow->addWidget(chip);
        m_chips.insert(tab, chip);
    }
    page.layout->addWidget(chips);
    // Holds the current tab's widget and nothing else; the stretch added after it keeps short
    // content at the top of the page.
    m_contentLayout = new QVBoxLayout;
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    page.layout->addLayout(m_contentLayout);
    page.layout->addStretch(1);

    // Draws the page once before loading, so the chips, branch box and a first tab are in place
    // when the desk reports its first change.
    redraw();
    m_desk->load();
}

// Runs once, from the constructor, and stores the branch box and refresh button that redraw()
// updates. It must therefore come before the first redraw().
QWidget *LiquorDeskPage::header()
{
    const AppTheme theme = themeOf(this);
    auto *line = new QWidget(this);
    auto *flow = new FlowLayout(line);
    auto *title = new QLabel(QString::fromLatin1(Title), line);
    QFont font = title->font();
    // Scales the label's own font, so a 10-point base gives a 15-point title.
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    title->setFont(font);
    title->setAccessibleName(QString::fromLatin1(Title));
    flow->addWidget(title);

    m_newSale = new QPushButton(icon(FinanceIcon::AddToCart, Qt::white), QStringLiteral("New sale"), line);
    m_newSale->setAccessibleName(QStringLiteral("New sale"));
    connect(m_newSale, &QPushButton::clicked, this, [this] {
        // openPage may be unset in the context; the click then does nothing.
        if (m_context.openPage)
            m_context.openPage(QStringLiteral("Checkout"));
    });
    flow->addWidget(m_newSale);

    auto *branchBox = new QWidget(line);
    auto *branchRow = new QHBoxLayout(branchBox);
    branchRow->setContentsMargins(0, 0, 0, 0);
    auto *branchLabel = new QLabel(QStringLiteral("Branch"), branchBox);
    m_branch = new QComboBox(branchBox);
    m_branch->setMinimumWidth(200);
    m_branch->setAccessibleName(QStringLiteral("Branch"));
    branchLabel->setBuddy(m_branch);
    // activated is emitted when the user picks an entry and not when code sets the index, so
    // refilling the box cannot choose a branch by itself. The branch's id travels as the item's
    // data.
    connect(m_branch, &QComboBox::activated, this, [this](int index) {
        m_desk->chooseBranch(m_branch->itemData(index).toString());
    });
    branchRow->addWidget(branchLabel);
    branchRow->addWidget(m_branch);
    flow->addWidget(branchBox);

    m_refresh = new QToolButton(line);
    // The icon takes the theme's text colour at the time the header is built.
    m_refresh->setIcon(icon(FinanceIcon::Refresh, theme.text));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh"));
    m_refresh->setAutoRaise(true);
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_desk->load(); });
    flow->addWidget(m_refresh);
    return line;
}

void LiquorDeskPage::fillBranches()
{
    // Clearing and filling the box moves its current index; the blocker keeps those steps from
    // being signalled as changes. It lifts the block when the method returns.
    const QSignalBlocker blocker(m_branch);
    m_branch->clear();
    for (const Json &branch : liquor_view::rows(m_desk->branches()))
        m_branch->addItem(json::textAt(branch, "name"), json::textAt(branch, "id"));
    // findData() gives -1 when the desk's branch is not in the list, and the box then shows no
    // selection.
    m_branch->setCurrentIndex(m_branch->findData(m_desk->branch()));
}

// Brings the whole page in line with the desk. The header widgets and chips are kept and updated,
// while the tab below is built from scratch, so its builders can read the desk's state once and
// need no update code.
void LiquorDeskPage::redraw()
{
    const bool loading = m_desk->loading();
    fillBranches();
    m_branch->setEnabled(!loading);
    m_refresh->setEnabled(!loading);
    m_progress->setVisible(loading);
    dialog_parts::showError(m_error, m_desk->errorText());
    for (auto chip = m_chips.cbegin(); chip != m_chips.cend(); ++chip) {
        chip.value()->setOn(chip.key() == m_desk->tab());
        chip.value()->setEnabled(!loading);
    }
    showTab();
}

void LiquorDeskPage::showTab()
{
    // Deleting the widget also takes it out of the layout, so there is one tab at a time. The
    // deletion is immediate: this method must not be called directly from a handler of a button
    // inside the tab.
    if (m_content)
        delete m_content;
    const QString tab = m_desk->tab();
    QWidget *shown = nullptr;
    // The names must match those the desk uses for its tabs. A name that matches none of the tests
    // falls through to the counts, so a new tab needs a test of its own here.
    if (tab == QLatin1String("Overview"))
        shown = overview();
    else if (tab == QLatin1String("Drinks"))
        shown = drinks();
    else if (tab == QLatin1String("Packs"))
        shown = packs();
    else if (tab == QLatin1String("Losses"))
        shown = losses();
    else if (tab == QLatin1String("Reorder"))
        shown = reorder();
    else if (tab == QLatin1String("Shift control"))
        shown = shiftControl();
    else if (tab == QLatin1String("Branch policy"))
        shown = branchPolicy();
    else
        shown = counts();
    shown->setObjectName(QStringLiteral("liquor-tab"));
    m_content = shown;
    m_contentLayout->addWidget(shown);
}

// Searches the current tab at every depth for the first button with exactly this text, and gives
// null if there is no tab or no match. The pointer is good until the next redraw, which deletes
// the tab.
QPushButton *LiquorDeskPage::contentButton(const QString &text) const
{
    if (!m_content)
        return nullptr;
    for (QPushButton *each : m_content->findChildren<QPushButton *>()) {
        if (each->text() == text)
            return each;
    }
    return nullptr;
}

QWidget *LiquorDeskPage::overview()
{
    TabColumn tab(this);
    const Json &summary = m_desk->summary();
    const QString currency = json::textAt(summary, "currency");

    auto *metrics = new QWidget(tab.widget);
    auto *metricRow = new FlowLayout(metrics, 16);
    // Each pair is a shown title and its key in the summary. The title is also used to look up the
    // note and to pick the icon, so rewording one here affects both.
    const std::pair<const char *, const char *> figures[] = {
        {"Sales today", "sales_today"}, {"Gross profit today", "gross_profit_today"}, {"Stock at buying cost", "stock_value"}};
    for (const auto &[title, key] : figures) {
        const QString name = QString::fromLatin1(title);
        // "Stock at buying cost" gets the box icon; the two figures for today get the bar chart.
        auto *metric = new FinanceMetric(name, liquor_view::metricValue(summary, key), liquor_view::metricNote(name),
                                         financeIconCodePoint(name == QLatin1String("Stock at buying cost") ? FinanceIcon::InventoryBox
                                                                                                            : FinanceIcon::BarChart),
                                         Accent, {}, metrics);
        metric->setFixedWidth(MetricWidth);
        metricRow->addWidget(metric);
    }
    tab.layout->addWidget(metrics);

    tab.layout->addWidget(new FinancePanelGrid(
        {new FinancePanel(QStringLiteral("Sales trend"), QStringLiteral("Last seven local business days · selected branch"),
                          new FinanceBarChart(liquor_view::listAt(summary, "daily_sales"), currency)),
         new FinancePanel(QStringLiteral("Recorded payment mix"),
                          QStringLiteral("Today · M-Pesa/card entries are not independent provider confirmation"),
                          new FinancePaymentMix(liquor_view::listAt(summary, "payments"), currency))},
        tab.widget));
    tab.layout->addWidget(new FinancePanel(QStringLiteral("Top products"),
                                           QStringLiteral("Last seven local business days · recorded sales value"), topProducts(),
                                           QString(), tab.widget));
    tab.layout->addWidget(plainLine(json::textAt(summary, "note"), tab.widget));
    tab.layout->addWidget(plainLine(QStringLiteral("Connected workflows — enable the relevant optional module first"), tab.widget));
    auto *links = new QWidget(tab.widget);
    auto *linkRow = new FlowLayout(links);
    // The links depend on the branch's policy. One key serves as both the button's text and the
    // page name handed to openPage.
    for (const QString &key : liquor_view::connectedPages(m_desk->policy())) {
        QPushButton *link = button(key, "outlined", links);
        connect(link, &QPushButton::clicked, this, [this, key] {
            if (m_context.openPage)
                m_context.openPage(key);
        });
        linkRow->addWidget(link);
    }
    tab.layout->addWidget(links);
    tab.layout->addWidget(plainLine(QStringLiteral("Deposits remain refundable liabilities, separate from drinks revenue. "
                                                   "Provider-confirmed M-Pesa and eTIMS are not enabled by this module."),
                                    tab.widget));
    return tab.widget;
}

// The widget returned has no parent in either case, so the caller has to hand it to something that
// takes it over, as overview() does with its panel.
QWidget *LiquorDeskPage::topProducts()
{
    const Json &summary = m_desk->summary();
    const Json &entries = liquor_view::listAt(summary, "top_products");
    if (entries.empty())
        return new FinanceEmpty(QStringLiteral("Products appear after sales are recorded."));
    auto *rows = new QWidget;
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    for (const Json &entry : entries) {
        auto *row = new QWidget(rows);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        line->addWidget(new CatalogueThumbnail(m_desk->pictureRecord(entry), PictureSize, row));
        auto *name = plainLine(json::textAt(entry, "name"), row);
        // The stretch of 1 gives the name all spare width, which pushes the total to the right
        // edge and lines the totals up across rows.
        line->addWidget(name, 1);
        auto *total = plainLine(liquor_view::topProductTotal(summary, entry), row);
        total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(total);
        column->addWidget(row);
    }
    return rows;
}

QWidget *LiquorDeskPage::drinks()
{
    TabColumn tab(this);
    QPushButton *configure = tab.addButton(QStringLiteral("Configure drink / size"));
    // Set once, when the tab is built. A change in loading shows because the next redraw makes the
    // tab and this button again.
    configure->setEnabled(!m_desk->loading());
    connect(configure, &QPushButton::clicked, this, [this] { m_desk->action(QStringLiteral("item")); });
    for (const Json &drink : liquor_view::rows(m_desk->drinks()))
        tab.addCard(json::textAt(drink, "name"), liquor_view::drinkLine(drink));
    return tab.widget;
}

QWidget *LiquorDeskPage::packs()
{
    TabColumn tab(this);
    // Each pair is a button's text and the action it starts: "Receive supplier packs" runs the
    // desk's "receive" action.
    for (const auto &[text, kind] : {std::pair{"Add pack barcode", "pack"}, std::pair{"Receive supplier packs", "receive"}}) {
        QPushButton *pressed = tab.addButton(QString::fromLatin1(text));
        pressed->setEnabled(!m_desk->loading());
        const QString action = QString::fromLatin1(kind);
        connect(pressed, &QPushButton::clicked, this, [this, action] { m_desk->action(action); });
    }
    for (const Json &pack : liquor_view::rows(m_desk->packs()))
        tab.addCard(json::textAt(pack, "name"), liquor_view::packLine(pack));
    return tab.widget;
}

QWidget *LiquorDeskPage::losses()
{
    TabColumn tab(this);
    QPushButton *record = tab.addButton(QStringLiteral("Record breakage / loss"));
    record->setEnabled(!m_desk->loading());
    connect(record, &QPushButton::clicked, this, [this] { m_desk->action(QStringLiteral("loss")); });
    // Drinks and packs are lists of their own in the desk, but losses are read from the summary.
    for (const Json &loss : liquor_view::listAt(m_desk->summary(), "losses"))
        tab.addCard(json::textAt(loss, "name"), liquor_view::lossLine(loss));
    return tab.widget;
}

// A read-only tab: it lists the suggestions and offers no action, so TabColumn never creates a
// button row for it.
QWidget *LiquorDeskPage::reorder()
{
    TabColumn tab(this);
    tab.layout->addWidget(plainLine(
        QStringLiteral("Review suggestions before ordering. Days left excludes unobserved sales from disconnected tills."), tab.widget));
    for (const Json &entry : liquor_view::listAt(m_desk->summary(), "stock"))
        tab.addCard(json::textAt(entry, "name"), liquor_view::reorderLine(entry));
    return tab.widget;
}

QWidget *LiquorDeskPage::shiftControl()
{
    TabColumn tab(this);
    const Json &summary = m_desk->summary();
    // Added before the first addButton(), which places this line above the button row.
    tab.layout->addWidget(plainLine(liquor_view::mpesaLine(summary), tab.widget));
    QPushButton *shifts = tab.addButton(QStringLiteral("Open / close shifts and count cash"), "outlined");
    // Stays enabled during a load, unlike the buttons that start a desk action, because it merely
    // opens another page.
    connect(shifts, &QPushButton::clicked, this, [this] {
        if (m_context.openPage)
            m_context.openPage(QStringLiteral("shifts"));
    });
    for (const Json &shift : liquor_view::listAt(summary, "shifts"))
        tab.addCard(json::textAt(shift, "name") + QStringLiteral(" · ") + json::textAt(shift, "branch"), liquor_view::shiftLine(shift));
    tab.layout->addWidget(plainLine(QStringLiteral("Recorded cash movements include payouts and deposits. Record physical till "
                                                   "movements explicitly; an expense entry alone does not identify the till it "
                                                   "was paid from."),
                                    tab.widget));
    // Exceptions follow the shifts as cards of the same form, with the action as the title and its
    // time below.
    for (const Json &exception : liquor_view::listAt(summary, "exceptions"))
        tab.addCard(json::textAt(exception, "action"), json::textAt(exception, "created_at"));
    return tab.widget;
}

QWidget *LiquorDeskPage::branchPolicy()
{
    TabColumn tab(this);
    QPushButton *configure = tab.addButton(QStringLiteral("Configure branch rules"));
    configure->setEnabled(!m_desk->loading());
    connect(configure, &QPushButton::clicked, this, [this] { m_desk->action(QStringLiteral("policy")); });
    // The rules are joined with line breaks into a single label, so one mouse selection can span
    // all of them.
    tab.layout->addWidget(plainLine(liquor_view::policyLines(m_desk->policy()).join(QLatin1Char('\n')), tab.widget));
    tab.layout->addWidget(plainLine(QStringLiteral("KRA Soma Label checks and supplier invoices support authenticity review. "
                                                   "Ordinary barcodes do not verify excise stamps. Configure each alcoholic "
                                                   "product and each branch; unmarked products are not subject to these rules."),
                                    tab.widget));
    return tab.widget;
}

QWidget *LiquorDeskPage::counts()
{
    TabColumn tab(this);
    // Users who are not administrators still see the list of counts, but without the button to
    // start one.
    if (m_desk->administrator()) {
        QPushButton *start = tab.addButton(QStringLiteral("Start blind count"));
        start->setEnabled(!m_desk->loading());
        connect(start, &QPushButton::clicked, this, [this] { m_desk->action(QStringLiteral("start")); });
    }
    for (const Json &count : liquor_view::rows(m_desk->counts()))
        tab.layout->addWidget(countCard(count));
    return tab.widget;
}

QWidget *LiquorDeskPage::countCard(const Json &count)
{
    // Made without a parent; counts() adds it to the tab's layout, which takes it over.
    auto *card = new DeskCard(liquor_view::countTitle(count));
    card->addLine(json::textAt(count, "created_at"), DeskCard::Tone::Muted);
    const QString id = json::textAt(count, "id");
    // The open state is kept by the count's id in the page, because the card itself is thrown away
    // at each redraw.
    const bool expanded = m_expanded.contains(id);
    QPushButton *toggle = card->addAction(expanded ? QStringLiteral("Hide details") : QStringLiteral("Show details"), "text");
    connect(toggle, &QPushButton::clicked, this, [this, id] {
        // remove() returns true if the id was in the set. A click on an open card therefore closes
        // it, and a click on a closed one finds nothing to remove and inserts the id.
        if (!m_expanded.remove(id))
            m_expanded.insert(id);
        m_redraw.request();
    });
    // A closed card ends here with its title, time and toggle; the actions and counted lines below
    // are added for open cards alone.
    if (!expanded)
        return card;
    const QString status = json::textAt(count, "status");
    const bool administrator = m_desk->administrator();
    // Captures by reference, which holds because it is called only while this method runs. The
    // handlers passed to it outlive the call, so they copy the count and do not refer to the
    // desk's list.
    const auto addAction = [&](const QString &text, std::function<void()> run) {
        QPushButton *pressed = card->addAction(text);
        pressed->setEnabled(!m_desk->loading());
        connect(pressed, &QPushButton::clicked, this, std::move(run));
    };
    // While "counting", everyone may enter quantities and administrators may also cancel. Once
    // "submitted", administrators may approve or cancel and others get no action. With another
    // status the card shows its lines alone.
    if (status == QLatin1String("counting"))
        addAction(QStringLiteral("Enter physical quantities"), [this, count] { m_desk->enterCount(count); });
    if (administrator && status == QLatin1String("submitted"))
        addAction(QStringLiteral("Approve variances"), [this, count] { m_desk->action(QStringLiteral("approve"), count); });
    if (administrator && (status == QLatin1String("counting") || status == QLatin1String("submitted")))
        addAction(QStringLiteral("Cancel and recount"), [this, count] { m_desk->action(QStringLiteral("cancel"), count); });
    // Each counted product takes two lines in the card, its title and then the detail in small
    // type.
    for (const Json &line : liquor_view::listAt(count, "lines")) {
        card->addLine(liquor_view::countLineTitle(line));
        card->addLine(liquor_view::countLineDetail(line), DeskCard::Tone::Small);
    }
    return card;
}
