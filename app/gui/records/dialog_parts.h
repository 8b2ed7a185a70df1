#pragma once

#include <QDialogButtonBox>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// The pieces every back-office dialog is made of, made one way.
namespace dialog_parts {

// The red error line under a form's inputs: selectable, read by screen readers, hidden while empty.
QLabel *errorLine(QWidget *parent, const QString &objectName);
void showError(QLabel *line, const QString &text);

// A button of a dialog's button row with its accessible name; variant "text", "outlined" or none
// (filled). It never becomes the default button, so Enter in a field does not press it.
QPushButton *addButton(QDialogButtonBox *box, const QString &text, QDialogButtonBox::ButtonRole role,
                       const char *variant = nullptr);

}  // namespace dialog_parts
