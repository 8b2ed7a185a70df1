#pragma once

#include <QString>

class QComboBox;
class QVBoxLayout;
class QWidget;

// A drop-down list under its label, added to layout: the label is the list's buddy and its text
// the list's accessible name; the list keeps room for twelve characters however long its items.
QComboBox *labelledChoice(const QString &text, QVBoxLayout *layout, QWidget *parent);
