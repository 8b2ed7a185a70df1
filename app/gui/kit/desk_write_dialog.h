#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "base/desk_kit/desk_write.h"
#include "gui/records/sheet_dialog.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

// A desk's write dialog: a scrolling column of the caller's fields, the error line, "Close"
// and the main button, over the dimmed page. It draws a DeskWrite: the main button reads its
// state's text, the inputs registered as lockable are disabled while it is locked, and nothing
// dismisses the dialog while a request is in flight (Escape, the close button and a click
// outside do nothing then). Whether a click outside closes it otherwise is the caller's rule.
class DeskWriteDialog : public SheetDialog {
    Q_OBJECT
public:
    // One press of the main button: true when the dialog is done (it then closes as accepted).
    using Submit = std::function<QCoro::Task<bool>()>;

    DeskWriteDialog(QWidget *context, const QString &title, std::shared_ptr<DeskWrite> write, int width = 480);

    const std::shared_ptr<DeskWrite> &write() const { return m_write; }
    // For dialogs whose write is made after the dialog (its model needs the dialog first).
    void bindWrite(std::shared_ptr<DeskWrite> write);
    // Where the caller puts its fields, top to bottom.
    QVBoxLayout *fields() const { return m_fields; }
    // A label for the dialog's texts, wrapped and read by screen readers.
    QLabel *addText(const QString &text);
    // Disabled while the write is locked (a request runs or a body is frozen).
    void addLockable(QWidget *input);
    void setSubmit(Submit submit) { m_submit = std::move(submit); }
    // Further conditions for the main button (loading, an allowed branch); it is always
    // disabled while a request runs.
    void setCanSubmit(std::function<bool()> canSubmit) { m_canSubmit = std::move(canSubmit); }
    // Runs after every redraw, for the caller's own enabled states.
    void setOnRedraw(std::function<void()> onRedraw) { m_onRedraw = std::move(onRedraw); }

    QLabel *errorLabel() const { return m_error; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *mainButton() const { return m_main; }

    // What the main button does; also callable from tests.
    QCoro::Task<> press();
    void redraw();

protected:
    // Sized to its fields, within the window it opens over; it grows when fields appear later
    // (a form that loads first) and never shrinks under the user.
    void showEvent(QShowEvent *event) override;

private:
    void fitToContent();

    std::shared_ptr<DeskWrite> m_write;
    Submit m_submit;
    std::function<bool()> m_canSubmit;
    std::function<void()> m_onRedraw;
    QList<QWidget *> m_lockables;
    QWidget *m_content = nullptr;
    int m_width = 480;
    QVBoxLayout *m_fields;
    QLabel *m_error;
    QPushButton *m_close;
    QPushButton *m_main;
};
