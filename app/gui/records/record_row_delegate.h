#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

#include "gui/kit/app_theme.h"

// Draws a records list row as a card: the kind's icon, the title, up to three lines of the
// row's summary, and a chevron at its end.
class RecordRowDelegate : public QStyledItemDelegate {
public:
    static constexpr int RowHeight = 84;

    RecordRowDelegate(QIcon kindIcon, AppTheme theme, QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QIcon m_kindIcon;
    QIcon m_chevron;
    AppTheme m_theme;
};
