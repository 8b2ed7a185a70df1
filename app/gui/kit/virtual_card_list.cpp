#include "gui/kit/virtual_card_list.h"

#include <QAbstractListModel>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>

// Rows without data: the list only needs to know how many there are.
class VirtualCardModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void reset(int count)
    {
        beginResetModel();
        m_count = count;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_count; }
    QVariant data(const QModelIndex &, int) const override { return {}; }

private:
    int m_count = 0;
};

namespace {

// Paints nothing (the card widgets draw themselves); each row is as tall as the list says.
class CardSpace : public QStyledItemDelegate {
public:
    explicit CardSpace(VirtualCardList *view) : QStyledItemDelegate(view), m_view(view) {}

    void paint(QPainter *, const QStyleOptionViewItem &, const QModelIndex &) const override {}
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return QSize(m_view->viewport()->width() - 2 * m_view->spacing(), m_view->rowHeightAt(index.row()));
    }

private:
    VirtualCardList *m_view;
};

}  // namespace

VirtualCardList::VirtualCardList(QWidget *parent) : QListView(parent), m_model(new VirtualCardModel(this))
{
    setModel(m_model);
    setItemDelegate(new CardSpace(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSpacing(6);
    setResizeMode(QListView::Adjust);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
}

void VirtualCardList::setRows(int count, MakeCard makeCard, RowHeight rowHeight)
{
    const int position = verticalScrollBar()->value();
    for (const QPointer<QWidget> &card : std::as_const(m_live)) {
        if (card)
            card->deleteLater();
    }
    m_live.clear();
    m_measured.clear();
    m_makeCard = std::move(makeCard);
    m_rowHeight = std::move(rowHeight);
    m_model->reset(count);
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(position);
    refreshLive();
}

void VirtualCardList::rebuildCards()
{
    for (auto it = m_live.begin(); it != m_live.end(); ++it)
        setIndexWidget(m_model->index(it.key()), nullptr);
    m_live.clear();
    refreshLive();
}

int VirtualCardList::heightOf(int row, int width) const
{
    if (width == m_measuredWidth) {
        if (const auto found = m_measured.constFind(row); found != m_measured.constEnd())
            return *found;
    }
    return m_rowHeight ? m_rowHeight(row, width) : 0;
}

int VirtualCardList::rowCount() const
{
    return m_model->rowCount();
}

QWidget *VirtualCardList::cardAt(int row) const
{
    return m_live.value(row);
}

void VirtualCardList::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        scheduleDelayedItemsLayout();  // heights depend on the width
    scheduleRefresh();
}

void VirtualCardList::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    scheduleRefresh();
}

void VirtualCardList::scheduleRefresh()
{
    // Layout passes resize the viewport as scroll bars come and go; the cards are settled once
    // they are over, not from inside them.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refreshQueued = false;
            refreshLive();
        },
        Qt::QueuedConnection);
}

void VirtualCardList::refreshLive()
{
    if (m_refreshing)
        return;
    const QScopedValueRollback<bool> guard(m_refreshing, true);
    executeDelayedItemsLayout();
    const int count = m_model->rowCount();
    int first = count;
    int last = -1;
    if (count > 0) {
        const QRect area = viewport()->rect();
        // A point in the spacing between cards hits no row: step on until one is hit.
        const auto rowNear = [&](int y, int step) {
            for (int tries = 0; tries < 4; ++tries, y += step) {
                const QModelIndex index = indexAt(QPoint(area.width() / 2, y));
                if (index.isValid())
                    return index.row();
            }
            return -1;
        };
        const int step = qMax(2, spacing() + 1);
        const int top = rowNear(area.top() + 1, step);
        const int bottom = rowNear(area.bottom() - 1, -step);
        first = qMax(0, (top < 0 ? 0 : top) - 1);
        // No row at the bottom: the list ends above it (or the probe fell in a gap further up).
        const bool endsInView = visualRect(m_model->index(count - 1)).top() < area.bottom();
        last = qMin(count - 1, (bottom >= 0 ? bottom : endsInView ? count - 1 : first + 1) + 1);
    }
    for (auto it = m_live.begin(); it != m_live.end();) {
        if (it.key() < first || it.key() > last) {
            setIndexWidget(m_model->index(it.key()), nullptr);  // deletes the card
            it = m_live.erase(it);
        } else {
            ++it;
        }
    }
    if (!m_makeCard)
        return;
    const int width = viewport()->width() - 2 * spacing();
    if (width != m_measuredWidth) {
        m_measured.clear();
        m_measuredWidth = width;
    }
    bool remeasured = false;
    for (int row = first; row <= last; ++row) {
        if (m_live.contains(row) && m_live.value(row))
            continue;
        QWidget *card = m_makeCard(row);
        const int needed = card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
        if (needed > 0 && needed != heightOf(row, width)) {
            m_measured.insert(row, needed);
            remeasured = true;
        }
        setIndexWidget(m_model->index(row), card);
        m_live.insert(row, card);
    }
    // Rows whose cards differ from their estimate take their own height; the rows in view may
    // then change, which the next pass settles (measured rows keep their height).
    if (remeasured) {
        scheduleDelayedItemsLayout();
        scheduleRefresh();
    }
}
