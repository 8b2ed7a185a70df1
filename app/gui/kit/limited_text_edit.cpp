/*
 * Cuts the text back to the limit after a change that exceeds it, and fixes the box's height to a
 * number of lines.
 */
#include "gui/kit/limited_text_edit.h"

#include <QTextCursor>

LimitedTextEdit::LimitedTextEdit(int maxLength, int lines, QWidget *parent)
    : QPlainTextEdit(parent), m_maxLength(maxLength)
{
    setTabChangesFocus(true);
    const int lineHeight = fontMetrics().lineSpacing();
    setFixedHeight(lineHeight * lines + 2 * frameWidth() + int(document()->documentMargin() * 2));
    connect(this, &QPlainTextEdit::textChanged, this, &LimitedTextEdit::enforce);
}

void LimitedTextEdit::enforce()
{
    if (m_enforcing)
        return;
    const QString text = toPlainText();
    if (text.size() <= m_maxLength)
        return;
    // setPlainText emits textChanged again, and the flag stops that nested call. It also resets
    // the cursor, so the position is taken first.
    m_enforcing = true;
    const int position = qMin(textCursor().position(), m_maxLength);
    setPlainText(text.left(m_maxLength));
    QTextCursor cursor = textCursor();
    cursor.setPosition(position);
    setTextCursor(cursor);
    m_enforcing = false;
}
