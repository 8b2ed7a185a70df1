/*
 * Writes the message to text and accessible name, comparing both with the old values first, so
 * that showing the same message twice sends no second alert.
 */
#include "gui/kit/spoken_text.h"

#include <QAccessible>
#include <QLabel>

void showSpokenText(QLabel *label, const QString &text)
{
    const bool changed = label->text() != text || label->accessibleName() != text;
    label->setText(text);
    // Setting the name raises the name-change event itself.
    label->setAccessibleName(text);
    label->setVisible(!text.isEmpty());
    if (changed && !text.isEmpty()) {
        QAccessibleEvent alert(label, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}
