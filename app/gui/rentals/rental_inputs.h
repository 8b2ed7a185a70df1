#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "base/util/compact_list.h"
#include "base/util/utc_instant.h"
#include "base/util/json.h"

class DeskWriteDialog;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class SearchableRecordPicker;

// The inputs of the rentals desk's forms, each added to a write dialog under its label (the label
// is the control's buddy and its accessible name) and locked with the dialog. A labelled
// control's parent widget holds the label too: hiding it hides both.
namespace rental_inputs {

// A one-line text input; number: a decimal keypad without a sign.
QLineEdit *field(DeskWriteDialog *dialog, const QString &label, const QString &text = QString(), bool number = false);
// A text input of several lines.
QPlainTextEdit *lines(DeskWriteDialog *dialog, const QString &label, int lineCount);
// A drop-down of choices: records shown by one of their texts, each keeping its "id". None is
// chosen at first unless chosen is given; choosing calls onChosen with the id.
QComboBox *choice(DeskWriteDialog *dialog, const QString &label, const Json &records,
                  const std::function<QString(const Json &)> &text, const std::optional<QString> &chosen,
                  std::function<void(QString)> onChosen);
// One customer out of the business's list, searched in a dialog (the list may be long): the
// field carries its label; choosing shows the customer and calls onChosen with the id.
SearchableRecordPicker *customerChoice(DeskWriteDialog *dialog, const QString &label, CompactList customers,
                                       std::function<void(QString)> onChosen);
// The four billing periods in table order, each shown by its label, the key given chosen; it
// takes the dialog's full width.
QComboBox *periodField(DeskWriteDialog *dialog, const QString &label, const QString &key,
                       std::function<void(QString)> onChanged);
QCheckBox *box(DeskWriteDialog *dialog, const QString &label, bool checked = false);
// A note line of the dialog (wrapped, read by screen readers).
void note(DeskWriteDialog *dialog, const QString &text);

// A button that reads caption + the moment in local date-time text and, when pressed, lets the
// user pick another moment (pickMoment); onPicked gets the new one.
QPushButton *momentButton(DeskWriteDialog *dialog, const QString &caption, const UtcInstant &moment,
                          std::function<void(UtcInstant)> onPicked);
QString momentCaption(const QString &caption, const UtcInstant &moment);

// The date picker (from yesterday to 730 days ahead, on the initial moment's day), then the time
// picker (its hour and minute): the local moment picked, seconds zero; nothing when either was
// cancelled or the context closed meanwhile.
QCoro::Task<std::optional<UtcInstant>> pickMoment(QWidget *context, UtcInstant initial);

}  // namespace rental_inputs
