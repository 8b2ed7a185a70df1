#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>
#include <vector>

// A long list of cards (tens of thousands) that stays quick: the rows are only counted and
// measured by the caller's estimate, and a card widget exists only for the rows in view. A card
// that turns out taller or shorter than its estimate gets the height it needs; the rows below
// it move, which costs a pass over the row offsets, never a layout of every row. Each card is a
// real widget with real buttons, read by screen readers.
class VirtualCardList : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Builds the card of a row (the list takes it); estimates a row's height at a width without
    // building it.
    using MakeCard = std::function<QWidget *(int row)>;
    using RowHeight = std::function<int(int row, int width)>;
    // Shows another row's data in a card built before; false when that card cannot (it was
    // built for another shape of rows), and the row's card is built anew.
    using FillCard = std::function<bool(QWidget *card, int row)>;

    explicit VirtualCardList(QWidget *parent = nullptr);

    // Replaces the rows; the scroll position stays where it was, as far as the new rows reach.
    // With fillCard, the cards in view are filled with their new rows instead of being built
    // again: a list that changes on every keystroke then builds no widget.
    void setRows(int count, MakeCard makeCard, RowHeight rowHeight, FillCard fillCard = {});
    // Builds the cards in view again (their rows' data changed, not their number).
    void rebuildCards();
    int rowCount() const { return int(m_heights.size()); }
    // Brings a row into view, at the top when it was out of view.
    void scrollToRow(int row);
    // The card of a row while it is in view; nullptr otherwise.
    QWidget *cardAt(int row) const;
    int liveCards() const { return int(m_live.size()); }
    int spacing() const { return m_spacing; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int cardWidth() const;
    void dropCards();
    // The estimates of every row at the current width, and where each row starts.
    void measureAll();
    void updateOffsets(int fromRow);
    void updateScrollBar();
    // Builds the cards of the rows in view, drops the others and puts each in its place.
    void refreshLive();
    int rowAt(qint64 y) const;

    // The card of a row in view: kept, filled with its row again, or built.
    QWidget *liveCard(int row);

    MakeCard m_makeCard;
    RowHeight m_rowHeight;
    FillCard m_fillCard;
    QSet<int> m_stale;  // rows in view whose cards still show the rows before setRows()
    std::vector<int> m_heights;
    std::vector<qint64> m_offsets;  // m_offsets[i]: top of row i; one more entry: the total height
    QHash<int, QPointer<QWidget>> m_live;
    int m_measuredWidth = -1;
    int m_spacing = 6;
    bool m_refreshing = false;
};
