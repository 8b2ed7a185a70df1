#include "gui/checkout/till_catalogue_view.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/catalogue/catalogue_thumbnail.h"
#include "base/checkout/money.h"
#include "base/checkout/product_lookup.h"
#include "gui/checkout/till_icons.h"
#include "gui/kit/apply_theme.h"
#include "base/util/decimal.h"

// One product of the list: a flat button holding the picture, the name and details, the price
// and the stock, reused for another product as the search changes.
class ProductRow : public QPushButton {
public:
    explicit ProductRow(QWidget *parent) : QPushButton(parent)
    {
        setObjectName(QStringLiteral("product-row"));
        setCursor(Qt::PointingHandCursor);
        const AppTheme theme = themeOf(parent);
        // The whole rule is written here: the theme's button rule (filled, its own minimum height)
        // must not reach a row.
        setStyleSheet(QStringLiteral("#product-row { background: %1; border: 1px solid %2; border-radius: 10px;"
                                     " padding: 0px; text-align: left; min-height: 56px; }"
                                     "#product-row:hover { border-color: %3; }"
                                     "#product-row QLabel { background: transparent; }")
                          .arg(theme.card.background.name(), theme.scheme.outlineVariant.name(),
                               theme.scheme.primary.name()));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 6, 12, 6);
        layout->setSpacing(10);
        m_picture = new CatalogueThumbnail(Json::object(), 40, this);
        m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(m_picture);
        auto *text = new QVBoxLayout();
        text->setSpacing(1);
        m_name = new QLabel(this);
        m_name->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(theme.text.name()));
        m_detail = new QLabel(this);
        m_detail->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 400;")
                                    .arg(theme.scheme.onSurfaceVariant.name()));
        // Long names are cut at the row's edge rather than widening the list.
        m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        text->addWidget(m_name);
        text->addWidget(m_detail);
        layout->addLayout(text, 1);
        auto *figures = new QVBoxLayout();
        figures->setSpacing(1);
        m_price = new QLabel(this);
        m_price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_stock = new QLabel(this);
        m_stock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_stock->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 400; color: %1;")
                                   .arg(theme.scheme.onSurfaceVariant.name()));
        figures->addWidget(m_price);
        figures->addWidget(m_stock);
        layout->addLayout(figures);
        m_error = theme.scheme.error;
        m_text = theme.text;
    }

    void display(const Json &product, const QString &stock)
    {
        m_product = product;
        const QString name = productLookup::displayName(product);
        setAccessibleName(name);
        m_name->setText(name);
        QStringList details;
        for (const char *key : {"sku", "category"}) {
            if (const QString value = json::textAt(product, key); !value.isEmpty())
                details.append(value);
        }
        m_detail->setText(details.join(QStringLiteral(" · ")));
        m_picture->setItem(product);
        // A price the till cannot read is shown as such, never as a price of zero.
        bool readable = true;
        try {
            const Decimal price = Decimal::fromJson(json::at(product, "selling_price"));
            m_price->setText(QStringLiteral("KES ") + money::amountText(price));
        } catch (const DecimalError &) {
            readable = false;
            m_price->setText(QStringLiteral("No readable price"));
        }
        // Styles are set only when they change: restyling every row on each keystroke would
        // cost more than the search itself.
        if (!m_priceStyled || readable != m_priceReadable) {
            m_price->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;")
                                       .arg((readable ? m_text : m_error).name()));
            m_priceReadable = readable;
            m_priceStyled = true;
        }
        const bool service = json::textAt(product, "item_kind") == QLatin1String("service");
        // Quantities read as exact decimals ("180.000" is 180); a quantity that is not a number is
        // shown as it came rather than guessed.
        const std::optional<Decimal> held = Decimal::tryParse(stock.trimmed());
        const QString quantity = held ? money::exactText(*held) : stock;
        m_stock->setText(service ? QStringLiteral("Service")
                         : stock.isEmpty() ? QStringLiteral("No stock here")
                                           : quantity + QStringLiteral(" in stock"));
        setVisible(true);
    }

    const Json &product() const { return m_product; }
    QString name() const { return m_name->text(); }

private:
    Json m_product;
    CatalogueThumbnail *m_picture = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_detail = nullptr;
    QLabel *m_price = nullptr;
    QLabel *m_stock = nullptr;
    QColor m_error;
    QColor m_text;
    bool m_priceStyled = false;
    bool m_priceReadable = true;
};

