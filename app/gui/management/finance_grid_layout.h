#pragma once

#include <QLayout>
#include <QList>

#include <functional>

#include "base/management/finance_geometry.h"

// Lays items out in the columns finance_geometry decides for the width it is given (metric
// cards, panels), filling rows left to right; each row is as tall as its tallest item, and with
// equalRows every item of a row is stretched to that height.
class FinanceGridLayout : public QLayout {
public:
    using Arrange = std::function<finance_geometry::GridLayout(int count, double width)>;

    FinanceGridLayout(Arrange arrange, int rowGap, bool equalRows, QWidget *parent = nullptr);
    ~FinanceGridLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

    // The columns used at the last layout pass.
    int columns() const { return m_columns; }

private:
    int arrange(const QRect &rect, bool apply) const;
    QList<QLayoutItem *> visibleItems() const;

    Arrange m_arrange;
    int m_rowGap;
    bool m_equalRows;
    QList<QLayoutItem *> m_items;
    mutable int m_columns = 0;
};
