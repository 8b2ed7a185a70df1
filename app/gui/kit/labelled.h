#pragma once

#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

// Puts a label above an input in a form column: the label is the input's buddy and the input's
// accessible name is the label's text, so screen readers read what the eye reads.
QLabel *addLabelled(QVBoxLayout *column, const QString &label, QWidget *input);
