#pragma once

#include <QList>
#include <QWidget>

class FinanceGridLayout;

// Metric cards in columns for the width it is given: min(cards, clamp(floor(W / 210), 1,
// maxColumns)) columns, 12 px apart both ways; no cards take no space.
class FinanceMetricGrid : public QWidget {
    Q_OBJECT
public:
    FinanceMetricGrid(const QList<QWidget *> &cards, int maxColumns, QWidget *parent = nullptr);

    int maxColumns() const { return m_maxColumns; }
    const QList<QWidget *> &cards() const { return m_cards; }
    // The columns of the last layout pass.
    int columns() const;

private:
    int m_maxColumns;
    QList<QWidget *> m_cards;
    FinanceGridLayout *m_layout;
};
