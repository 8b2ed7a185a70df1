/*
 * Shows the ERP workspace as either an activation card or a ledger with tabs, drawn from an
 * ErpWorkspace. Its changed signal calls redraw, which updates the fixed widgets in place and has
 * fillTab delete and rebuild the content of the current tab. Buttons in the tabs call action with
 * a kind and, for a row, its record; action prepares a form, opens it, waits until it closes and
 * reloads the workspace, which leads to the next redraw. Anything a tab widget holds by itself,
 * such as an unfolded journal, is therefore lost with each change.
 */
#include "gui/management/erp_desk.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/management/finance_icons.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/flow_layout.h"
#include "gui/kit/message_bar.h"
#include "gui/management/erp_action_form_dialog.h"
#include "print/fonts/icon_font.h"

namespace {

// Plain text keeps markup in server data from being interpreted. The accessible name is set once
// and does not follow setText, so code that changes the text later has to set both, as redraw
// does.
QLabel *wrapped(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAccessibleName(text);
    return label;
}

// The card is made without a parent; the layout it is added to takes it over, so every caller has
// to add it to one.
DeskCard *rowCard(const ErpWorkspace::Row &row)
{
    auto *card = new DeskCard(row.title);
    card->addLine(row.subtitle, DeskCard::Tone::Muted);
    return card;
}

// A figure tile: the label above the value as the server sent it.
QWidget *tile(const QString &label, const QString &value)
{
    auto *card = new QFrame;
    setThemeRole(card, ThemeRole::Card);
    card->setMinimumWidth(200);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->addWidget(wrapped(label, card));
    QLabel *figure = wrapped(value, card);
    QFont big = figure->font();
    big.setPixelSize(22);
    big.setWeight(QFont::ExtraBold);
    figure->setFont(big);
    column->addWidget(figure);
    // A screen reader gets label and value as one phrase, such as "Supplier balance: 120.00",
    // instead of two loose texts.
    card->setAccessibleName(label + QStringLiteral(": ") + value);
    return card;
}

}  // namespace

// Every widget that redraw touches has to exist before the first call at the end. That call comes
// before load(), so the page already shows the right one of the two parts while the first request
// runs.
ERPDesk::ERPDesk(const PageContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("ERPDesk"));
    setAccessibleName(QStringLiteral("ERP workspace"));
    m_workspace = new ErpWorkspace({context.api, context.session, context.describe}, this);
    const AppTheme theme = themeOf(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("ERP workspace"), page);
    QFont large = title->font();
    large.setPixelSize(22);
    large.setWeight(QFont::Bold);
    title->setFont(large);
    title->setAccessibleName(title->text());
    header->addWidget(title, 1);
    m_refresh = new QToolButton(page);
    m_refresh->setIcon(IconFont::icon(financeIconCodePoint(FinanceIcon::Refresh), theme.text));
    m_refresh->setToolTip(QStringLiteral("Refresh ERP"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh ERP"));
    m_refresh->setAutoRaise(true);
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_workspace->load(); });
    header->addWidget(m_refresh);
    column->addLayout(header);

    m_progress = new QProgressBar(page);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    m_progress->setAccessibleName(QStringLiteral("Loading the ledger"));
    column->addWidget(m_progress);
    m_error = wrapped(QString(), page);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.error.name()));
    column->addWidget(m_error);

    // The activation card and m_ledger sit one above the other in the column, but redraw shows
    // exactly one of them, depending on enabled().
    m_activation = new QFrame(page);
    setThemeRole(m_activation, ThemeRole::Card);
    auto *activation = new QVBoxLayout(m_activation);
    activation->setContentsMargins(18, 16, 18, 16);
    activation->addWidget(wrapped(QString::fromLatin1(ErpWorkspace::ActivationText), m_activation));
    m_activate = new QPushButton(QStringLiteral("Activate ERP accounts"), m_activation);
    m_activate->setAccessibleName(m_activate->text());
    connect(m_activate, &QPushButton::clicked, this, [this] { action(QStringLiteral("activate")); });
    activation->addWidget(m_activate, 0, Qt::AlignLeft);
    column->addWidget(m_activation);

    m_ledger = new QWidget(page);
    auto *ledger = new QVBoxLayout(m_ledger);
    ledger->setContentsMargins(0, 0, 0, 0);
    ledger->setSpacing(12);
    m_accounts = wrapped(QString(), m_ledger);
    ledger->addWidget(m_accounts);
    auto *chips = new QWidget(m_ledger);
    auto *flow = new FlowLayout(chips, 8);
    // These names double as keys: fillTab compares them with its own literals, and a tab it does
    // not know gets an empty content widget. The chips live beside the tab content and not in it,
    // so a click that rebuilds the content does not delete the chip that sent it.
    for (const QString &tab : ErpWorkspace::tabs()) {
        auto *chip = new QPushButton(tab, chips);
        chip->setCheckable(true);
        chip->setAccessibleName(tab);
        chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 6px 12px;"
                                           " background: transparent; color: %2; }"
                                           " QPushButton:checked { background-color: %3; color: %4; }")
                                .arg(theme.scheme.outline.name(), theme.text.name(), theme.scheme.secondaryContainer.name(),
                                     theme.scheme.onSecondaryContainer.name()));
        connect(chip, &QPushButton::clicked, this, [this, tab] { m_workspace->setTab(tab); });
        m_chips.insert(tab, chip);
        flow->addWidget(chip);
    }
    ledger->addWidget(chips);
    // fillTab appends its content to this layout, which puts it below the accounts line and the
    // chips.
    m_tabColumn = ledger;
    column->addWidget(m_ledger);
    column->addStretch(1);
    scroll->setWidget(page);
    outer->addWidget(scroll);

    connect(m_workspace, &ErpWorkspace::changed, this, &ERPDesk::redraw);
    redraw();
    m_workspace->load();
}

