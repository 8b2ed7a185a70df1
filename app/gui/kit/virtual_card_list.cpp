#include "gui/kit/virtual_card_list.h"

#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>

VirtualCardList::VirtualCardList(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
}

namespace {

// A card leaves the screen now and is deleted once the events that may still reach it are over
// (a button's own click can drop its card).
void drop(QWidget *card)
{
    if (!card)
        return;
    card->hide();
    card->deleteLater();
}

}  // namespace

void VirtualCardList::dropCards()
{
    for (const QPointer<QWidget> &card : std::as_const(m_live))
        drop(card);
    m_live.clear();
    m_stale.clear();
}

int VirtualCardList::cardWidth() const
{
    return qMax(1, viewport()->width() - 2 * m_spacing);
}

void VirtualCardList::setRows(int count, MakeCard makeCard, RowHeight rowHeight, FillCard fillCard)
{
    const int position = verticalScrollBar()->value();
    if (fillCard) {
        m_stale.clear();
        for (auto it = m_live.constBegin(); it != m_live.constEnd(); ++it)
            m_stale.insert(it.key());
    } else {
        dropCards();
    }
    m_makeCard = std::move(makeCard);
    m_rowHeight = std::move(rowHeight);
    m_fillCard = std::move(fillCard);
    m_heights.assign(std::size_t(qMax(0, count)), 0);
    measureAll();
    verticalScrollBar()->setValue(position);
    refreshLive();
}

void VirtualCardList::rebuildCards()
{
    dropCards();
    refreshLive();
}

void VirtualCardList::measureAll()
{
    m_measuredWidth = cardWidth();
    for (std::size_t row = 0; row < m_heights.size(); ++row)
        m_heights[row] = m_rowHeight ? m_rowHeight(int(row), m_measuredWidth) : 0;
    updateOffsets(0);
}

void VirtualCardList::updateOffsets(int fromRow)
{
    m_offsets.resize(m_heights.size() + 1);
    if (fromRow <= 0)
        m_offsets[0] = m_spacing;
    for (std::size_t row = std::size_t(qMax(0, fromRow)); row < m_heights.size(); ++row)
        m_offsets[row + 1] = m_offsets[row] + m_heights[row] + m_spacing;
    updateScrollBar();
}

void VirtualCardList::updateScrollBar()
{
    const qint64 total = m_offsets.empty() ? 0 : m_offsets.back();
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, int(qMax<qint64>(0, total - viewport()->height())));
}

int VirtualCardList::rowAt(qint64 y) const
{
    // The last row that starts at or above y.
    const auto found = std::upper_bound(m_offsets.begin(), m_offsets.end() - 1, y);
    return int(qMax<std::ptrdiff_t>(0, (found - m_offsets.begin()) - 1));
}

void VirtualCardList::scrollToRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // The rows built on the way take their own heights, which moves the row: it is placed again
    // by the heights now known until it stays (each pass measures the rows in view, so this ends
    // once a viewport's worth of rows is measured).
    QScrollBar *bar = verticalScrollBar();
    for (int pass = 0; pass < 16; ++pass) {
        const qint64 top = m_offsets[std::size_t(row)];
        const qint64 bottom = m_offsets[std::size_t(row) + 1];
        const qint64 shownTop = bar->value();
        const bool inView = top >= shownTop && (bottom <= shownTop + viewport()->height() || top == shownTop + m_spacing);
        if (inView && m_live.value(row))
            return;
        if (!inView)
            bar->setValue(int(top - m_spacing));
        refreshLive();
    }
}

QWidget *VirtualCardList::cardAt(int row) const
{
    return m_live.value(row);
}

void VirtualCardList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Heights depend on the width: a new width measures every row again.
    if (cardWidth() != m_measuredWidth) {
        dropCards();
        measureAll();
    } else {
        updateScrollBar();
    }
    refreshLive();
}

void VirtualCardList::scrollContentsBy(int, int)
{
    refreshLive();
}

void VirtualCardList::refreshLive()
{
    if (m_refreshing)
        return;
    const QScopedValueRollback<bool> guard(m_refreshing, true);
    const int count = rowCount();
    const int width = cardWidth();
    // Build the rows in view and drop the others. A card that needs another height than its
    // estimate moves the rows below it (and may move the scroll range), so the rows in view are
    // worked out again until no new card changes them; each pass only measures rows in view.
    for (int pass = 0; pass < 8; ++pass) {
        int first = count;
        int last = -1;
        if (count > 0) {
            const qint64 top = verticalScrollBar()->value();
            first = rowAt(top);
            // The row found may end in the spacing above the view.
            if (first + 1 < count && m_offsets[std::size_t(first)] + m_heights[std::size_t(first)] <= top)
                ++first;
            last = rowAt(top + viewport()->height() - 1);
        }
        for (auto it = m_live.begin(); it != m_live.end();) {
            if (it.key() < first || it.key() > last) {
                drop(*it);
                m_stale.remove(it.key());
                it = m_live.erase(it);
            } else {
                ++it;
            }
        }
        bool moved = false;
        for (int row = first; row <= last && m_makeCard; ++row) {
            const bool known = m_live.value(row) && !m_stale.contains(row);
            QWidget *card = liveCard(row);
            if (!card || known)
                continue;
            const int needed = card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
            if (needed > 0 && needed != m_heights[std::size_t(row)]) {
                m_heights[std::size_t(row)] = needed;
                updateOffsets(row);
                moved = true;
            }
        }
        if (!moved)
            break;
    }
    const qint64 top = verticalScrollBar()->value();
    for (auto it = m_live.constBegin(); it != m_live.constEnd(); ++it) {
        if (!*it)
            continue;
        const std::size_t row = std::size_t(it.key());
        (*it)->setGeometry(m_spacing, int(m_offsets[row] - top), width, m_heights[row]);
        (*it)->show();
    }
}

QWidget *VirtualCardList::liveCard(int row)
{
    QWidget *card = m_live.value(row);
    const bool stale = m_stale.remove(row);
    if (card && stale && (!m_fillCard || !m_fillCard(card, row))) {
        drop(card);
        m_live.remove(row);
        card = nullptr;
    }
    if (card)
        return card;
    card = m_makeCard(row);
    if (!card)
        return nullptr;
    card->setParent(viewport());
    m_live.insert(row, card);
    return card;
}
