/*
 * Lays out the product side of the till and turns what the cashier does there into signals. Typed
 * searches, submitted scans and chosen products go out; results come back in through showProducts
 * and setHint, since the view looks nothing up itself. The currency is only stored when set and
 * reaches the picker with the next showProducts, so it has to be set before the products are
 * drawn. In the compact layout the scan panel follows its toggle button; otherwise it stays open.
 */
#include "gui/checkout/till_catalogue_view.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/checkout/checkout_catalogue.h"
#include "gui/checkout/till_icons.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/field_icon.h"
#include "gui/kit/spoken_text.h"

namespace {

// The placeholder vanishes once something is typed, so the same text is also set as the accessible
// name, which stays.
QLineEdit *labelledField(const QString &text, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(text);
    field->setAccessibleName(text);
    field->setClearButtonEnabled(true);
    return field;
}

}  // namespace

TillCatalogueView::TillCatalogueView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("till-catalogue"));
    // Read once: the icons and style sheets set in this constructor keep these colours, while
    // setHint asks for the theme on each call.
    const AppTheme theme = themeOf(parent);
    setStyleSheet(QStringLiteral("QLineEdit { padding: 9px 12px; border-radius: 10px; }"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 12, 0);
    outer->setSpacing(8);

    m_billing = new QLabel(this);
    m_billing->setObjectName(QStringLiteral("billing-line"));
    m_billing->setWordWrap(true);
    m_billing->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 15px;"));
    m_billing->hide();
    outer->addWidget(m_billing);

    m_scanToggle = new QToolButton(this);
    m_scanToggle->setText(QStringLiteral("Barcode / camera scan"));
    m_scanToggle->setAccessibleName(m_scanToggle->text());
    m_scanToggle->setCheckable(true);
    m_scanToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_scanToggle->setIcon(tillIcon(TillIcon::Scan, theme.scheme.primary));
    m_scanToggle->setAutoRaise(true);
    m_scanToggle->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: 600; padding: 6px 4px; }")
                                    .arg(theme.scheme.primary.name()));
    // m_compact starts as false and setCompactHeader returns early when nothing changes, so the
    // constructor itself has to leave the wide state behind: toggle hidden, scan panel open.
    m_scanToggle->hide();
    outer->addWidget(m_scanToggle);

    m_scanPanel = new QWidget(this);
    auto *scanColumn = new QVBoxLayout(m_scanPanel);
    scanColumn->setContentsMargins(0, 0, 0, 0);
    scanColumn->setSpacing(4);
    auto *scanRow = new QHBoxLayout();
    m_scan = labelledField(QStringLiteral("Scan barcode or enter product code"), m_scanPanel);
    m_scan->setObjectName(QStringLiteral("scan-field"));
    m_scan->setClearButtonEnabled(false);
    // Product codes must arrive as typed; an on-screen keyboard could otherwise capitalise the
    // first letter or replace the code with a guessed word.
    m_scan->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    scanRow->addWidget(m_scan, 1);
    m_scanAdd = new QToolButton(m_scanPanel);
    m_scanAdd->setIcon(tillIcon(TillIcon::AddToCart, theme.scheme.primary));
    m_scanAdd->setIconSize(QSize(24, 24));
    m_scanAdd->setToolTip(QStringLiteral("Add scanned product"));
    m_scanAdd->setAccessibleName(m_scanAdd->toolTip());
    m_scanAdd->setAutoRaise(true);
    scanRow->addWidget(m_scanAdd);
    scanColumn->addLayout(scanRow);
    m_hint = new QLabel(m_scanPanel);
    m_hint->setObjectName(QStringLiteral("scan-hint"));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    scanColumn->addWidget(m_hint);
    outer->addWidget(m_scanPanel);
    // Has to come after m_hint is created, as setHint writes to the label at once.
    setHint(QString::fromLatin1(kScanHint), false);

    m_search = labelledField(QStringLiteral("Search product, size, colour, code or barcode"), this);
    m_search->setObjectName(QStringLiteral("search-field"));
    addFieldIcon(m_search)->setPixmap(
        tillIcon(TillIcon::Search, theme.scheme.onSurfaceVariant).pixmap(FieldIconSize, FieldIconSize));
    // The field's own clear button is an action of the field: its text is the button's name.
    if (auto *clear = m_search->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction")))
        clear->setText(QStringLiteral("Clear search"));
    // The filter sees a key before the field does, which lets eventFilter turn Down into a move to
    // the picker.
    m_search->installEventFilter(this);
    outer->addWidget(m_search);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("search-summary"));
    m_summary->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme.scheme.onSurfaceVariant.name()));
    outer->addWidget(m_summary);

    m_picker = new CheckoutCatalogue(this);
    // The stretch of 1 gives the picker the spare height.
    outer->addWidget(m_picker, 1);
    connect(m_picker, &CheckoutCatalogue::productChosen, this, &TillCatalogueView::productChosen);
    // A QLineEdit selects its text when focus arrives by Backtab, so typing right after coming
    // back replaces the old search instead of adding to it.
    connect(m_picker, &CheckoutCatalogue::leaveRequested, this,
            [this] { m_search->setFocus(Qt::BacktabFocusReason); });

    connect(m_scanToggle, &QToolButton::toggled, m_scanPanel, &QWidget::setVisible);
    // A new search shows its results from the first one; a refresh of the same search keeps the
    // reader's place.
    connect(m_search, &QLineEdit::textChanged, m_picker, &CheckoutCatalogue::showNextFromTop);
    // Connected after the picker's slot because slots run in the order of connection: a listener
    // that calls showProducts straight from searchChanged finds the picker already told to start
    // from the top.
    connect(m_search, &QLineEdit::textChanged, this, &TillCatalogueView::searchChanged);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { Q_EMIT searchSubmitted(m_search->text()); });
    // Enter and the add button send the same signal with the text untrimmed. The field is not
    // cleared here; that is left to whoever handles the scan.
    connect(m_scan, &QLineEdit::returnPressed, this, [this] { Q_EMIT scanSubmitted(m_scan->text()); });
    connect(m_scanAdd, &QToolButton::clicked, this, [this] { Q_EMIT scanSubmitted(m_scan->text()); });
}