// The chips are not disabled while the workspace is busy, so the user can still switch tabs; only
// what would start another request is blocked.
void ERPDesk::redraw()
{
    const bool busy = m_workspace->busy();
    m_refresh->setEnabled(!busy);
    m_activate->setEnabled(!busy);
    m_progress->setVisible(busy);
    const QString error = m_workspace->error().value_or(QString());
    m_error->setText(error);
    m_error->setAccessibleName(error);
    m_error->setVisible(!error.isEmpty());
    const bool enabled = m_workspace->enabled();
    m_activation->setVisible(!enabled);
    m_ledger->setVisible(enabled);
    // A workspace that is not enabled keeps its old tab content, which is hidden together with
    // m_ledger, and skips the rebuild.
    if (!enabled)
        return;
    m_accounts->setText(m_workspace->accountsLine());
    m_accounts->setAccessibleName(m_accounts->text());
    // Clicking a checkable chip flips it by itself, even the current one; setting all of them from
    // the workspace's tab leaves no more than one lit.
    for (auto it = m_chips.begin(); it != m_chips.end(); ++it)
        it.value()->setChecked(it.key() == m_workspace->tab());
    fillTab();
}

// Parents the button on m_tabContent, so fillTab must have assigned the new content before it
// calls this. The enabled state is taken once; it stays right because a change of the workspace
// rebuilds the whole tab.
QPushButton *ERPDesk::addButton(QVBoxLayout *column, const QString &text, const QString &kind)
{
    auto *button = new QPushButton(text, m_tabContent);
    button->setAccessibleName(text);
    button->setEnabled(!m_workspace->busy());
    connect(button, &QPushButton::clicked, this, [this, kind] { action(kind); });
    column->addWidget(button, 0, Qt::AlignLeft);
    return button;
}

