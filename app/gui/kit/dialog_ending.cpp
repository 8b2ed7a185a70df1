/*
 * Turns the two ways a dialog can end, finished or destroyed, into one awaited result; the first
 * to happen settles it and the other is ignored.
 */
#include "gui/kit/dialog_ending.h"

#include <QDialog>

#include <memory>

#include "base/util/api_shared_call.h"

QCoro::Task<int> dialogEnding(QDialog *dialog)
{
    // The shared call outlives the dialog: it is what the waiter is resumed through.
    const auto ending = std::make_shared<ApiSharedCall<int>>();
    QObject::connect(dialog, &QDialog::finished, dialog, [ending](int result) {
        if (!ending->isFinished())
            ending->resolve(result);
    });
    // Connected without a context object, as the dialog itself is going away when this runs.
    QObject::connect(dialog, &QObject::destroyed, [ending] {
        if (!ending->isFinished())
            ending->resolve(QDialog::Rejected);
    });
    QCoro::Task<int> waiting = ApiSharedCall<int>::wait(ending);
    const int result = co_await std::move(waiting);
    co_return result;
}

QCoro::Task<int> runDialog(QDialog *dialog)
{
    // The wait is set up before opening, so an early result is not missed.
    QCoro::Task<int> ending = dialogEnding(dialog);
    dialog->open();
    const int result = co_await std::move(ending);
    co_return result;
}
