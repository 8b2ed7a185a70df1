/*
 * Checks the quantity, then leaves the choice of serial numbers to a handler held once for the
 * whole process. Without a handler the request ends in an AppError.
 */
#include "desks/service/stock_serial_picker.h"

#include "core/api.h"
#include "core/app_error.h"

namespace stock_serial_picker_seam {
namespace {
Handler g_handler;
}
void setHandler(Handler handler)
{
    g_handler = std::move(handler);
}
Handler &handler()
{
    return g_handler;
}
}  // namespace stock_serial_picker_seam

QCoro::Task<std::optional<QStringList>> selectStockSerials(QWidget *context, std::shared_ptr<Api> api,
                                                           QString branch, QString product,
                                                           int quantity, QString title)
{
    Q_UNUSED(context);
    Q_UNUSED(api);
    Q_UNUSED(title);
    // 1 and 1000 pass, 0 and 1001 are refused before the handler is asked. In a coroutine the
    // exception reaches the caller at its co_await.
    if (quantity < 1 || quantity > 1000)
        throw AppError(QStringLiteral("Choose a whole quantity from 1 to 1000 for serial-tracked goods."));
    if (stock_serial_picker_seam::handler()) {
        const std::optional<QStringList> chosen
            = co_await stock_serial_picker_seam::handler()(branch, product, quantity);
        // An empty optional from the handler is passed on unchanged.
        co_return chosen;
    }
    throw AppError(QStringLiteral("Serial numbers cannot be chosen on this till yet."));
}
