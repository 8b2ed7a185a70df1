/*
 * Makes the error line and the row buttons that dialogs share, setting the screen reader texts
 * together with the visible ones.
 */
#include "gui/records/dialog_parts.h"

#include <QLabel>
#include <QPushButton>

#include "gui/kit/apply_theme.h"

namespace dialog_parts {

QLabel *errorLine(QWidget *parent, const QString &objectName)
{
    auto *line = new QLabel(parent);
    line->setObjectName(objectName);
    line->setWordWrap(true);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The colour is taken from the theme once, when the line is made.
    line->setStyleSheet(QStringLiteral("color: %1;").arg(themeOf(parent).scheme.error.name()));
    line->setAccessibleName(QStringLiteral("Error"));
    line->setVisible(false);
    return line;
}

// An empty text hides the line, which is how a caller clears an old error.
void showError(QLabel *line, const QString &text)
{
    line->setText(text);
    line->setAccessibleDescription(text);
    line->setVisible(!text.isEmpty());
}

QPushButton *addButton(QDialogButtonBox *box, const QString &text, QDialogButtonBox::ButtonRole role,
                       const char *variant)
{
    // A single ampersand would mark a shortcut letter. "Save & close" becomes "Save && close" and
    // shows as written, while the accessible name keeps the plain text.
    QPushButton *button = box->addButton(QString(text).replace(QLatin1Char('&'), QLatin1String("&&")), role);
    button->setAccessibleName(text);
    button->setAutoDefault(false);
    button->setDefault(false);
    if (variant)
        button->setProperty(ThemeRole::ButtonVariant, variant);
    return button;
}

}  // namespace dialog_parts
