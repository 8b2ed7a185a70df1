/*
 * Implements a height-for-width layout whose column count and cell positions come from the arrange
 * function given at construction. Measuring and placing share arrange(), which keeps the reported
 * height in step with the geometry set. Hidden widgets are left out of both.
 */
#include "gui/management/finance_grid_layout.h"

#include <QWidget>

#include <cmath>

FinanceGridLayout::FinanceGridLayout(Arrange arrange, int rowGap, bool equalRows, QWidget *parent)
    : QLayout(parent), m_arrange(std::move(arrange)), m_rowGap(rowGap), m_equalRows(equalRows)
{
    setContentsMargins(0, 0, 0, 0);
}

// Deletes the layout items, which the layout owns; the widgets inside them belong to their parent
// widget.
FinanceGridLayout::~FinanceGridLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FinanceGridLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FinanceGridLayout::takeAt(int index)
{
    // Returning null past the end is part of the QLayout contract and is what ends the
    // destructor's loop.
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QList<QLayoutItem *> FinanceGridLayout::visibleItems() const
{
    QList<QLayoutItem *> items;
    for (QLayoutItem *item : m_items) {
        // isHidden() rather than !isVisible(): children of a parent not yet shown are invisible
        // but must still be measured. Items without a widget are kept.
        if (!item->widget() || !item->widget()->isHidden())
            items.append(item);
    }
    return items;
}

QSize FinanceGridLayout::minimumSize() const
{
    // The cells follow the width: the grid can be as narrow as its narrowest item allows.
    int width = 0;
    for (const QLayoutItem *item : visibleItems())
        width = qMax(width, item->minimumSize().width());
    return QSize(width, 0);
}

QSize FinanceGridLayout::sizeHint() const
{
    const int width = qMax(minimumSize().width(), 400);
    return QSize(width, heightForWidth(width));
}

void FinanceGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Returns the total height and moves items only when apply is set. With two columns, a gap of 18
// and heights 100, 120 and 80, the rows are 120 and 80 high and the result is 120 + 18 + 80 = 218.
int FinanceGridLayout::arrange(const QRect &rect, bool apply) const
{
    const QList<QLayoutItem *> items = visibleItems();
    const finance_geometry::GridLayout grid = m_arrange(int(items.size()), rect.width());
    m_columns = grid.columns;
    if (grid.columns == 0 || items.isEmpty())
        return 0;
    const int cellWidth = int(std::floor(grid.cellWidth));
    int y = rect.y();
    for (int start = 0; start < items.size(); start += grid.columns) {
        const int end = qMin(int(items.size()), start + grid.columns);
        int rowHeight = 0;
        QList<int> heights;
        for (int i = start; i < end; ++i) {
            QLayoutItem *item = items.at(i);
            const int height = item->hasHeightForWidth() ? item->heightForWidth(cellWidth) : item->sizeHint().height();
            heights.append(height);
            rowHeight = qMax(rowHeight, height);
        }
        if (apply) {
            for (int i = start; i < end; ++i) {
                // x() is given the index among all visible items, not the column within the row.
                const int x = rect.x() + int(std::round(grid.x(i)));
                items.at(i)->setGeometry(QRect(x, y, cellWidth, m_equalRows ? rowHeight : heights.at(i - start)));
            }
        }
        y += rowHeight + (end < items.size() ? m_rowGap : 0);
    }
    return y - rect.y();
}
