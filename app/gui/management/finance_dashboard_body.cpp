/*
 * Builds the whole widget tree for one reply in the constructor, top to bottom in a single column.
 * DashboardFigures decides which sections show and supplies their texts; this code only arranges
 * them, through metric() for cards and recentSales() and topProducts() for panel contents. Nothing
 * is updated later, so a new reply needs a new body. Cards and panel buttons all lead to the one
 * openPage callback.
 */
#include "gui/management/finance_dashboard_body.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/kit/apply_theme.h"
#include "gui/kit/flow_layout.h"
#include "gui/management/finance_bar_chart.h"
#include "gui/management/finance_empty.h"
#include "gui/management/finance_metric.h"
#include "gui/management/finance_metric_grid.h"
#include "gui/management/finance_panel.h"
#include "gui/management/finance_panel_grid.h"
#include "gui/management/finance_payment_mix.h"
#include "gui/management/finance_stock_alerts.h"
#include "gui/management/finance_table.h"
#include "gui/management/finance_width_switch.h"

namespace {

// Plain text format matters because receipts, branches and product names come from the reply: Qt's
// automatic detection could otherwise render a name containing tags as rich text.
QLabel *plain(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(text);
    return label;
}

// Changes a copy of the label's font and sets it back, since QLabel hands its font out by const
// reference.
QLabel *bold(const QString &text, QWidget *parent, QFont::Weight weight = QFont::Bold)
{
    QLabel *label = plain(text, parent);
    QFont font = label->font();
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

// Resolves the theme colour to a fixed string, so a label styled with it keeps that colour until a
// new style sheet is set.
QString mutedStyle(const QWidget *widget)
{
    const AppTheme theme = themeOf(widget);
    return QStringLiteral("color: %1;").arg(
        (theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant : theme.text).name());
}

}  // namespace

// m_figures and m_openPage are initialised before the body runs, which metric() and the panel
// builders rely on. openPage must hold a callable, as the link handlers call it without testing
// it.
FinanceDashboardBody::FinanceDashboardBody(const Json &reply, std::function<void(const QString &)> openPage,
                                           QWidget *parent)
    : QWidget(parent), m_figures(reply), m_openPage(std::move(openPage))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QList<QWidget *> headline;
    for (const DashboardFigures::Metric &card : m_figures.headlineCards())
        headline.append(metric(card));
    // With no cards the grid is not created and headline() stays null; charts(), lists() and
    // bestSellers() follow the same rule when their sections are absent.
    if (!headline.isEmpty()) {
        m_headline = new FinanceMetricGrid(headline, 5, this);
        column->addWidget(m_headline);
    }

    QList<QWidget *> charts;
    if (m_figures.showsTrend())
        charts.append(new FinancePanel(QStringLiteral("Sales trend"),
                                       QStringLiteral("After refunds · daily totals in the business timezone"),
                                       new FinanceBarChart(m_figures.rows(QStringLiteral("sales_trend")), m_figures.currency()),
                                       QString(), this));
    if (m_figures.showsPayments())
        charts.append(new FinancePanel(QStringLiteral("Recorded payment mix"),
                                       QStringLiteral("Original payments before refunds; not bank reconciliation."),
                                       new FinancePaymentMix(m_figures.rows(QStringLiteral("payment_mix")), m_figures.currency()),
                                       QString(), this));
    if (!charts.isEmpty()) {
        // The gap belongs to the section below it and is added only with it, so a skipped section
        // leaves no double space.
        column->addSpacing(18);
        m_charts = new FinancePanelGrid(charts, this);
        column->addWidget(m_charts);
    }

