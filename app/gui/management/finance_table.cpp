/*
 * Sets up a read-only table that reports its full height as its size, leaving vertical scrolling
 * to the page around it. Callers fill the cells first, then align columns and set row heights, and
 * call fitHeight last, because it fixes the height from the values of that moment.
 */
#include "gui/management/finance_table.h"

#include <QHeaderView>
#include <QScrollBar>

FinanceTable::FinanceTable(const QStringList &headings, int rows, int headingHeight, QWidget *parent)
    : QTableWidget(rows, int(headings.size()), parent)
{
    setHorizontalHeaderLabels(headings);
    setAccessibleName(headings.join(QStringLiteral(", ")));
    verticalHeader()->hide();
    horizontalHeader()->setFixedHeight(headingHeight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setShowGrid(false);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FinanceTable::setNumeric(int column)
{
    if (QTableWidgetItem *heading = horizontalHeaderItem(column))
        heading->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Cells without an item are skipped, and cells set later are not aligned.
    for (int row = 0; row < rowCount(); ++row) {
        if (QTableWidgetItem *cell = item(row, column))
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

void FinanceTable::setText(int row, int column, const QString &text)
{
    // The table owns the new item and deletes the one it replaces, so a font, colour or alignment
    // set on the old one is lost.
    auto *cell = new QTableWidgetItem(text);
    cell->setData(Qt::AccessibleTextRole, text);
    setItem(row, column, cell);
}

void FinanceTable::fitHeight()
{
    setFixedHeight(sizeHint().height());
}

QSize FinanceTable::sizeHint() const
{
    // With a 40 px heading, two rows of 66, no frame and a 14 px scroll bar the height is 186.
    int height = horizontalHeader()->height() + 2 * frameWidth();
    for (int row = 0; row < rowCount(); ++row)
        height += rowHeight(row);
    // Room for the sideways scroll bar, so the last row is never hidden under it.
    height += horizontalScrollBar()->sizeHint().height();
    return QSize(QTableWidget::sizeHint().width(), height);
}

QSize FinanceTable::minimumSizeHint() const
{
    // The small minimum width lets the table become narrower than its columns, which then scroll
    // sideways.
    return QSize(120, sizeHint().height());
}
