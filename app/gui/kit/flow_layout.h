#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right and wraps them onto the next line when the width runs out,
// as the action rows of desk cards do.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 8);
    ~FlowLayout() override;

    // The space between lines; the same as between items unless set.
    void setLineSpacing(int spacing) { m_lineGap = spacing; }
    // Each line's free width goes between its items, pushing the first and last to the two ends
    // (a line of one item stays at the start).
    void setSpread(bool spread) { m_spread = spread; }
    // Items lower than their line are centred in it instead of sitting at its top.
    void setCentredVertically(bool centred) { m_centred = centred; }

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_gap;
    int m_lineGap = -1;
    bool m_spread = false;
    bool m_centred = false;
};
