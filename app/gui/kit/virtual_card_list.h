#pragma once

#include <QHash>
#include <QListView>
#include <QPointer>

#include <functional>

class VirtualCardModel;

// A long list of cards (tens of thousands) that stays quick: the rows are only counted and
// measured by the caller's estimate, and a card widget exists only for the rows in view; a card
// that turns out taller or shorter than its estimate gets the height it needs. Scrolling builds the cards that
// come into view and drops those that leave it, so a list of 20,000 orders costs what its
// visible dozen do. Each card is a real widget with real buttons, read by screen readers.
class VirtualCardList : public QListView {
    Q_OBJECT
public:
    // Builds the card of a row (the list takes it); measures a row at a width without building it.
    using MakeCard = std::function<QWidget *(int row)>;
    using RowHeight = std::function<int(int row, int width)>;

    explicit VirtualCardList(QWidget *parent = nullptr);

    // Replaces the rows; the scroll position stays where it was, as far as the new rows reach.
    void setRows(int count, MakeCard makeCard, RowHeight rowHeight);
    // Builds the cards in view again (their rows' data changed, not their number).
    void rebuildCards();
    int rowCount() const;
    // The card of a row while it is in view; nullptr otherwise.
    QWidget *cardAt(int row) const;
    int liveCards() const { return int(m_live.size()); }

    // The height a row takes now: its card's own where it was built, else the estimate.
    int rowHeightAt(int row) const { return heightOf(row, viewport()->width() - 2 * spacing()); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Builds the cards of the rows in view and drops the others.
    void refreshLive();
    void scheduleRefresh();

    int heightOf(int row, int width) const;

    VirtualCardModel *m_model;
    MakeCard m_makeCard;
    RowHeight m_rowHeight;
    QHash<int, QPointer<QWidget>> m_live;
    QHash<int, int> m_measured;  // rows whose card was built: its own height at the current width
    int m_measuredWidth = -1;
    bool m_refreshing = false;
    bool m_refreshQueued = false;
};
