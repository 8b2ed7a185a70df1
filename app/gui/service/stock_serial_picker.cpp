/*
 * Wraps the serial picker dialog in a coroutine that ends with the user's answer. The quantity is
 * checked first, then a test handler answers if one is set; otherwise the dialog opens and its
 * close callback fulfils the future awaited here.
 */
#include "gui/service/stock_serial_picker.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include "base/net/api.h"
#include "base/service/stock_serial_choice.h"
#include "gui/service/stock_serial_picker_dialog.h"
#include "gui/kit/test_seam.h"

namespace stock_serial_picker_seam {
namespace {
TestSeam<Handler> g_seam;
}
void setHandler(Handler handler)
{
    g_seam.set(std::move(handler));
}
}  // namespace stock_serial_picker_seam

QCoro::Task<std::optional<QStringList>> selectStockSerials(QWidget *context, std::shared_ptr<Api> api,
                                                           QString branch, QString product,
                                                           int quantity, QString title)
{
    // Comes before the test seam, so a handler is held to the same limits as the dialog. The
    // exception reaches the caller when it awaits the task.
    StockSerialChoice::checkQuantity(quantity);
    if (stock_serial_picker_seam::g_seam) {
        QCoro::Task<std::optional<QStringList>> answering
            = stock_serial_picker_seam::g_seam(branch, product, quantity);
        const std::optional<QStringList> chosen = co_await std::move(answering);
        co_return chosen;
    }

    // The answer travels through a promise rather than a signal of the dialog: the dialog may
    // be destroyed with its page before it closes, and it still answers (nothing) then.
    using Answer = StockSerialPickerDialog::Answer;
    // Shared because the callback is kept in a std::function, which must be copyable, and a
    // QPromise can only be moved.
    auto promise = std::make_shared<QPromise<Answer>>();
    promise->start();
    QFuture<Answer> answered = promise->future();

    auto *dialog = new StockSerialPickerDialog(std::move(api), std::move(branch), std::move(product), quantity,
                                               std::move(title), context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Set before open(), so that no close can go unanswered. The dialog deletes itself on closing,
    // so its pointer must not be used after the wait.
    dialog->setOnClosed([promise](Answer answer) {
        promise->addResult(std::move(answer));
        promise->finish();
    });
    dialog->open();
    const Answer answer = co_await answered;
    co_return answer;
}
