#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "base/desk_kit/desk_write.h"
#include "base/util/json.h"

class QWidget;

// The most common desk dialog: a few lines of text, one note field and a frozen request. The
// body is built at the first confirm from the dialog's client identifier and the trimmed note;
// every retry sends exactly that body until the dialog closes. An empty note is refused with the
// dialog's own text and freezes nothing. A click outside never closes it, and nothing closes it
// while a request is in flight.
struct NoteDialogSpec {
    QString title;
    QStringList texts;  // shown above the field, one label each
    QString fieldLabel;
    int maxLength = 500;
    int lines = 1;  // 1: a one-line field; more: a multi-line field that many lines high
    QString emptyNoteText;  // refusal of an empty note
    DeskWriteTexts buttons;
    // The body for the client identifier and the trimmed note.
    std::function<Json(const QString &clientId, const QString &note)> body;
    // Sends one body (a POST through the Api, as a rule).
    std::function<QCoro::Task<Json>(Json body)> send;
};

// Shows the dialog over context until it closes: true when the platform accepted the request.
QCoro::Task<bool> runNoteDialog(QWidget *context, NoteDialogSpec spec);

// Test seam for the desks' own tests: when set, no dialog shows. The answerer is given the NoteDialogSpec
// and answers the typed note (nothing for "Close"); a note goes through the body and the send
// once, as after one confirm, and the answer says whether that succeeded.
namespace note_dialog_seam {
using Answerer = std::function<std::optional<QString>(const NoteDialogSpec &spec)>;
void setAnswerer(Answerer answerer);
}  // namespace note_dialog_seam
