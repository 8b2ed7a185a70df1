#pragma once

#include <QString>

class QLabel;

// Shows a message in a label the way screen readers need it: the label's accessible name is
// the message itself (never a fixed caption such as "Error"), and a new non-empty message is
// announced. An empty message hides the label.
void showSpokenText(QLabel *label, const QString &text);
