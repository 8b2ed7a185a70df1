#pragma once

#include <QStringList>
#include <QTableWidget>

// A table of the finance panels: as tall as its rows (it never scrolls up and down inside the
// page), scrolling sideways when its columns are wider than the panel, read-only, with the
// heading row at a fixed height.
class FinanceTable : public QTableWidget {
    Q_OBJECT
public:
    FinanceTable(const QStringList &headings, int rows, int headingHeight, QWidget *parent = nullptr);

    // Right-aligns a numeric column's heading and cells.
    void setNumeric(int column);
    void setText(int row, int column, const QString &text);
    // The height that shows every row; called again after the rows changed height.
    void fitHeight();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
