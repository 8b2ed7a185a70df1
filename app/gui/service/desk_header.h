#pragma once

#include <QString>

class QHBoxLayout;
class QPushButton;
class QWidget;

// The header row of a desk page: its title in large bold type and a stretch, after which the page
// adds its buttons; the buttons of a header; the refresh icon button ("Refresh").
QHBoxLayout *deskHeader(const QString &title, QWidget *page);
QPushButton *headerButton(const QString &text, QWidget *parent, const char *variant = nullptr);
QPushButton *refreshButton(QWidget *parent);
