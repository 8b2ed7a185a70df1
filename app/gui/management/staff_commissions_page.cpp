/*
 * Lists commission totals, service rates and payouts as cards, and starts the dialogs and
 * downloads that belong to them. The StaffCommissions desk holds the data and signals each change;
 * redraw() then builds a fresh set of cards and passes it to the list view. Card buttons call
 * edit(), statement() or the desk with their own copy of the row or rule. The first two are
 * coroutines that wait for the user, so they check that the page still exists before they go on.
 */
#include "gui/management/staff_commissions_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/util/clock.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_icons.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/document_output.h"
#include "gui/management/commission_edit_dialog.h"
#include "gui/records/date_pickers.h"
#include "print/fonts/icon_font.h"

namespace {

// Returned without a parent, like the cards; redraw() puts it into the same list and hands all of
// them to the list view.
QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    label->setAccessibleName(text);
    QFont bold = label->font();
    bold.setWeight(QFont::Bold);
    bold.setPixelSize(16);
    label->setFont(bold);
    label->setContentsMargins(0, 10, 0, 0);
    return label;
}

// An icon button of a card, named by its tooltip.
QPushButton *iconAction(DeskCard *card, char32_t glyph, const QString &tooltip)
{
    QPushButton *button = card->addAction(tooltip, "text");
    button->setText(QString());
    button->setIcon(IconFont::icon(glyph, themeOf(card).scheme.primary));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    return button;
}

constexpr char32_t PdfGlyph = 0xe415;     // picture_as_pdf
constexpr char32_t EditGlyph = 0xe3c9;    // edit
constexpr char32_t StopGlyph = 0xe14b;    // block

}  // namespace

StaffCommissionsPage::StaffCommissionsPage(const PageContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("StaffCommissionsPage"));
    setAccessibleName(QStringLiteral("Staff commissions"));
    m_desk = new StaffCommissions({context.api, context.session, context.role, context.userId, context.describe}, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Staff commissions"), this);
    QFont large = title->font();
    large.setPixelSize(22);
    large.setWeight(QFont::Bold);
    title->setFont(large);
    title->setAccessibleName(title->text());
    header->addWidget(title, 1);
    m_setRate = new QPushButton(QStringLiteral("Set commission rate"), this);
    m_setRate->setAccessibleName(m_setRate->text());
    // With neither a rule nor a row, the dialog opens for a new rate. The returned task is dropped
    // here; a started QCoro task still runs to its end.
    connect(m_setRate, &QPushButton::clicked, this, [this] { edit(std::nullopt, std::nullopt); });
    header->addWidget(m_setRate);
    m_refresh = new QPushButton(this);
    m_refresh->setIcon(deskIcon(DeskIcon::Refresh, themeOf(this).text));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh"));
    m_refresh->setProperty(ThemeRole::ButtonVariant, "text");
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_desk->load(); });
    header->addWidget(m_refresh);
    column->addLayout(header);
    m_list = new DeskListView(this);
    column->addWidget(m_list, 1);

    // Connected before the load below, so its first change already redraws the page.
    connect(m_desk, &StaffCommissions::changed, this, &StaffCommissionsPage::redraw);
    redraw();
    m_desk->load();
}

// Builds the card of one summary row. The statement button is on every such card, the payout
// button only for administrators.
DeskCard *StaffCommissionsPage::summaryCard(const Json &row)
{
    const StaffCommissions::Card texts = StaffCommissions::summaryCard(row);
    auto *card = new DeskCard(texts.title);
    card->addLine(texts.subtitle, DeskCard::Tone::Muted);
    QPushButton *pdf = iconAction(card, PdfGlyph, QStringLiteral("Download commission statement"));
    pdf->setEnabled(!m_desk->busy());
    // The row is captured by value: the click comes long after this call, when a reload may have
    // replaced the desk's rows.
    connect(pdf, &QPushButton::clicked, this, [this, row] { statement(row); });
    if (m_desk->administrator()) {
        QPushButton *payout = card->addAction(QStringLiteral("Record payout"));
        // A payout needs an idle desk and an unpaid amount in the row. The state is set only once,
        // which is enough because each redraw makes new cards.
        payout->setEnabled(!m_desk->busy() && StaffCommissions::hasUnpaid(row));
        connect(payout, &QPushButton::clicked, this, [this, row] { edit(std::nullopt, row); });
    }
    return card;
}

DeskCard *StaffCommissionsPage::ruleCard(const Json &rule)
{
    const StaffCommissions::Card texts = StaffCommissions::ruleCard(rule);
    auto *card = new DeskCard(texts.title);
    card->addLine(texts.subtitle, DeskCard::Tone::Muted);
    QPushButton *change = iconAction(card, EditGlyph, QStringLiteral("Change future rate"));
    connect(change, &QPushButton::clicked, this, [this, rule] { edit(rule, std::nullopt); });
    // A rule that is not active can still be changed, but it has nothing to stop, so it gets no
    // stop button.
    if (json::at(rule, "active") == Json(true)) {
        QPushButton *stop = iconAction(card, StopGlyph, QStringLiteral("Stop future commission for this service"));
        connect(stop, &QPushButton::clicked, this, [this, rule] { m_desk->disableRule(rule); });
    }
    return card;
}