namespace {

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
    m_hint = new QLabel(QString::fromLatin1(kScanHint), m_scanPanel);
    m_hint->setObjectName(QStringLiteral("scan-hint"));
    m_hint->setWordWrap(true);
    scanColumn->addWidget(m_hint);
    outer->addWidget(m_scanPanel);
    setHint(QString::fromLatin1(kScanHint), false);

    m_search = labelledField(QStringLiteral("Search product, size, colour, code or barcode"), this);
    m_search->setObjectName(QStringLiteral("search-field"));
    m_search->addAction(tillIcon(TillIcon::Search, theme.scheme.onSurfaceVariant), QLineEdit::LeadingPosition);
    outer->addWidget(m_search);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("search-summary"));
    m_summary->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme.scheme.onSurfaceVariant.name()));
    outer->addWidget(m_summary);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("catalogue-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget(scroll);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 4, 12);
    m_rows->setSpacing(6);
    m_rows->addStretch(1);
    scroll->setWidget(m_list);
    outer->addWidget(scroll, 1);

    connect(m_scanToggle, &QToolButton::toggled, m_scanPanel, &QWidget::setVisible);
    connect(m_search, &QLineEdit::textChanged, this, &TillCatalogueView::searchChanged);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { Q_EMIT searchSubmitted(m_search->text()); });
    connect(m_scan, &QLineEdit::returnPressed, this, [this] { Q_EMIT scanSubmitted(m_scan->text()); });
    connect(m_scanAdd, &QToolButton::clicked, this, [this] { Q_EMIT scanSubmitted(m_scan->text()); });
}

QString TillCatalogueView::hintText() const
{
    return m_hint->text();
}

void TillCatalogueView::setBillingLine(const std::optional<QString> &text)
{
    m_billing->setText(text.value_or(QString()));
    m_billing->setVisible(text.has_value());
}

void TillCatalogueView::setHint(const QString &text, bool isError)
{
    m_hintIsError = isError;
    const AppTheme theme = themeOf(this);
    m_hint->setText(text);
    m_hint->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;")
                              .arg(isError ? theme.scheme.error.name() : QStringLiteral("#5B7083")));
}

void TillCatalogueView::setLocked(bool locked)
{
    m_scan->setEnabled(!locked);
    m_scanAdd->setEnabled(!locked);
}

void TillCatalogueView::setCompactHeader(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    m_scanToggle->setVisible(compact);
    m_scanPanel->setVisible(!compact || m_scanToggle->isChecked());
}

ProductRow *TillCatalogueView::row(int position)
{
    while (m_pool.size() <= position) {
        auto *added = new ProductRow(m_list);
        m_rows->insertWidget(m_rows->count() - 1, added);
        connect(added, &QPushButton::clicked, this, [this, added] { Q_EMIT productChosen(added->product()); });
        m_pool.append(added);
    }
    return m_pool.at(position);
}

void TillCatalogueView::showProducts(const Json &products, const std::vector<qsizetype> &matches,
                                     const QHash<QString, QString> &stock)
{
    const int shown = int(qMin<std::size_t>(matches.size(), std::size_t(ShownLimit)));
    for (int i = 0; i < shown; ++i) {
        const Json &product = products[std::size_t(matches[std::size_t(i)])];
        row(i)->display(product, stock.value(productLookup::id(product)));
    }
    for (int i = shown; i < m_pool.size(); ++i)
        m_pool.at(i)->hide();
    m_shown = shown;
    const QString text = m_search->text().trimmed();
    if (matches.empty())
        m_summary->setText(text.isEmpty() ? QStringLiteral("No products in the catalogue yet.")
                                          : QStringLiteral("No product matches \u201c%1\u201d.").arg(text));
    else if (int(matches.size()) > shown)
        m_summary->setText(QStringLiteral("Showing %1 of %2 products. Type more to narrow the list.")
                               .arg(shown)
                               .arg(matches.size()));
    else
        m_summary->setText(matches.size() == 1 ? QStringLiteral("1 product")
                                               : QStringLiteral("%1 products").arg(matches.size()));
}

QStringList TillCatalogueView::shownNames() const
{
    QStringList names;
    for (int i = 0; i < m_shown; ++i)
        names.append(m_pool.at(i)->name());
    return names;
}

std::optional<Json> TillCatalogueView::shownProduct(int position) const
{
    if (position < 0 || position >= m_shown)
        return std::nullopt;
    return m_pool.at(position)->product();
}
