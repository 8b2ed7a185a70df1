#pragma once

#include <QString>

#include <optional>

#include "base/util/json.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

// The small building blocks of the hospitality desks' pages and dialogs. Every input comes with
// its visible label as buddy and the same text as accessible name; texts are plain and read by
// screen readers.
namespace hospitality_widgets {

QLabel *text(const QString &text, QWidget *parent);
// A labelled one-line input; maxLength 0 leaves the default.
QLineEdit *field(QBoxLayout *layout, const QString &label, const QString &initial, int maxLength, QWidget *parent);
// A labelled choice list of records (value "id", label labelKey), cut with an ellipsis; nothing
// chosen unless value names a record.
QComboBox *choice(QBoxLayout *layout, const QString &label, const Json &records, const std::optional<QString> &value,
                  QWidget *parent, const char *labelKey = "name");
// The error line: the theme's error colour, selectable, hidden while empty.
QLabel *errorLine(QWidget *parent);
void showError(QLabel *line, const QString &text);

}  // namespace hospitality_widgets