DeskCard *StaffCommissionsPage::payoutCard(const Json &payout)
{
    const StaffCommissions::Card texts = StaffCommissions::payoutCard(payout);
    auto *card = new DeskCard(texts.title);
    card->addLine(texts.subtitle, DeskCard::Tone::Muted);
    return card;
}

// Sets the header buttons and rebuilds all cards from the desk's present state. Nothing on a card
// is updated in place, so no pointer to a card or its buttons should be kept across a redraw.
void StaffCommissionsPage::redraw()
{
    const bool busy = m_desk->busy();
    m_setRate->setVisible(m_desk->administrator() && m_desk->enabled());
    m_setRate->setEnabled(!busy);
    m_refresh->setEnabled(!busy);
    m_list->setBusy(busy);
    m_list->setError(m_desk->error());
    QStringList notices;
    // While a load is running and the desk is not enabled, neither notice is shown, as the answer
    // may still change that. Once idle, exactly one of the two texts appears.
    if (!m_desk->enabled() && !busy)
        notices << QString::fromLatin1(StaffCommissions::NotEnabledText);
    if (m_desk->enabled())
        notices << QString::fromLatin1(StaffCommissions::EnabledText);
    m_list->setNotices(notices);
    QList<QWidget *> cards;
    for (const Json &row : m_desk->summary())
        cards.append(summaryCard(row));
    // A heading is added only when its section has entries. Two summary rows, one rule and no
    // payouts give four widgets: two cards, one heading and one card.
    if (!m_desk->rules().empty()) {
        cards.append(heading(QStringLiteral("Configured service rates")));
        for (const Json &rule : m_desk->rules())
            cards.append(ruleCard(rule));
    }
    if (!m_desk->payouts().empty()) {
        cards.append(heading(QStringLiteral("Recorded payouts")));
        for (const Json &payout : m_desk->payouts())
            cards.append(payoutCard(payout));
    }
    m_list->setCards(cards);
}

// The arguments are taken by value, so the coroutine owns them however long the dialog stays open.
// All inputs are gathered before the wait, while the page is sure to exist.
QCoro::Task<> StaffCommissionsPage::edit(std::optional<Json> rule, std::optional<Json> row)
{
    const QPointer<StaffCommissionsPage> self(this);
    CommissionEdit::Inputs inputs;
    inputs.api = m_context.api;
    inputs.session = m_context.session;
    inputs.userId = m_context.userId;
    // The staff to choose from are the rows of the loaded summary, so the dialog offers the same
    // people as the cards.
    inputs.staffChoices = m_desk->summary();
    inputs.row = std::move(row);
    inputs.rule = std::move(rule);
    inputs.describe = m_context.describe;
    QCoro::Task<CommissionEditDialog::Outcome> closing = CommissionEditDialog::open(this, std::move(inputs));
    const CommissionEditDialog::Outcome outcome = co_await std::move(closing);
    // A payout whose answer was lost may have been recorded: the desk shows what the platform holds
    // before anyone enters it again.
    if (self && outcome != CommissionEditDialog::Outcome::Untouched)
        m_desk->load();
}

// Asks for a period, fetches the statement as a PDF and shares it. Each of the waits can outlast
// the page, hence the repeated checks.
QCoro::Task<> StaffCommissionsPage::statement(Json row)
{
    const QPointer<StaffCommissionsPage> self(this);
    const QDate today = Clock::instance().now().toLocalTime().date();
    const QDate first(2020, 1, 1);
    // The picker allows days up to tomorrow and starts with the current month so far. On 14 May it
    // ends at 15 May and preselects 1 May to 14 May.
    const QDate last = today.addDays(1);
    const DateRange thisMonth{QDate(today.year(), today.month(), 1), today};
    QCoro::Task<std::optional<DateRange>> picking = pickDateRange(this, first, last, thisMonth);
    const std::optional<DateRange> range = co_await std::move(picking);
    if (!self || !range)
        co_return;
    // The row passed on is this coroutine's own copy, so it stays valid until the fetch is done.
    QCoro::Task<std::optional<QByteArray>> fetching = m_desk->statement(row, range->first, range->second);
    const std::optional<QByteArray> pdf = co_await std::move(fetching);
    // No bytes means there is nothing to share, and the function ends without a message of its
    // own.
    if (!self || !pdf)
        co_return;
    try {
        // The file name is made from the first day of the range alone.
        const QString name = StaffCommissions::statementName(range->first);
        QCoro::Task<bool> sharing = shareDocument(this, *pdf, name);
        co_await std::move(sharing);
    } catch (...) {
        // Sharing may fail after the page is gone, and then there is nowhere to show the error.
        // Otherwise the context's own wording is used when it is set, with the general describe()
        // as the fallback.
        if (self)
            m_desk->showError(m_context.describe ? m_context.describe(std::current_exception())
                                                 : describe(std::current_exception()));
    }
}