// Returns a widget without a parent, which fillTab puts into the tab column. It must not use
// addButton, because fillTab has already deleted the previous content and assigns the new one only
// after this returns.
QWidget *ERPDesk::overviewTab()
{
    const Json overview = m_workspace->overview().value_or(Json::object());
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *tiles = new QWidget(content);
    auto *flow = new FlowLayout(tiles, 12);
    flow->addWidget(tile(QStringLiteral("Ledger revenue"), ErpWorkspace::tileValue(overview, "revenue")));
    flow->addWidget(tile(QStringLiteral("Ledger operating profit"), ErpWorkspace::tileValue(overview, "operating_profit")));
    flow->addWidget(tile(QStringLiteral("Supplier balance"), ErpWorkspace::tileValue(overview, "supplier_due")));
    column->addWidget(tiles);
    if (!json::at(overview, "scope").is_null())
        column->addWidget(wrapped(json::textAt(overview, "scope"), content));
    auto *pages = new QWidget(content);
    auto *pageFlow = new FlowLayout(pages, 8);
    // Each string is both the caption and the page key given to openPage, so the mixed upper and
    // lower case matters: rewording a caption here would also change the page that is asked for.
    for (const char *key : {"suppliers", "purchases", "stock", "Reports"}) {
        const QString page = QString::fromLatin1(key);
        auto *button = new QPushButton(page, pages);
        button->setProperty(ThemeRole::ButtonVariant, "outlined");
        button->setAccessibleName(page);
        connect(button, &QPushButton::clicked, this, [this, page] {
            if (m_context.openPage)
                m_context.openPage(page);
        });
        pageFlow->addWidget(button);
    }
    column->addWidget(pages);
    column->addWidget(wrapped(QString::fromLatin1(ErpWorkspace::OverviewNote), content));
    return content;
}

