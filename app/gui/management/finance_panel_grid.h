#pragma once

#include <QList>
#include <QWidget>

class FinanceGridLayout;

// Panels side by side, (W - 16) / 2 wide, when the width is at least 1000 px and there is more
// than one panel; otherwise one panel per row at full width. Rows are 16 px apart, so a third
// panel starts a new row.
class FinancePanelGrid : public QWidget {
    Q_OBJECT
public:
    explicit FinancePanelGrid(const QList<QWidget *> &panels, QWidget *parent = nullptr);

    const QList<QWidget *> &panels() const { return m_panels; }
    int columns() const;

private:
    QList<QWidget *> m_panels;
    FinanceGridLayout *m_layout;
};
