#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "base/util/json.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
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

// A page's large bold title, scale times the normal size.
QLabel *pageTitle(const QString &text, double scale, QWidget *parent);
// A header button: "filled", "outlined" or "text".
QPushButton *headerButton(const QString &text, QWidget *parent, const char *variant = "outlined");
// The refresh control of a desk's header, named "Refresh".
QToolButton *refreshButton(QWidget *parent);

// Runs a page's task to its end; its failures were already shown by the desk or its dialogs.
QCoro::Task<> settle(QCoro::Task<> task);
// A desk's PDF to the print dialog or the share operation, while the page is still there.
QCoro::Task<> printFrom(QPointer<QWidget> page, QByteArray pdf, QString name);
QCoro::Task<> shareFrom(QPointer<QWidget> page, QByteArray pdf, QString name);

}  // namespace hospitality_widgets
