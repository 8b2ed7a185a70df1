#pragma once

#include <QString>

class QBoxLayout;
class QComboBox;
class QWidget;

// A drop-down list after its label, added to layout (under it in a column, beside it in a row):
// the label is the list's buddy and its text the list's accessible name; the list keeps room
// for twelve characters however long its items.
QComboBox *labelledChoice(const QString &text, QBoxLayout *layout, QWidget *parent);