// Deleting the old content also removes it from the layout and destroys its cards, buttons and
// their connections, so contents do not pile up below the chips. Nothing may read m_tabContent
// until one of the two branches has assigned it again.
void ERPDesk::fillTab()
{
    delete m_tabContent;
    const QString tab = m_workspace->tab();
    const bool busy = m_workspace->busy();
    if (tab == QLatin1String("Overview")) {
        m_tabContent = overviewTab();
        m_tabColumn->addWidget(m_tabContent);
        return;
    }
    m_tabContent = new QWidget(m_ledger);
    auto *column = new QVBoxLayout(m_tabContent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // rows and entries below may refer into this local copy, so it has to live until the end of
    // the function. Without an overview it is an empty object, and the tabs that read it simply
    // show no cards.
    const Json overview = m_workspace->overview().value_or(Json::object());
    if (tab == QLatin1String("Supplier bills")) {
        addButton(column, QStringLiteral("Add supplier invoice"), QStringLiteral("bill"));
        for (const Json &bill : m_workspace->list(QStringLiteral("bills"))) {
            DeskCard *card = rowCard(ErpWorkspace::billRow(bill));
            QPushButton *pay = card->addAction(QStringLiteral("Pay"));
            pay->setEnabled(!busy);
            // The record is captured by value: the loop variable is gone long before the click,
            // and the form then works on the same bill the card displays.
            connect(pay, &QPushButton::clicked, this, [this, bill] { action(QStringLiteral("billpay"), bill); });
            column->addWidget(card);
        }
    } else if (tab == QLatin1String("Staff")) {
        addButton(column, QStringLiteral("Add salary profile"), QStringLiteral("staff"));
        for (const Json &profile : m_workspace->list(QStringLiteral("staff"))) {
            DeskCard *card = rowCard(ErpWorkspace::staffRow(profile));
            QPushButton *edit = card->addAction(QStringLiteral("Edit"));
            edit->setEnabled(!busy);
            connect(edit, &QPushButton::clicked, this, [this, profile] { action(QStringLiteral("staffedit"), profile); });
            column->addWidget(card);
        }
    } else if (tab == QLatin1String("Attendance")) {
        addButton(column, QStringLiteral("Record attendance"), QStringLiteral("attendance"));
        for (const Json &record : m_workspace->list(QStringLiteral("attendance")))
            column->addWidget(rowCard(m_workspace->attendanceRow(record)));
    } else if (tab == QLatin1String("Payroll")) {
        column->addWidget(wrapped(QString::fromLatin1(ErpWorkspace::PayrollNote), m_tabContent));
        addButton(column, QStringLiteral("Post monthly payroll"), QStringLiteral("payroll"));
        for (const Json &record : m_workspace->list(QStringLiteral("payroll"))) {
            DeskCard *card = rowCard(ErpWorkspace::payrollRow(record));
            // Only an unpaid payroll record gets a "Pay" button; a paid one stays a plain card.
            if (!ErpWorkspace::payrollPaid(record)) {
                QPushButton *pay = card->addAction(QStringLiteral("Pay"));
                pay->setEnabled(!busy);
                connect(pay, &QPushButton::clicked, this, [this, record] { action(QStringLiteral("payrollpay"), record); });
            }
            column->addWidget(card);
        }
    } else if (tab == QLatin1String("Trial balance")) {
        const Json &rows = json::at(overview, "trial_balance");
        // Anything other than an array gives no cards, but the note below is still added, so the
        // tab is never quite blank.
        if (rows.is_array()) {
            for (const Json &row : rows) {
                DeskCard *card = rowCard(ErpWorkspace::trialBalanceRow(row));
                card->addLine(json::textAt(row, "balance"));
                column->addWidget(card);
            }
        }
        column->addWidget(wrapped(QString::fromLatin1(ErpWorkspace::TrialBalanceNote), m_tabContent));
    } else if (tab == QLatin1String("Journals")) {
        addButton(column, QStringLiteral("Post reviewed entry"), QStringLiteral("journal"));
        const Json &entries = json::at(overview, "journals");
        if (entries.is_array()) {
            for (const Json &entry : entries) {
                DeskCard *card = rowCard(ErpWorkspace::journalRow(entry));
                // The lines are created hidden and kept in a list, so that the button can switch
                // them together without asking the workspace again.
                QList<QLabel *> lines;
                for (const QString &line : ErpWorkspace::journalLines(entry)) {
                    QLabel *label = card->addLine(line);
                    label->hide();
                    lines.append(label);
                }
                QPushButton *toggle = card->addAction(QStringLiteral("Show lines"), "text");
                // The card is the context object and also holds the labels and the button, so the
                // connection ends with the pointers it captured when the tab is rebuilt.
                connect(toggle, &QPushButton::clicked, card, [toggle, lines] {
                    // All lines change together, so the first one speaks for the rest. On the
                    // first press it is hidden, open becomes true, the lines appear and the
                    // caption turns to "Hide lines"; the next press reverses this. The isEmpty
                    // test comes first because first() must not be called on an empty list.
                    const bool open = lines.isEmpty() || !lines.first()->isVisible();
                    for (QLabel *label : lines)
                        label->setVisible(open);
                    toggle->setText(open ? QStringLiteral("Hide lines") : QStringLiteral("Show lines"));
                    toggle->setAccessibleName(toggle->text());
                });
                column->addWidget(card);
            }
        }
    }
    m_tabColumn->addWidget(m_tabContent);
}

// Kind and record are taken by value because the coroutine outlives the click that started it;
// references would dangle after the first suspension. The desk itself may also be destroyed during
// either wait, so self is tested after each one before a member is used.
QCoro::Task<> ERPDesk::action(QString kind, Json record)
{
    const QPointer<ERPDesk> self(this);
    // Holding its own shared pointer keeps the Api alive across the waits and gives the form the
    // same one that prepared it, even if m_context changes in between.
    const std::shared_ptr<Api> api = m_context.api;
    // The form is declared outside the try block because it is opened after it; it is filled only
    // when prepare succeeds, and the catch branch returns, so dereferencing it below is valid.
    std::optional<ErpForm> form;
    try {
        const Json settings = m_workspace->settings().value_or(Json::object());
        const Json staff = m_workspace->list(QStringLiteral("staff"));
        QCoro::Task<ErpForm> preparing = erp_forms::prepare(api, kind, record, settings, staff);
        form = co_await std::move(preparing);
    } catch (...) {
        // A failed preparation opens no form and triggers no reload. The message needs the desk as
        // its parent, so it is left out if the desk is gone; the context's describe, when set,
        // takes precedence over the general one.
        if (self)
            message(this, m_context.describe ? m_context.describe(std::current_exception())
                                             : describe(std::current_exception()));
        co_return;
    }
    if (!self)
        co_return;
    QCoro::Task<> closing = ErpActionFormDialog::open(this, std::move(*form), api);
    co_await std::move(closing);
    // However the form closed, the page shows what the ledger holds now; a reload asked for
    // while one runs follows it.
    if (self)
        m_workspace->load();
}
