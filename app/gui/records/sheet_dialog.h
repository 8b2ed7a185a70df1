#pragma once

#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

class DialogBarrier;

// A dialog shown over its window the way the back office shows every form: the window behind it
// is dimmed and takes no input while the dialog is open, and the caller awaits the dialog (no
// nested event loop). A click on the dimmed window is a tap outside; Escape and the window's
// close button ask to dismiss. Which of them close the dialog is the dialog's rule:
// - closesOnOutsideTap: a click outside rejects the dialog (off by default);
// - the dismiss guard: while it answers false (a request is running) nothing dismisses it.
class SheetDialog : public QDialog {
    Q_OBJECT
public:
    explicit SheetDialog(QWidget *context);
    ~SheetDialog() override;

    void setClosesOnOutsideTap(bool closes) { m_closesOnOutsideTap = closes; }
    bool closesOnOutsideTap() const { return m_closesOnOutsideTap; }
    void setDismissGuard(std::function<bool()> canDismiss) { m_canDismiss = std::move(canDismiss); }
    bool canDismiss() const { return !m_canDismiss || m_canDismiss(); }

    // Shows the dialog over its window and completes with its result once it has finished, or
    // with Rejected when it is destroyed first (its screen closed under it).
    QCoro::Task<int> run();

    // A click on the dimmed window: rejects when the dialog closes on a tap outside and may be
    // dismissed now. Tests call it in place of the click.
    void tapOutside();
    // Escape, the close button, reject(): dismisses unless the guard refuses.
    void reject() override;
    // Closes the dialog with a result whatever the guard says (the dialog's own buttons).
    void finish(int result);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_closesOnOutsideTap = false;
    std::function<bool()> m_canDismiss;
    QPointer<DialogBarrier> m_barrier;
    bool m_finishing = false;
};
