/*
 * Breaks the items into lines and places them, both in arrange. heightForWidth runs it with apply
 * off to measure and setGeometry with apply on to place, so the two agree on where lines break.
 * Items get their size hints, and the layout deletes those it still holds when destroyed.
 */
#include "gui/kit/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent), m_gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QSize FlowLayout::minimumSize() const
{
    // Room for the widest and the tallest item, not for the wrapped lines; heightForWidth reports
    // those.
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int lineGap = m_lineGap < 0 ? m_gap : m_lineGap;
    // Lines first, so each line's free width and height are known before its items are placed.
    struct Line {
        QList<std::pair<QLayoutItem *, QSize>> items;
        int width = 0;
        int height = 0;
    };
    QList<Line> lines(1);
    for (QLayoutItem *item : m_items) {
        // isHidden, unlike a test for visibility, still counts items whose parent has not been
        // shown yet.
        if (item->widget() && item->widget()->isHidden())
            continue;
        const QSize hint = item->sizeHint();
        Line *line = &lines.last();
        // QRect::right() is one less than the true edge, hence the + 1. In a width of 100 with a
        // gap of 8, items of 50 and 42 share a line (exactly 100), while 50 and 43 do not. A
        // line's first item is taken however wide it is.
        if (!line->items.isEmpty() && area.x() + line->width + m_gap + hint.width() > area.right() + 1) {
            lines.append(Line());
            line = &lines.last();
        }
        line->width += (line->items.isEmpty() ? 0 : m_gap) + hint.width();
        line->height = qMax(line->height, hint.height());
        line->items.append({item, hint});
    }
    int y = area.y();
    bool first = true;
    for (const Line &line : std::as_const(lines)) {
        if (line.items.isEmpty())
            continue;
        if (!first)
            y += lineGap;
        first = false;
        const int free = qMax(0, area.width() - line.width);
        const int count = int(line.items.size());
        int x = area.x();
        for (int i = 0; i < count; ++i) {
            const auto &[item, hint] = line.items.at(i);
            const int top = m_centred ? y + (line.height - hint.height()) / 2 : y;
            if (apply)
                item->setGeometry(QRect(QPoint(x, top), hint));
            x += hint.width() + m_gap;
            // The remainder goes out one pixel at a time to the first gaps: 11 free pixels over 3
            // gaps add 4, 4 and 3.
            if (m_spread && count > 1)
                x += free / (count - 1) + (i < free % (count - 1) ? 1 : 0);
        }
        y += line.height;
    }
    // y started below the top margin, so this is the full height with both margins.
    return y - rect.y() + contentsMargins().bottom();
}