    QList<QWidget *> lists;
    // Either list can be absent by itself; the grid then receives a single panel.
    if (m_figures.showsRecent()) {
        auto *panel = new FinancePanel(QStringLiteral("Recent sales"),
                                       QStringLiteral("Latest synchronised receipts in the selected branches and dates."),
                                       recentSales(), QStringLiteral("View all sales"), this);
        // Passing this as the context object ends the connection with the body, so the captured
        // pointer cannot be used after its destruction.
        connect(panel->actionButton(), &QPushButton::clicked, this, [this] { m_openPage(QStringLiteral("sales")); });
        lists.append(panel);
    }
    if (m_figures.showsStockAlerts()) {
        auto *panel = new FinancePanel(m_figures.lowStockTitle(), m_figures.lowStockSubtitle(),
                                       new FinanceStockAlerts(m_figures.rows(QStringLiteral("low_stock")), m_figures.photos(),
                                                              m_openPage),
                                       QStringLiteral("View all stock"), this);
        connect(panel->actionButton(), &QPushButton::clicked, this, [this] { m_openPage(QStringLiteral("stock")); });
        lists.append(panel);
    }
    if (!lists.isEmpty()) {
        column->addSpacing(18);
        m_lists = new FinancePanelGrid(lists, this);
        column->addWidget(m_lists);
    }

    // Kept in a local because the list is tested and then walked. These cards sit in a flow rather
    // than a metric grid.
    const QList<DashboardFigures::Metric> secondary = m_figures.secondaryCards();
    if (!secondary.isEmpty()) {
        column->addSpacing(18);
        auto *row = new QWidget(this);
        auto *flow = new FlowLayout(row, 20);
        flow->setLineSpacing(12);
        for (const DashboardFigures::Metric &card : secondary) {
            QWidget *widget = metric(card);
            // The flow does not divide its width into columns as the metric grid does, so the
            // card's width is set here; its height still comes from the card's own size hint.
            widget->setFixedWidth(260);
            flow->addWidget(widget);
            m_secondary.append(widget);
        }
        column->addWidget(row);
    }

    // showsActivity() alone decides on this section, so activity() is non-null exactly when the
    // heading is shown.
    if (m_figures.showsActivity()) {
        column->addSpacing(22);
        QLabel *heading = bold(QStringLiteral("Business activity"), this);
        // Starts from the heading's current font to keep the bold weight that bold() gave it and
        // change only the size.
        QFont large = heading->font();
        large.setPixelSize(22);
        heading->setFont(large);
        column->addWidget(heading);
        column->addSpacing(5);
        QLabel *scope = plain(QStringLiteral("Only enabled operations in your accessible branches."), this);
        scope->setStyleSheet(mutedStyle(this));
        column->addWidget(scope);
        column->addSpacing(12);
        QList<QWidget *> cards;
        for (const DashboardFigures::Metric &card : m_figures.activityCards())
            cards.append(metric(card));
        m_activity = new FinanceMetricGrid(cards, 4, this);
        column->addWidget(m_activity);
    }

    if (m_figures.showsTopProducts()) {
        column->addSpacing(18);
        m_bestSellers = new FinancePanel(QStringLiteral("Best sellers"),
                                         QStringLiteral("Sales before tax, after returns in the selected period."),
                                         topProducts(), QString(), this);
        column->addWidget(m_bestSellers);
    }

    column->addSpacing(20);
    // Added without a condition, so even a reply that fills no section yields a body with this
    // note.
    QLabel *note = plain(m_figures.closingNote(), this);
    note->setWordWrap(true);
    QFont small = note->font();
    small.setPixelSize(12);
    note->setFont(small);
    note->setStyleSheet(mutedStyle(this));
    column->addWidget(note);
}

// Turns one card description into a widget owned by the body. The accent is resolved here once:
// error cards take the theme's error colour, the others the fixed ARGB value they carry. A card
// without a route gets an empty tap function, which FinanceMetric treats as a card that cannot be
// clicked.
QWidget *FinanceDashboardBody::metric(const DashboardFigures::Metric &card)
{
    const QColor accent = card.errorAccent ? themeOf(this).scheme.error : QColor::fromRgba(card.accent);
    std::function<void()> tap;
    if (card.route) {
        // Copied out because the lambda runs long after the card, an element of a list local to
        // the constructor, is gone.
        const QString route = *card.route;
        tap = [this, route] { m_openPage(route); };
    }
    return new FinanceMetric(card.title, card.value, card.caption, financeIconCodePoint(card.icon), accent, tap, this);
}

