#pragma once

#include <QStringList>

class QWidget;

// Reads a screen the way a screen reader meets it, for tests. Answers one line per fault found
// among the controls on show under root (empty when there is none):
// - a text field is announced as an editable text named by its label (its buddy label, or its
//   placeholder when it has no label);
// - a choice (combo box) has a label buddy whose text is its accessible name (a screen reader
//   names a closed choice by its label relation, not by its current value);
// - a button has a name, and it holds the button's visible text; no button is named like a
//   text field (a field's picture met as a push button);
// - a label that carries a name of its own names it by its text: a message is read as it reads.
QStringList accessibilityFaults(QWidget *root);

#define QVERIFY_ACCESSIBLE(root)                                                                 \
    do {                                                                                         \
        const QStringList faults_ = accessibilityFaults(root);                                   \
        QVERIFY2(faults_.isEmpty(), qPrintable(faults_.join(QLatin1Char('\n'))));                \
    } while (false)
