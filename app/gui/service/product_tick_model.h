#pragma once

#include <QAbstractListModel>
#include <QString>

#include <functional>

#include "base/records/record_search_index.h"
#include "base/records/record_selection.h"
#include "base/util/compact_list.h"

// The catalogue as a list of tick boxes, narrowed by a search text: each row is a product's
// name with "Price <selling_price>" under it. Rows are made only when the view asks for them,
// so a large catalogue opens at once; the search texts are made on a worker when the products
// arrive, so a keystroke only scans them.
class ProductTickModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ProductIdRole = Qt::UserRole + 1, SubtitleRole };
    using IsTicked = std::function<bool(const QString &product)>;
    using OnTick = std::function<void(const QString &product, bool ticked)>;

    ProductTickModel(IsTicked isTicked, OnTick onTick, QObject *parent = nullptr);

    void setProducts(const CompactList &products);
    // Shows the products whose search text (name, SKU, barcode, category, brand, ...) holds every
    // word of the text, as the back office's lists filter.
    void setFilter(const QString &text);
    void setEditable(bool editable);
    // Draws the tick boxes again after the form changed them.
    void refresh();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    CompactRecord product(int row) const { return m_rows.at(row); }

    IsTicked m_isTicked;
    OnTick m_onTick;
    CompactList m_products;
    RecordSearchIndex m_index;
    RecordSelection m_rows;
    bool m_editable = true;
};
