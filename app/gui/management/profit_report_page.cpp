/*
 * Shows a profit report for a period and branch and lets the user change both, reload, copy or
 * download it. The constructor builds the widgets once and leaves the changing texts empty;
 * redraw() then fills them from the ProfitReport model each time it signals a change. The buttons
 * only call the model, so a choice reaches the screen through that signal and not from the click
 * handler. The value labels are kept in two hashes by figure key, which ties the cards and rows to
 * the report's fields.
 */
#include "gui/management/profit_report_page.h"

#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/management/finance_icons.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/flow_layout.h"
#include "gui/kit/message_bar.h"
#include "gui/receipts/report_download_menu.h"
#include "gui/records/date_pickers.h"
#include "print/fonts/icon_font.h"

namespace {

// The three headline figures: key, icon.
const QList<std::pair<const char *, FinanceIcon>> Headlines = {
    {"total", FinanceIcon::PointOfSale},
    {"expenses", FinanceIcon::Payments},
    {"net_operating_profit", FinanceIcon::TrendingUp},
};

// These lines are only shown as text below the breakdown. The page computes none of the figures
// from them; redraw() reads each amount from the report, so a changed formula has to be reworded
// here by hand.
const QStringList Explanation = {
    QStringLiteral("Gross profit = sales excluding tax − buying cost of goods sold."),
    QStringLiteral("Net operating profit = gross profit − approved expenses − recorded inventory losses − accrued staff "
                   "commission − loyalty reward cost + production valuation rounding gain/loss."),
    QStringLiteral("Buying costs use the cost recorded when the sale was completed. Refunds use their recorded date."),
    QStringLiteral("Synchronised records only. Credit sales count towards profit; this report does not show cash collected. "
                   "Unrecorded expenses and missing buying costs can affect the result."),
};

// Finds the caption of a figure by comparing the key's characters, since two equal keys need not
// be the same pointer. A key that is not in the breakdown gives an empty string, which would leave
// a headline card without a caption.
QString labelOf(const char *key)
{
    for (const ProfitReport::Figure &figure : ProfitReport::breakdown()) {
        if (qstrcmp(figure.key, key) == 0)
            return QString::fromLatin1(figure.label);
    }
    return QString();
}

// Plain text keeps characters such as < in a name or an error from being read as markup. The
// accessible name is set from the first text only, so whoever changes the text later must set the
// name too, as redraw() does.
QLabel *wrapped(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAccessibleName(text);
    return label;
}

}  // namespace

ProfitReportPage::ProfitReportPage(const PageContext &context, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProfitReportPage"));
    setAccessibleName(QStringLiteral("Reports and downloads"));
    // The model and m_describe must be set before toolbar() is called below, because the download
    // menu is built from both.
    m_report = new ProfitReport({context.api, context.session, context.describe}, this);
    m_describe = context.describe;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Reports and downloads"), page);
    QFont large = title->font();
    large.setPixelSize(22);
    large.setWeight(QFont::Bold);
    title->setFont(large);
    title->setAccessibleName(title->text());
    column->addWidget(title);
    // toolbar() creates its line as a child of this widget; adding it to the column moves it under
    // the scrolled page.
    column->addWidget(toolbar());

    m_progress = new QProgressBar(page);
    // A range from 0 to 0 makes Qt show a moving busy bar without a percentage, as the length of a
    // load is not known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    m_progress->setAccessibleName(QStringLiteral("Loading the report"));
    column->addWidget(m_progress);
    m_error = wrapped(QString(), page);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(themeOf(this).scheme.error.name()));
    column->addWidget(m_error);

    m_content = new QWidget(page);
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(12);
    m_heading = wrapped(QString(), m_content);
    QFont bold = m_heading->font();
    bold.setWeight(QFont::Bold);
    m_heading->setFont(bold);
    content->addWidget(m_heading);
    m_counts = wrapped(QString(), m_content);
    content->addWidget(m_counts);
    m_draft = wrapped(QString(), m_content);
    const AppTheme theme = themeOf(this);
    m_draft->setStyleSheet(QStringLiteral("background-color: %1; color: %2; border-radius: 12px; padding: 12px;")
                               .arg(theme.scheme.tertiaryContainer.name(), theme.scheme.onTertiaryContainer.name()));
    content->addWidget(m_draft);
    content->addWidget(headlines());
    content->addWidget(breakdownSection());
    for (const QString &line : Explanation) {
        QLabel *label = wrapped(line, m_content);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
        content->addWidget(label);
    }
    column->addWidget(m_content);
    column->addStretch(1);
    scroll->setWidget(page);
    outer->addWidget(scroll);

    // The signal is connected before the load starts, so no change is missed. The redraw in
    // between puts the empty labels into a proper state first: without a report, the whole content
    // block is hidden.
    connect(m_report, &ProfitReport::changed, this, &ProfitReportPage::redraw);
    redraw();
    m_report->load();
}

