/*
 * Opens a dialog and awaits a promise that is settled by its finished signal or its destruction,
 * whichever comes first.
 */
#include "gui/kit/dialog_result.h"

#include <QDialog>
#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <memory>

QCoro::Task<int> dialogResult(QDialog *dialog)
{
    auto promise = std::make_shared<QPromise<int>>();
    QFuture<int> answer = promise->future();
    promise->start();
    // Both connections share the promise, and the check keeps a dialog destroyed after finishing
    // from settling it twice.
    const auto settle = [promise](int result) {
        if (promise->future().isFinished())
            return;
        promise->addResult(result);
        promise->finish();
    };
    QObject::connect(dialog, &QDialog::finished, dialog, settle);
    QObject::connect(dialog, &QObject::destroyed, [settle] { settle(QDialog::Rejected); });
    dialog->open();
    const int result = co_await answer;
    co_return result;
}
