/*
 * Presents products as checkable rows without storing any ticks: the state is asked from one
 * callback and changes go to another, so the owner's selection is the single source. m_rows holds
 * the filtered rows, and row numbers refer to it, not to m_products.
 */
#include "gui/service/product_tick_model.h"

ProductTickModel::ProductTickModel(IsTicked isTicked, OnTick onTick, QObject *parent)
    : QAbstractListModel(parent), m_isTicked(std::move(isTicked)), m_onTick(std::move(onTick))
{ }

void ProductTickModel::setProducts(const CompactList &products)
{
    m_products = products;
    // The index must be prepared for the new products before setFilter uses it; the empty text
    // then drops any earlier search.
    m_index.prepare(m_products);
    setFilter(QString());
}

void ProductTickModel::setFilter(const QString &text)
{
    beginResetModel();
    m_rows = m_index.filter(m_products, text);
    endResetModel();
}

void ProductTickModel::setEditable(bool editable)
{
    if (editable == m_editable)
        return;
    m_editable = editable;
    refresh();
}

void ProductTickModel::refresh()
{
    // An empty list has no last row, so index(-1) would be invalid.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}

int ProductTickModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ProductTickModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CompactRecord record = product(index.row());
    if (role == Qt::CheckStateRole)
        return m_isTicked(record.id()) ? Qt::Checked : Qt::Unchecked;
    if (role == ProductIdRole)
        return record.id();
    const QString price = QStringLiteral("Price ") + record.text("selling_price");
    switch (role) {
    case Qt::DisplayRole:
        return record.text("name") + QLatin1Char('\n') + price;
    case Qt::AccessibleTextRole:
        return record.text("name");
    case Qt::AccessibleDescriptionRole:
    case SubtitleRole:
        return price;
    default:
        return {};
    }
}

bool ProductTickModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || !m_editable)
        return false;
    // The owner is told first, because the repaint asks it for the new state.
    m_onTick(product(index.row()).id(), value.toInt() == Qt::Checked);
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags ProductTickModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    // A read-only row loses its enabled flag too, so it is drawn greyed out.
    if (m_editable)
        flags |= Qt::ItemIsUserCheckable;
    else
        flags &= ~Qt::ItemIsEnabled;
    return flags;
}
