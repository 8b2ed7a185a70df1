#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class Api;
class QWidget;

// Lets the user tick exactly `quantity` available serial units of a product in a branch, in a
// modal dialog over `context` titled `title`. Answers their ids sorted ascending, or nothing
// when the user cancels (or the dialog goes away with its page). A quantity below 1 or above
// 1000 fails at once with a FormatError and shows no dialog.
QCoro::Task<std::optional<QStringList>> selectStockSerials(QWidget *context, std::shared_ptr<Api> api,
                                                           QString branch, QString product,
                                                           int quantity, QString title);

// Test seam: answers in place of the dialog. Pass an empty function to restore the dialog.
namespace stock_serial_picker_seam {
using Handler = std::function<QCoro::Task<std::optional<QStringList>>(
    const QString &branch, const QString &product, int quantity)>;
void setHandler(Handler handler);
}  // namespace stock_serial_picker_seam
