#pragma once

#include <QHash>
#include <QListView>
#include <QPointer>

#include <functional>

class VirtualCardModel;

// A long list of cards (tens of thousands) that stays quick: the rows are only counted and
// measured, and a card widget exists only for the rows in view. Scrolling builds the cards that
// come into view and drops those that leave it, so a list of 20,000 orders costs what its
// visible dozen do. Each card is a real widget with real buttons, read by screen readers.
class VirtualCardList : public QListView {
    Q_OBJECT
public:
    // Builds the card of a row (the list takes it); measures a row at a width without building it.
    using MakeCard = std::function<QWidget *(int row)>;
    using RowHeight = std::function<int(int row, int width)>;

    explicit VirtualCardList(QWidget *parent = nullptr);

    // Replaces the rows; the scroll position goes back to the top when rows were replaced.
    void setRows(int count, MakeCard makeCard, RowHeight rowHeight);
    int rowCount() const;
    // The card of a row while it is in view; nullptr otherwise.
    QWidget *cardAt(int row) const;
    int liveCards() const { return int(m_live.size()); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Builds the cards of the rows in view and drops the others.
    void refreshLive();

    VirtualCardModel *m_model;
    MakeCard m_makeCard;
    QHash<int, QPointer<QWidget>> m_live;
};
