#pragma once

#include <QString>
#include <QStringList>
#include <QHash>
#include <QWidget>

#include <optional>
#include <vector>

#include "base/checkout/catalogue_filter.h"
#include "base/util/compact_list.h"
#include "base/util/json.h"

class QComboBox;
class QLabel;
class QToolButton;
class VirtualCardList;

// The till's picker: the search result as a grid of pictures or a compact list, narrowed by item
// kind and category; a tap on an item adds it. Only the items in view are built as widgets, so a
// catalogue of a hundred thousand products scrolls as quickly as one of a dozen. By keyboard,
// Up and Down (Left and Right in the grid too) step through the items in order, Enter adds the
// one in focus, and Escape or Up from the first item hands the focus back (leaveRequested).
class CheckoutCatalogue : public QWidget {
    Q_OBJECT
public:
    static constexpr int NarrowBelow = 600;
    static constexpr int ColumnWidth = 215;
    static constexpr int Spacing = 8;
    static constexpr const char *kNothingShown = "No matching items. Try another search or category.";

    explicit CheckoutCatalogue(QWidget *parent = nullptr);

    // Columns of the grid for a picker width.
    static int columnsFor(int width);

    // The till's search result (indexes into products), the business currency and the stock text
    // of each product in the till's branch.
    void setProducts(const CompactList &products, const std::vector<qsizetype> &matches, const QString &currency,
                     const QHash<QString, QString> &stock);
    void setLocked(bool locked) { m_locked = locked; }
    // The next items shown start from the top (a new search), rather than where the reader was.
    void showNextFromTop() { m_fromTop = true; }

    bool showsImages() const { return m_showImages; }
    void setShowImages(bool show);
    QComboBox *kindChoice() const { return m_kind; }
    QComboBox *categoryChoice() const { return m_category; }
    QToolButton *viewButton() const { return m_view; }
    VirtualCardList *list() const { return m_list; }
    int columns() const;

    // The items that pass the filters, in order (indexes into the products).
    const std::vector<qsizetype> &shown() const { return m_shown; }
    std::optional<Json> shownProduct(int position) const;
    QStringList shownNames() const;
    // Brings the item at a position into view and gives it the keyboard focus.
    void focusItem(int position);
    // The position of the item that has the keyboard focus, or -1.
    int focusedPosition() const;

Q_SIGNALS:
    void productChosen(const Json &product);
    // Escape, or Up on the first item: the keyboard goes back to where the search is typed.
    void leaveRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refilter();
    void rebuild();
    QWidget *makeCard(int row);
    // Shows a row's items in a strip built before; false when the strip has another shape.
    bool fillCard(QWidget *strip, int row);
    QString cardShape() const;
    void choose(int position);
    int rowHeight() const;

    // The Session's product list of the last redraw (a shared handle, not a copy).
    CompactList m_products;
    CompactList m_drawnFrom;
    int m_drawnRows = -1;
    bool m_fromTop = false;
    std::vector<qsizetype> m_matches;
    std::vector<qsizetype> m_shown;
    QString m_currency = QStringLiteral("KES");
    QHash<QString, QString> m_stock;
    CatalogueFilter m_filter;
    bool m_showImages = true;
    bool m_locked = false;
    int m_columns = 0;
    QComboBox *m_kind = nullptr;
    QLabel *m_categoryLabel = nullptr;
    QComboBox *m_category = nullptr;
    QToolButton *m_view = nullptr;
    QLabel *m_empty = nullptr;
    VirtualCardList *m_list = nullptr;
};

// The price column of an item: the currency and the price text as sent, then "Fixed price" or
// "Min <currency> <minimum>" for goods.
QStringList catalogueItemPrices(const Json &product, const QString &currency);
