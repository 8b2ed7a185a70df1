#pragma once

#include <QString>

class DeskCard;
class QButtonGroup;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The header row of the memberships, classes, loyalty and prepaid pages: the bold title, then
// the page's controls in the order they are added.
QHBoxLayout *addDeskHeader(QVBoxLayout *column, QWidget *page, const QString &title, int pointSize);
// A refresh icon button with the tooltip and accessible name "Refresh".
QPushButton *deskRefreshButton(QWidget *page);
// A view of a segmented control: checkable, exclusive within its group.
QPushButton *deskViewButton(QWidget *page, const QString &label);
// Shows which view is chosen (filled; the others outlined) and enables the views.
void showDeskViews(QButtonGroup *views, int chosen, bool enabled);
// A card titled with a customer's name in 17 point bold (the loyalty and prepaid accounts).
DeskCard *accountCard(const QString &customerName);