// Builds the row of controls, which wraps on narrow widths. The period button gets no text here
// and the branch list no entries; redraw() supplies both, and it also disables the date, branch,
// refresh and copy controls during a load.
QWidget *ProfitReportPage::toolbar()
{
    const AppTheme theme = themeOf(this);
    auto *line = new QWidget(this);
    auto *flow = new FlowLayout(line, 8);
    flow->setLineSpacing(8);
    flow->setCentredVertically(true);
    m_download = new ReportDownloadMenu(m_report->api(), {}, m_describe, line);
    flow->addWidget(m_download);
    m_today = new QPushButton(QStringLiteral("Today"), line);
    m_today->setProperty(ThemeRole::ButtonVariant, "outlined");
    m_today->setAccessibleName(QStringLiteral("Today"));
    connect(m_today, &QPushButton::clicked, this, [this] { m_report->today(); });
    flow->addWidget(m_today);
    m_period = new QPushButton(IconFont::icon(financeIconCodePoint(FinanceIcon::DateRange), theme.scheme.primary),
                               QString(), line);
    m_period->setProperty(ThemeRole::ButtonVariant, "outlined");
    connect(m_period, &QPushButton::clicked, this, [this] { chooseDates(); });
    flow->addWidget(m_period);
    m_branch = new QComboBox(line);
    m_branch->setMinimumWidth(220);
    m_branch->setAccessibleName(QStringLiteral("Branch"));
    m_branch->setToolTip(QStringLiteral("Branch"));
    // The activated signal comes only from a choice by the user, not from setting the index in
    // code, so refilling the list does not start a load. The entry's data is the branch id, which
    // is what the model expects, not the name shown.
    connect(m_branch, &QComboBox::activated, this,
            [this](int index) { m_report->chooseBranch(m_branch->itemData(index).toString()); });
    flow->addWidget(m_branch);
    m_refresh = new QToolButton(line);
    m_refresh->setIcon(IconFont::icon(financeIconCodePoint(FinanceIcon::Refresh), theme.text));
    m_refresh->setToolTip(QStringLiteral("Refresh report"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh report"));
    m_refresh->setAutoRaise(true);
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_report->load(); });
    flow->addWidget(m_refresh);
    m_copy = new QPushButton(IconFont::icon(financeIconCodePoint(FinanceIcon::Copy), theme.scheme.primary),
                             QStringLiteral("Copy report"), line);
    m_copy->setProperty(ThemeRole::ButtonVariant, "outlined");
    m_copy->setAccessibleName(QStringLiteral("Copy report"));
    connect(m_copy, &QPushButton::clicked, this, &ProfitReportPage::copyReport);
    flow->addWidget(m_copy);
    return line;
}

// Builds one card for each entry of Headlines, with icon, caption and an empty value label. The
// caption comes from the breakdown's figures, so a card and a row with the same key share one
// wording.
QWidget *ProfitReportPage::headlines()
{
    const AppTheme theme = themeOf(this);
    auto *row = new QWidget(m_content);
    auto *flow = new FlowLayout(row, 12);
    for (const auto &[key, icon] : Headlines) {
        auto *card = new QFrame(row);
        setThemeRole(card, ThemeRole::Card);
        card->setMinimumWidth(240);
        auto *lines = new QVBoxLayout(card);
        lines->setContentsMargins(16, 14, 16, 14);
        auto *glyph = new QLabel(card);
        glyph->setPixmap(IconFont::icon(financeIconCodePoint(icon), theme.scheme.primary).pixmap(26, 26));
        lines->addWidget(glyph);
        lines->addWidget(wrapped(labelOf(key), card));
        auto *value = new QLabel(card);
        value->setTextFormat(Qt::PlainText);
        QFont big = value->font();
        big.setPixelSize(24);
        big.setWeight(QFont::ExtraBold);
        value->setFont(big);
        lines->addWidget(value);
        // The key stored here is also the field name redraw() reads from the report, so it must
        // match the report's spelling exactly.
        m_headlineValues.insert(QString::fromLatin1(key), value);
        flow->addWidget(card);
    }
    return row;
}