QString TillCatalogueView::hintText() const
{
    return m_hint->text();
}

// No value hides the line. An empty string is still a value and would show a blank line.
void TillCatalogueView::setBillingLine(const std::optional<QString> &text)
{
    m_billing->setText(text.value_or(QString()));
    m_billing->setVisible(text.has_value());
}

void TillCatalogueView::setHint(const QString &text, bool isError)
{
    m_hintIsError = isError;
    const AppTheme theme = themeOf(this);
    showSpokenText(m_hint, text);
    // setStyleSheet replaces the whole sheet, so the font size has to be repeated with each
    // colour.
    m_hint->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;")
                              .arg(isError ? theme.scheme.error.name() : QStringLiteral("#5B7083")));
}

// The search field stays enabled, so products can still be looked up while the till is locked.
void TillCatalogueView::setLocked(bool locked)
{
    m_scan->setEnabled(!locked);
    m_scanAdd->setEnabled(!locked);
    m_picker->setLocked(locked);
}

void TillCatalogueView::setCurrency(const QString &currency)
{
    m_currency = currency.isEmpty() ? QStringLiteral("KES") : currency;
}

void TillCatalogueView::setCompactHeader(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    m_scanToggle->setVisible(compact);
    // The toggle keeps its checked state in the wide layout. Opened while narrow, the panel stays
    // open through wide and back to narrow; left unchecked, it shows when wide and folds again
    // when narrow.
    m_scanPanel->setVisible(!compact || m_scanToggle->isChecked());
}

void TillCatalogueView::showProducts(const CompactList &products, const std::vector<qsizetype> &matches,
                                     const QHash<QString, QString> &stock, bool indexing)
{
    m_picker->setProducts(products, matches, m_currency, stock);
    // Trimmed so that a search of spaces alone counts as no search: with no matches it reads as an
    // empty catalogue, not as a failed search for blanks.
    const QString text = m_search->text().trimmed();
    if (indexing)
        m_summary->setText(QStringLiteral("Preparing the product search…"));
    else if (matches.empty())
        m_summary->setText(text.isEmpty() ? QStringLiteral("No products in the catalogue yet.")
                                          : QStringLiteral("No product matches \u201c%1\u201d.").arg(text));
    else
        m_summary->setText(matches.size() == 1 ? QStringLiteral("1 product")
                                               : QStringLiteral("%1 products").arg(matches.size()));
}

QStringList TillCatalogueView::shownNames() const
{
    return m_picker->shownNames();
}

bool TillCatalogueView::eventFilter(QObject *watched, QEvent *event)
{
    // Down leaves the search for its first result.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Some platforms mark arrow keys as keypad keys, so that modifier is let through.
        // Shift+Down, or Down with no products shown, stays with the field.
        if (!(key->modifiers() & ~Qt::KeypadModifier) && key->key() == Qt::Key_Down && !m_picker->shown().empty()) {
            m_picker->focusItem(0);
            // Swallows the key, so the field does not handle it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int TillCatalogueView::focusedRow() const
{
    return m_picker->focusedPosition();
}

std::optional<Json> TillCatalogueView::shownProduct(int position) const
{
    return m_picker->shownProduct(position);
}
