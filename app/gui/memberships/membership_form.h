#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

#include "base/util/compact_list.h"
#include "base/util/json.h"

class DeskWriteDialog;
class MembershipDesk;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;
class SearchableRecordPicker;

// The memberships desk's request dialog ("form"): the caller's inputs over the page, 560 pixels
// wide, with "Close" and "Confirm" / "Saving…" / "Retry same request". The body is built at the
// first confirm and kept until the dialog closes, so a retry sends the same bytes, client ids
// included; a failed send adds "Retry preserves this request. Close and reopen to edit." A tap
// outside does not close it, nothing closes it while the request is in flight, and once it has
// closed for any reason the session is refreshed and the view reloaded.
struct MembershipForm {
    QString title;
    QString path;
    bool put = false;  // a PUT through the Api's client instead of a POST
    // Puts the inputs into the dialog (registering the lockable ones) and answers the payload
    // builder; clientId is the dialog's identifier, made when it opened. The builder throws
    // AppError to refuse the inputs.
    std::function<std::function<Json()>(DeskWriteDialog &dialog, const QString &clientId)> fill;
};

// Answers whether the request was sent; returns once the follow-up refresh and reload ran.
QCoro::Task<bool> runMembershipForm(QWidget *page, MembershipDesk *desk, MembershipForm form);

// The dialog of runMembershipForm while it is open, for tests.
DeskWriteDialog *openMembershipForm();

// Inputs of a form, each with its label as buddy and accessible name, locked with the dialog.
namespace membership_inputs {
QLineEdit *line(DeskWriteDialog &dialog, const QString &label, const QString &value = QString(), bool number = false);
QComboBox *choice(DeskWriteDialog &dialog, const QString &label, const Json &records,
                  const std::function<QString(const Json &)> &name, const QString &chosen);
// One customer out of the business's list, searched in a dialog (the list may be long); chosen is
// the starting choice ("" for none). Its value() is the chosen id.
SearchableRecordPicker *customer(DeskWriteDialog &dialog, const QString &label, CompactList customers,
                                 const QString &chosen);
QCheckBox *check(DeskWriteDialog &dialog, const QString &label, bool checked);
// The label shown above a control made here.
QLabel *labelOf(QWidget *control);
// The chosen record's id, or the empty text while none is chosen.
QString chosenId(const QComboBox *choice);
}  // namespace membership_inputs