// Builds the foldable table with a row for each breakdown figure, in the order the model lists
// them. The rows exist from the start and are filled by redraw() even while folded, so opening the
// section needs no load.
QWidget *ProfitReportPage::breakdownSection()
{
    auto *section = new QFrame(m_content);
    setThemeRole(section, ThemeRole::Card);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(16, 12, 16, 12);
    m_toggle = new QToolButton(section);
    m_toggle->setText(QStringLiteral("View profit breakdown"));
    m_toggle->setAccessibleName(QStringLiteral("View profit breakdown"));
    m_toggle->setAccessibleDescription(QStringLiteral("Sales, refunds, buying costs and deductions"));
    m_toggle->setCheckable(true);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setArrowType(Qt::RightArrow);
    m_toggle->setAutoRaise(true);
    QFont bold = m_toggle->font();
    bold.setWeight(QFont::Bold);
    m_toggle->setFont(bold);
    column->addWidget(m_toggle);
    QLabel *subtitle = wrapped(QStringLiteral("Sales, refunds, buying costs and deductions"), section);
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(themeOf(this).scheme.onSurfaceVariant.name()));
    column->addWidget(subtitle);
    m_breakdown = new QWidget(section);
    auto *grid = new QGridLayout(m_breakdown);
    grid->setContentsMargins(0, 8, 0, 0);
    grid->setColumnStretch(0, 1);
    int row = 0;
    for (const ProfitReport::Figure &figure : ProfitReport::breakdown()) {
        // The two profit results are set in bold to stand out from the amounts that lead to them.
        const bool profit = qstrcmp(figure.key, "gross_profit") == 0 || qstrcmp(figure.key, "net_operating_profit") == 0;
        QLabel *label = wrapped(QString::fromLatin1(figure.label), m_breakdown);
        auto *value = new QLabel(m_breakdown);
        value->setTextFormat(Qt::PlainText);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (profit) {
            QFont strong = label->font();
            strong.setWeight(QFont::Bold);
            label->setFont(strong);
            // The larger size is set after the label has taken its copy of the font, so only the
            // amount grows to 18 pixels while the caption stays at its normal size.
            strong.setPixelSize(18);
            value->setFont(strong);
        }
        grid->addWidget(label, row, 0);
        grid->addWidget(value, row, 1);
        m_rowValues.insert(QString::fromLatin1(figure.key), value);
        ++row;
    }
    // Hidden to match the unchecked toggle and its right arrow. From here on the handler below
    // keeps the visibility and the arrow in step.
    m_breakdown->hide();
    column->addWidget(m_breakdown);
    connect(m_toggle, &QToolButton::toggled, this, [this](bool open) {
        m_breakdown->setVisible(open);
        m_toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    return section;
}

// Looks among the breakdown rows first and falls back to the headline cards, so a key found in
// both gives the row's label. An unknown key gives a null pointer, which the caller has to check.
QLabel *ProfitReportPage::figureValue(const QString &key) const
{
    return m_rowValues.value(key, m_headlineValues.value(key));
}

// Rebuilds the branch list from the model and selects the model's branch again, as clearing the
// list loses the selection.
void ProfitReportPage::fillBranches()
{
    // Clearing and filling a combo box changes its current index; the blocker keeps those signals
    // from any listener until the function returns.
    const QSignalBlocker blocker(m_branch);
    m_branch->clear();
    m_branch->addItem(QStringLiteral("All accessible branches"), QString());
    for (const Json &branch : m_report->branches())
        m_branch->addItem(json::textAt(branch, "name"), json::textAt(branch, "id"));
    // findData() gives -1 when no entry has the id, and the first entry is then selected. With two
    // branches the entries are 0 for all, then 1 and 2, so the second branch's id selects 2.
    const int index = m_branch->findData(m_report->branch());
    m_branch->setCurrentIndex(index < 0 ? 0 : index);
}

// Brings each changing widget in line with the model. It runs once from the constructor and then
// on every change, so it must cope with a model that is loading, has failed or has no report yet.
void ProfitReportPage::redraw()
{
    const bool busy = m_report->busy();
    m_today->setEnabled(!busy);
    m_period->setEnabled(!busy);
    m_branch->setEnabled(!busy);
    m_refresh->setEnabled(!busy);
    m_copy->setEnabled(m_report->report().has_value() && !busy);
    m_period->setText(m_report->periodLabel());
    m_period->setAccessibleName(m_report->periodLabel());
    fillBranches();
    // The menu gets the api, dates and branch anew on each redraw, so a download covers the same
    // scope as the model. A date that is not set is passed on as no value instead of an empty
    // text.
    m_download->setApi(m_report->api());
    m_download->setScope({m_report->start() ? std::optional<QString>(ProfitReport::iso(*m_report->start())) : std::nullopt,
                          m_report->end() ? std::optional<QString>(ProfitReport::iso(*m_report->end())) : std::nullopt,
                          m_report->branch()});
    m_progress->setVisible(busy);
    m_error->setText(m_report->error());
    m_error->setAccessibleName(m_report->error());
    m_error->setVisible(!m_report->error().isEmpty());

    const std::optional<Json> &report = m_report->report();
    // The test must come before the figures are read, since the lines below dereference the
    // report. The error label is handled separately above, so an error can be shown with or
    // without figures.
    m_content->setVisible(report.has_value());
    if (!report)
        return;
    m_heading->setText(m_report->headingLine());
    m_heading->setAccessibleName(m_heading->text());
    m_counts->setText(m_report->countsLine());
    m_counts->setAccessibleName(m_counts->text());
    const QString draft = m_report->draftExpensesLine();
    m_draft->setText(draft);
    m_draft->setAccessibleName(draft);
    m_draft->setVisible(!draft.isEmpty());
    for (auto it = m_headlineValues.begin(); it != m_headlineValues.end(); ++it) {
        // toStd() returns a temporary string; the pointer from c_str() stays valid until the end
        // of this statement, which is long enough for the lookup but must not be stored.
        it.value()->setText(ProfitReport::money(json::at(*report, json::toStd(it.key()).c_str())));
        // A screen reader may reach the amount without its caption, so the name joins both, as in
        // "caption: amount". It is built after the new text is set, because it reads that text
        // back.
        it.value()->setAccessibleName(labelOf(json::toStd(it.key()).c_str()) + QStringLiteral(": ") + it.value()->text());
    }
    for (auto it = m_rowValues.begin(); it != m_rowValues.end(); ++it) {
        it.value()->setText(ProfitReport::money(json::at(*report, json::toStd(it.key()).c_str())));
        it.value()->setAccessibleName(it.value()->text());
    }
}

// Lets the user pick a range and hands it to the model. The function is suspended while the picker
// is open, and the page may be deleted in that time, so a guarded pointer is taken before the
// wait.
QCoro::Task<> ProfitReportPage::chooseDates()
{
    const QPointer<ProfitReportPage> self(this);
    std::optional<DateRange> initial;
    // A start without an end is offered as a single day: a start of 5 March gives 5 March to 5
    // March. Without a start the picker gets no initial range.
    if (m_report->start())
        initial = DateRange{*m_report->start(), m_report->end().value_or(*m_report->start())};
    const QDate first(2000, 1, 1);
    const QDate last(2100, 1, 1);
    QCoro::Task<std::optional<DateRange>> picking = pickDateRange(this, first, last, initial);
    const std::optional<DateRange> range = co_await std::move(picking);
    // The page must be checked before any member is touched. No range means nothing was picked,
    // and the period stays as it was.
    if (!self || !range)
        co_return;
    // The model answers with a text only when it refuses the range, and that text is shown to the
    // user.
    if (const std::optional<QString> refusal = m_report->chooseRange(range->first, range->second))
        message(this, *refusal);
}

// Copies the model's text version of the report. An empty text leaves the clipboard untouched and
// shows no message, so earlier clipboard content is not lost.
void ProfitReportPage::copyReport()
{
    const QString text = m_report->copyText();
    if (text.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(text);
    message(this, QString::fromLatin1(ProfitReport::Copied));
}
