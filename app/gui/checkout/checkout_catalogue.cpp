/*
 * Shows the products matching a search as picture tiles or compact rows and reports the one
 * chosen. setProducts() stores the data, refilter() narrows the matches by kind and category into
 * m_shown, and rebuild() gives the row count to a virtual list, which calls back to makeCard() and
 * fillCard() for its strips. m_shown holds indexes into m_products, and each button carries its
 * position in m_shown as a property. Clicks, keys and focus all go through that position, so it
 * must be rewritten whenever a strip is filled again.
 */
#include "gui/checkout/checkout_catalogue.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <utility>

#include "base/checkout/money.h"
#include "base/checkout/product_lookup.h"
#include "base/util/decimal.h"
#include "gui/catalogue/catalogue_thumbnail.h"
#include "gui/checkout/till_icons.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/virtual_card_list.h"
#include "print/fonts/icon_font.h"

namespace {

// The look of an item of the picker, a row or a tile: a card that takes the whole button. The
// whole rule is written here: the theme's button rule (filled, its own minimum height) must not
// reach an item. `extra` adds to the item's own rule.
void styleItemButton(QPushButton *item, const AppTheme &theme, const QString &extra = QString())
{
    // The style rules below select by this name, and focusItem(), focusedPosition() and rebuild()
    // find items by it, so the name must stay the same in all of them.
    item->setObjectName(QStringLiteral("product-row"));
    item->setCursor(Qt::PointingHandCursor);
    // All four values are put in by one call, so text inside them is not searched for further
    // place markers. The extra text lands inside the braces of the first rule and therefore has to
    // be complete declarations, such as " min-height: 56px;".
    item->setStyleSheet(QStringLiteral("#product-row { background: %1; border: 1px solid %2; border-radius: 10px;"
                                       " padding: 0px; text-align: left;%4 }"
                                       "#product-row:hover { border-color: %3; }"
                                       "#product-row:focus { border: 2px solid %3; }"
                                       "#product-row QLabel { background: transparent; }")
                            .arg(theme.card.background.name(), theme.scheme.outlineVariant.name(),
                                 theme.scheme.primary.name(), extra));
}

// One product of the list: a flat button holding the picture, the name and details, the price
// and the stock, reused for another product as the search changes.
class ProductRow : public QPushButton {
public:
    // Only the widgets are built here. The row has no product until display() is called, and the
    // picture starts from an empty object.
    explicit ProductRow(QWidget *parent) : QPushButton(parent)
    {
        const AppTheme theme = themeOf(parent);
        styleItemButton(this, theme, QStringLiteral(" min-height: 56px;"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 6, 12, 6);
        layout->setSpacing(10);
        m_picture = new CatalogueThumbnail(Json::object(), 40, this);
        // The picture lets mouse events through, so a click on it counts as a click on the row.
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
        // Both colours are kept because display() switches the price between them as the row moves
        // from product to product.
        m_error = theme.scheme.error;
        m_text = theme.text;
    }

    // Overwrites everything the previous product left in the row. The stock is passed in as text
    // because it is looked up by product id in the catalogue, not read from the product.
    void display(const Json &product, const QString &stock)
    {
        m_product = product;
        const QString name = productLookup::displayName(product);
        setAccessibleName(name);
        m_name->setText(name);
        QStringList details;
        // Empty values are left out before joining, so a product with only a category shows no
        // stray separator.
        for (const char *key : {"sku", "category"}) {
            if (const QString value = json::textAt(product, key); !value.isEmpty())
                details.append(value);
        }
        m_detail->setText(details.join(QStringLiteral(" · ")));
        m_picture->setItem(product);
        // A price the till cannot read is shown as such, never as a price of zero.
        bool readable = true;
        try {
            // Reading the price throws DecimalError when the value is no decimal, which leads to
            // the branch below instead of leaving the former product's price on the row.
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
        // A service is tested first, so it never shows a quantity, even when the stock table has
        // one. After that an empty text means no stock is known here, while "0" still reads as a
        // quantity in stock.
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
    // False until the first display(). m_priceReadable starts as true, so without this flag a
    // readable first price would look unchanged and never get its style.
    bool m_priceStyled = false;
    bool m_priceReadable = true;
};


// One item of the grid: the picture centred above the name (two lines at most), the SKU and the
// price column with an add symbol. The whole tile adds the item. A tile is built once and shows
// other items as the search changes (display()).
class ProductTile : public QPushButton {
public:
    // The currency and the narrow picture size are fixed for the life of the tile; display()
    // changes only the product. A strip built for the other width is therefore refused by
    // fillCard() and not adapted.
    ProductTile(const QString &currency, bool narrow, QWidget *parent) : QPushButton(parent), m_currency(currency)
    {
        const AppTheme theme = themeOf(parent);
        styleItemButton(this, theme);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(10, 8, 10, 8);
        column->setSpacing(3);
        m_picture = new CatalogueThumbnail(Json::object(), narrow ? 70 : 90, this);
        m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(m_picture, 1, Qt::AlignHCenter);
        m_title = new QLabel(this);
        // Names are shown as plain text, so characters such as "<" in a product name are not taken
        // for markup.
        m_title->setTextFormat(Qt::PlainText);
        m_title->setWordWrap(true);
        // Room for two lines and two spare pixels: with a line spacing of 17 pixels the limit is
        // 36. Longer names are cut there, which keeps the fixed tile height sufficient.
        m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * 2 + 2);
        m_title->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(theme.text.name()));
        m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(m_title);
        m_sku = new QLabel(this);
        m_sku->setTextFormat(Qt::PlainText);
        m_sku->setStyleSheet(QStringLiteral("font-size: 11px; color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
        m_sku->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(m_sku);
        auto *priceRow = new QHBoxLayout();
        auto *prices = new QVBoxLayout();
        prices->setSpacing(0);
        // Taken by reference so that the new label is stored in the array. The comparison below
        // relies on this: in the first round the label equals m_prices[0] and gets the bold style,
        // in the second it does not.
        for (QLabel *&line : m_prices) {
            line = new QLabel(this);
            line->setTextFormat(Qt::PlainText);
            line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->setStyleSheet(line == m_prices[0] ? QStringLiteral("font-weight: 600;") : QStringLiteral("font-size: 11px;"));
            prices->addWidget(line);
        }
        priceRow->addLayout(prices, 1);
        auto *add = new QLabel(this);
        add->setPixmap(tillIcon(TillIcon::AddToCart, theme.scheme.primary).pixmap(22, 22));
        priceRow->addWidget(add, 0, Qt::AlignBottom);
        column->addLayout(priceRow);
    }

    void display(const Json &product)
    {
        const QString name = productLookup::displayName(product);
        setAccessibleName(name);
        m_picture->setItem(product);
        m_title->setText(name);
        m_sku->setText(json::textAt(product, "sku"));
        const QStringList lines = catalogueItemPrices(product, m_currency);
        // There may be fewer lines than labels. A service yields one line, so the second label is
        // emptied and hidden; otherwise it would keep the minimum price of the product shown
        // before.
        for (std::size_t i = 0; i < m_prices.size(); ++i) {
            m_prices[i]->setText(lines.value(qsizetype(i)));
            m_prices[i]->setVisible(qsizetype(i) < lines.size());
        }
        m_product = product;
    }
    const Json &product() const { return m_product; }

private:
    QString m_currency;
    Json m_product;
    CatalogueThumbnail *m_picture = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_sku = nullptr;
    std::array<QLabel *, 2> m_prices{};
};

// The position in the shown items that a card's button stands for.
constexpr const char *kPositionProperty = "cataloguePosition";
// The shape a strip of items was built for (CheckoutCatalogue::cardShape()).
constexpr const char *kShapeProperty = "catalogueShape";

}  // namespace

// Gives one or two lines. A price of "250" with a minimum of "200" in KES becomes "KES 250" and
// "Min KES 200". The text is shown as it came, without rounding or regrouping, and a service stops
// after its price.
QStringList catalogueItemPrices(const Json &product, const QString &currency)
{
    // A price the till cannot read is shown as such, never as a price of zero.
    const QString price = json::textAt(product, "selling_price");
    QStringList lines{Decimal::tryParse(price) ? currency + u' ' + price : QStringLiteral("No readable price")};
    if (json::textAt(product, "item_kind") == QLatin1String("service"))
        return lines;
    // Only an explicit false makes the price fixed. Any other value falls through to the minimum
    // price, which adds a line only when it is not blank.
    if (json::at(product, "bargainable") == Json(false))
        lines.append(QStringLiteral("Fixed price"));
    else if (const QString minimum = json::textAt(product, "minimum_price"); !minimum.trimmed().isEmpty())
        lines.append(QStringLiteral("Min ") + currency + u' ' + minimum);
    return lines;
}

CheckoutCatalogue::CheckoutCatalogue(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("checkout-products"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *filters = new QHBoxLayout();
    auto *kindLabel = new QLabel(QStringLiteral("Items"), this);
    m_kind = new QComboBox(this);
    m_kind->setAccessibleName(kindLabel->text());
    kindLabel->setBuddy(m_kind);
    m_kind->addItem(QStringLiteral("All items"), QString());
    m_kind->addItem(QStringLiteral("Goods"), QStringLiteral("goods"));
    m_kind->addItem(QStringLiteral("Services"), QStringLiteral("service"));
    m_categoryLabel = new QLabel(QStringLiteral("Category"), this);
    m_category = new QComboBox(this);
    m_category->setAccessibleName(m_categoryLabel->text());
    m_categoryLabel->setBuddy(m_category);
    m_view = new QToolButton(this);
    m_view->setAutoRaise(true);
    filters->addWidget(kindLabel);
    filters->addWidget(m_kind);
    filters->addWidget(m_categoryLabel);
    filters->addWidget(m_category, 1);
    filters->addWidget(m_view);
    column->addLayout(filters);
    m_empty = new QLabel(QString::fromLatin1(kNothingShown), this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setAccessibleName(m_empty->text());
    column->addWidget(m_empty, 1);
    m_list = new VirtualCardList(this);
    m_list->setObjectName(QStringLiteral("catalogue-scroll"));
    m_list->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_list, 1);

    // The activated signal comes only from a choice by the user. refilter() can therefore clear
    // and refill the category box without calling itself again through these connections.
    connect(m_kind, &QComboBox::activated, this, [this] {
        m_filter.setItemKind(m_kind->currentData().toString());
        refilter();
    });
    connect(m_category, &QComboBox::activated, this, [this] {
        m_filter.setCategory(m_category->currentData().toString());
        refilter();
    });
    connect(m_view, &QToolButton::clicked, this, [this] { setShowImages(!m_showImages); });
    // Comes last because it calls rebuild(), which needs the list, the empty label and the view
    // button to exist.
    setShowImages(true);
}

// Below the narrow limit there are always two columns. Above it the division rounds up, so a
// tile's share is at most ColumnWidth: one pixel more than two full column widths already gives
// three columns.
int CheckoutCatalogue::columnsFor(int width)
{
    if (width < NarrowBelow)
        return 2;
    return (width + ColumnWidth - 1) / ColumnWidth;
}

int CheckoutCatalogue::columns() const
{
    // The compact list has one item to a row at any width, so the rest of the code treats both
    // views as a grid.
    return m_showImages ? columnsFor(width()) : 1;
}

void CheckoutCatalogue::setShowImages(bool show)
{
    m_showImages = show;
    const QString tip = show ? QStringLiteral("Show compact list") : QStringLiteral("Show product images");
    // Material symbols: view_list while the grid shows, grid_view while the list shows.
    m_view->setIcon(IconFont::icon(show ? 0xe8ef : 0xe9b0, themeOf(this).scheme.primary));
    m_view->setToolTip(tip);
    m_view->setAccessibleName(tip);
    rebuild();
}

// The matches are indexes into the products given in the same call, so the two must be replaced
// together. The kind and category already chosen stay in force for the new set.
void CheckoutCatalogue::setProducts(const CompactList &products, const std::vector<qsizetype> &matches,
                                    const QString &currency, const QHash<QString, QString> &stock)
{
    m_products = products;
    m_matches = matches;
    m_currency = currency;
    m_stock = stock;
    refilter();
}

void CheckoutCatalogue::refilter()
{
    const QStringList &categories = m_filter.categories(m_products, m_matches);
    m_category->clear();
    m_category->addItem(QStringLiteral("All categories"), QString());
    for (const QString &category : categories)
        m_category->addItem(category, category);
    // A chosen category that the new matches lack is not found and gives -1, which the maximum
    // turns into 0, the "All categories" entry.
    m_category->setCurrentIndex(std::max(0, m_category->findData(m_filter.category())));
    m_category->setVisible(!categories.isEmpty());
    m_categoryLabel->setVisible(!categories.isEmpty());
    std::vector<qsizetype> shown = m_filter.shown(m_products, m_matches);
    // The till redraws on every keystroke in its payment fields: the items in view are built
    // again only when what the picker shows changed.
    if (shown == m_shown && m_drawnFrom.isSameAs(m_products) && m_drawnRows == m_list->rowCount()) {
        // Nothing is redrawn, so a pending return to the top is dropped here; left set, it would
        // move the list at some later, unrelated rebuild.
        m_fromTop = false;
        return;
    }
    m_shown = std::move(shown);
    m_drawnFrom = m_products;
    rebuild();
}

// Must agree with makeCard(): the tile's fixed height of 207 or 241 plus the Spacing it leaves
// below. The compact row's 64 includes a bottom margin of 4.
int CheckoutCatalogue::rowHeight() const
{
    if (!m_showImages)
        return 64;
    return (width() < NarrowBelow ? 207 : 241) + Spacing;
}

void CheckoutCatalogue::rebuild()
{
    // Fixed here for the whole build. Rows, positions and focus all calculate with this stored
    // value, not with a fresh columns(), so they agree until the next rebuild.
    m_columns = columns();
    const int count = int(m_shown.size());
    // Either the message or the list is visible, never both, and the visible one takes the space
    // below the filters.
    m_empty->setVisible(count == 0);
    m_list->setVisible(count != 0);
    // Rounded up so that a part-filled last row counts: 7 items in 3 columns need 3 rows.
    const int rows = (count + m_columns - 1) / m_columns;
    // The list drops its old cards later; until then they must not pass for items on show.
    for (QPushButton *old : m_list->findChildren<QPushButton *>(QStringLiteral("product-row"))) {
        old->setObjectName(QString());
        old->hide();
    }
    // Reads and clears the request in one step, so a single rebuild jumps to the top and later
    // ones keep the scroll position.
    if (std::exchange(m_fromTop, false))
        m_list->verticalScrollBar()->setValue(0);
    // The three callbacks build a strip, give its height and refill an existing one. They read
    // m_shown and m_columns when called, so both must be set before this point.
    m_list->setRows(
        rows, [this](int row) { return makeCard(row); }, [this](int, int) { return rowHeight(); },
        [this](QWidget *strip, int row) { return fillCard(strip, row); });
    m_drawnRows = rows;
}

// What a strip of items was built for: another number of columns, the list instead of the grid
// or a narrower window need other widgets.
QString CheckoutCatalogue::cardShape() const
{
    return QStringLiteral("%1/%2/%3").arg(m_columns).arg(m_showImages).arg(width() < NarrowBelow);
}

// Builds a strip with m_columns places and returns it without a parent; the list that asked for it
// takes it from there. The shape is recorded first because fillCard() at the end compares it.
QWidget *CheckoutCatalogue::makeCard(int row)
{
    auto *strip = new QWidget();
    strip->setProperty(kShapeProperty, cardShape());
    auto *line = new QHBoxLayout(strip);
    line->setContentsMargins(12, 0, 12, m_showImages ? Spacing : 4);
    line->setSpacing(Spacing);
    const bool narrow = width() < NarrowBelow;
    for (int column = 0; column < m_columns; ++column) {
        QPushButton *item = nullptr;
        if (m_showImages) {
            auto *tile = new ProductTile(m_currency, narrow, strip);
            tile->setFixedHeight(narrow ? 207 : 241);
            item = tile;
        } else {
            item = new ProductRow(strip);
        }
        item->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // A place past the last item keeps its width, so the items above and below line up.
        QSizePolicy policy = item->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        item->setSizePolicy(policy);
        // Key presses on an item pass through eventFilter(), which gives the arrows, Enter and
        // Escape their meaning.
        item->installEventFilter(this);
        line->addWidget(item, 1);
        // The position is read at the click, not captured now, because the same button stands for
        // another item once the strip has been refilled.
        connect(item, &QPushButton::clicked, this,
                [this, item] { choose(item->property(kPositionProperty).toInt()); });
    }
    fillCard(strip, row);
    return strip;
}

// Puts the items of a row into a strip, new or reused. False means the strip was built for another
// shape and was left untouched; true means every place is now filled or hidden.
bool CheckoutCatalogue::fillCard(QWidget *strip, int row)
{
    if (strip->property(kShapeProperty).toString() != cardShape())
        return false;
    // Children are listed in the order they were added, which is the column order from makeCard().
    const QList<QPushButton *> items = strip->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (int column = 0; column < int(items.size()); ++column) {
        QPushButton *item = items[column];
        // In 3 columns, row 2 starts at position 6. With 7 items, column 0 of that row shows the
        // last one and columns 1 and 2 are hidden.
        const int position = row * m_columns + column;
        if (position >= int(m_shown.size())) {
            // Without the name a hidden place is not found by focusItem() or hidden a second time
            // by rebuild().
            item->setObjectName(QString());
            item->hide();
            continue;
        }
        const Json product = m_products[std::size_t(m_shown[std::size_t(position)])].json();
        // The two item classes declare no meta-object of their own, so they are told apart by the
        // C++ type and not by qobject_cast.
        if (auto *tile = dynamic_cast<ProductTile *>(item))
            tile->display(product);
        else if (auto *card = dynamic_cast<ProductRow *>(item))
            card->display(product, m_stock.value(productLookup::id(product)));
        item->setProperty(kPositionProperty, position);
        // Given back because this button may have been a hidden place before; both its style and
        // the focus search depend on it.
        item->setObjectName(QStringLiteral("product-row"));
        item->show();
    }
    return true;
}

void CheckoutCatalogue::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The second test is needed because the column count alone can miss a crossing of the narrow
    // limit: the compact list always has one column, and a grid just above the limit may have two
    // as well.
    if (columns() != m_columns || (event->oldSize().width() < NarrowBelow) != (width() < NarrowBelow))
        rebuild();
}

// Positions outside the shown items give nothing, which covers a stale position as well as an
// empty picker.
std::optional<Json> CheckoutCatalogue::shownProduct(int position) const
{
    if (position < 0 || position >= int(m_shown.size()))
        return std::nullopt;
    return m_products[std::size_t(m_shown[std::size_t(position)])].json();
}

QStringList CheckoutCatalogue::shownNames() const
{
    QStringList names;
    // Reads the two text fields straight from the compact record, without building the full JSON
    // of each product as shownProduct() does.
    for (const qsizetype index : m_shown) {
        const CompactRecord product = m_products[std::size_t(index)];
        const QString displayName = product.text("display_name");
        names.append(displayName.isEmpty() ? product.text("name") : displayName);
    }
    return names;
}

void CheckoutCatalogue::choose(int position)
{
    // While locked, clicks and Enter choose nothing, but focus can still be moved with the arrow
    // keys.
    if (m_locked)
        return;
    if (const std::optional<Json> product = shownProduct(position))
        Q_EMIT productChosen(*product);
}

void CheckoutCatalogue::focusItem(int position)
{
    // The check on the column count also protects the division below.
    if (position < 0 || position >= int(m_shown.size()) || m_columns <= 0)
        return;
    const int row = position / m_columns;
    // Scrolling comes first because the list may hold no card for a row out of view; if there is
    // still none, the focus stays where it was.
    m_list->scrollToRow(row);
    QWidget *strip = m_list->cardAt(row);
    if (!strip)
        return;
    for (QPushButton *item : strip->findChildren<QPushButton *>(QStringLiteral("product-row"))) {
        if (item->property(kPositionProperty).toInt() == position) {
            item->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

int CheckoutCatalogue::focusedPosition() const
{
    const QWidget *focused = QApplication::focusWidget();
    // The name alone is not enough, since another widget elsewhere could carry it; the focused
    // item must also lie inside this picker. In all other cases the answer is -1.
    if (!focused || focused->objectName() != QLatin1String("product-row") || !isAncestorOf(focused))
        return -1;
    const QVariant position = focused->property(kPositionProperty);
    return position.isValid() ? position.toInt() : -1;
}

bool CheckoutCatalogue::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const QVariant held = watched->property(kPositionProperty);
    // Keys with Ctrl, Alt or Shift go on to their usual handling. The keypad flag is ignored, so
    // Enter and the arrows there work like the main ones.
    if ((key->modifiers() & ~Qt::KeypadModifier) || !held.isValid())
        return QWidget::eventFilter(watched, event);
    const int position = held.toInt();
    const int last = int(m_shown.size()) - 1;
    switch (key->key()) {
    case Qt::Key_Down:
    case Qt::Key_Right:
        // Right and Down both go one item forward, not one row, and stop at the last: with 7
        // items, position 6 stays at 6.
        focusItem(qMin(position + 1, last));
        return true;
    case Qt::Key_Up:
    case Qt::Key_Left:
        // Going back from the first item asks to leave the picker, as Escape does from any item.
        if (position == 0)
            Q_EMIT leaveRequested();
        else
            focusItem(position - 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        choose(position);
        return true;
    case Qt::Key_Escape:
        Q_EMIT leaveRequested();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}
