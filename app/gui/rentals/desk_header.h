#pragma once

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QPushButton;

// The header row of the rentals and containers pages: a bold title, then the caller's controls
// (view switches, chips, the refresh button and action buttons) wrapping onto further lines when
// the page is narrow.
class DeskHeader : public QWidget {
    Q_OBJECT
public:
    DeskHeader(const QString &title, int titlePoints, QWidget *parent = nullptr);

    // A plain button with its label as accessible name; filled buttons are the page's main
    // actions, the others outlined.
    QPushButton *addButton(const QString &label, bool filled = false);
    // A checkable chip or segment.
    QPushButton *addToggle(const QString &label, bool checked);
    // The refresh icon button (tooltip and accessible name "Refresh").
    QPushButton *addRefresh();
    void addWidget(QWidget *widget);
};
