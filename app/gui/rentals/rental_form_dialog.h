#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "base/util/json.h"
#include "gui/kit/desk_write_dialog.h"

class Api;

// The rentals desk's one write dialog ("form"): a write dialog 520 wide over the page that a tap
// outside does not close and nothing closes while saving; the caller adds its inputs, then
// runs it with the address and the body function. The body is built at the first "Confirm" and
// frozen with its ids ("Retry same request" resends it) until the dialog closes.
class RentalFormDialog : public DeskWriteDialog {
    Q_OBJECT
public:
    RentalFormDialog(QWidget *page, const QString &title);

    // The client identifier of this dialog, made when it opened: the body's "id" or
    // "operation_id".
    const QString &clientId() const { return write()->clientId(); }

    // Shows the dialog and completes when it has closed (saved or not); the dialog is deleted
    // afterwards.
    QCoro::Task<bool> run(std::shared_ptr<Api> api, QString address, std::function<Json()> body, bool put = false);
};
