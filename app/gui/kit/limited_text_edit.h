#pragma once

#include <QPlainTextEdit>

// A multi-line text input that takes at most maxLength characters, as QLineEdit's maxLength
// does for one line: typing or pasting beyond it is cut at the limit.
class LimitedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    LimitedTextEdit(int maxLength, int lines, QWidget *parent = nullptr);

    int maxLength() const { return m_maxLength; }

private:
    void enforce();

    int m_maxLength;
    bool m_enforcing = false;
};
