/*
 * Runs a dialog with one note field around a DeskWrite. The field's text is mirrored into a shared
 * string, and each confirm calls submit with a builder that trims the note, refuses an empty one
 * by throwing, and otherwise makes the body with the write's client identifier. When an answerer
 * is set, its note takes the same body and send without a dialog.
 */
#include "gui/kit/note_dialog.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "base/util/app_error.h"
#include "gui/kit/desk_write_dialog.h"
#include "gui/kit/labelled.h"
#include "gui/kit/limited_text_edit.h"
#include "gui/kit/test_seam.h"

namespace note_dialog_seam {
namespace {
TestSeam<Answerer> g_seam;
}
void setAnswerer(Answerer answerer)
{
    g_seam.set(std::move(answerer));
}
}  // namespace note_dialog_seam

QCoro::Task<bool> runNoteDialog(QWidget *context, NoteDialogSpec spec)
{
    if (note_dialog_seam::g_seam) {
        const std::optional<QString> note = note_dialog_seam::g_seam(spec);
        // No answer and a blank answer both end here, before a write is created.
        if (!note || note->trimmed().isEmpty())
            co_return false;
        const auto write = DeskWrite::create(WritePolicy::KeepUntilClosed, spec.buttons);
        QCoro::Task<bool> sending =
            write->submit([&] { return spec.body(write->clientId(), note->trimmed()); }, spec.send);
        co_return co_await std::move(sending);
    }

    const auto write = DeskWrite::create(WritePolicy::KeepUntilClosed, spec.buttons);
    auto *dialog = new DeskWriteDialog(context, spec.title, write);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString &text : spec.texts)
        dialog->addText(text);
    // The note is read from the field at the first confirm, so it is kept here for the builder.
    auto note = std::make_shared<QString>();
    QWidget *field = nullptr;
    if (spec.lines > 1) {
        auto *input = new LimitedTextEdit(spec.maxLength, spec.lines, dialog);
        // This textChanged carries no text, so the handler reads the whole field, after the limit
        // has been enforced.
        QObject::connect(input, &QPlainTextEdit::textChanged, dialog,
                         [input, note] { *note = input->toPlainText(); });
        field = input;
    } else {
        auto *input = new QLineEdit(dialog);
        input->setMaxLength(spec.maxLength);
        QObject::connect(input, &QLineEdit::textEdited, dialog,
                         [note](const QString &text) { *note = text; });
        field = input;
    }
    addLabelled(dialog->fields(), spec.fieldLabel, field);
    dialog->addLockable(field);
    // Copied out of spec so that the submit handler owns what it uses; the write and the note are
    // shared pointers for the same reason.
    const auto body = spec.body;
    const QString emptyNote = spec.emptyNoteText;
    const auto send = spec.send;
    dialog->setSubmit([write, note, body, emptyNote, send]() {
        return write->submit(
            [write, note, body, emptyNote] {
                const QString trimmed = note->trimmed();
                if (trimmed.isEmpty())
                    throw AppError(emptyNote);
                return body(write->clientId(), trimmed);
            },
            send);
    });
    dialog->redraw();
    field->setFocus();
    QCoro::Task<int> running = dialog->run();
    // The dialog is set to delete itself on close, so only the result is used after the wait.
    co_return co_await std::move(running) == QDialog::Accepted;
}