// Prepares two renderings of the same sales, a table and a stack of entries, and hands both
// builders to a width switch together with the TableFrom threshold. An empty list returns early
// with a plain notice, so neither builder has to deal with zero rows.
QWidget *FinanceDashboardBody::recentSales()
{
    const QList<DashboardFigures::RecentSale> sales = m_figures.recentSales();
    if (sales.isEmpty())
        return new FinanceEmpty(QStringLiteral("No sales recorded in this period."));
    // Captures the list by value, as makeEntries does, so the builder holds its own copy and can
    // run after this method has returned.
    const auto makeTable = [sales] {
        auto *table = new FinanceTable({QStringLiteral("Receipt"), QStringLiteral("Date & time"), QStringLiteral("Branch"),
                                        QStringLiteral("Cashier"), QStringLiteral("Total")},
                                       int(sales.size()), 40);
        for (int i = 0; i < sales.size(); ++i) {
            const DashboardFigures::RecentSale &sale = sales.at(i);
            table->setText(i, 0, sale.receipt);
            table->setText(i, 1, sale.when);
            table->setText(i, 2, sale.branch);
            table->setText(i, 3, sale.cashier);
            table->setText(i, 4, sale.total);
            table->setRowHeight(i, 40);
        }
        table->setNumeric(4);
        // Comes last, once each row has its text and its height of 40.
        table->fitHeight();
        // The cast gives both builders the same return type, QWidget pointer, instead of the
        // concrete table type.
        return static_cast<QWidget *>(table);
    };
    // Stacks each sale vertically, so a narrow page needs no columns: receipt, details and total
    // one below the other.
    const auto makeEntries = [sales] {
        auto *entries = new QWidget;
        auto *column = new QVBoxLayout(entries);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (const DashboardFigures::RecentSale &sale : sales) {
            auto *entry = new QWidget(entries);
            auto *lines = new QVBoxLayout(entry);
            lines->setContentsMargins(0, 10, 0, 10);
            lines->setSpacing(2);
            lines->addWidget(bold(sale.receipt, entry));
            // The line break puts the time on its own line, with branch and cashier sharing the
            // next, for example "Main · Ann". Plain text format shows the break as it is, and
            // wrapping may add more lines.
            QLabel *details = plain(sale.when + u'\n' + sale.branch + QStringLiteral(" · ") + sale.cashier, entry);
            details->setWordWrap(true);
            lines->addWidget(details);
            lines->addWidget(bold(sale.total, entry));
            column->addWidget(entry);
        }
        return entries;
    };
    return new FinanceWidthSwitch(makeTable, makeEntries, finance_geometry::TableFrom);
}

// Uses one arrangement for all widths: a heading with its three figures in a flow below it, so no
// width switch is needed. The returned list has no parent yet and is handed to the best sellers
// panel.
QWidget *FinanceDashboardBody::topProducts()
{
    const QList<DashboardFigures::TopProduct> products = m_figures.topProducts();
    if (products.isEmpty())
        return new FinanceEmpty(QStringLiteral("No positive item sales in this period."));
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const DashboardFigures::TopProduct &product : products) {
        auto *entry = new QWidget(list);
        auto *lines = new QVBoxLayout(entry);
        lines->setContentsMargins(0, 12, 0, 12);
        lines->setSpacing(6);
        QLabel *heading = bold(product.heading, entry);
        // Lets a long product name grow downwards instead of forcing the whole column wider.
        heading->setWordWrap(true);
        lines->addWidget(heading);
        auto *figures = new QWidget(entry);
        auto *flow = new FlowLayout(figures, 24);
        flow->setLineSpacing(6);
        for (const QString &text : {product.units, product.sales, product.profit})
            flow->addWidget(plain(text, figures));
        lines->addWidget(figures);
        column->addWidget(entry);
    }
    return list;
}
