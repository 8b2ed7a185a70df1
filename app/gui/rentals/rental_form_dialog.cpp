/*
 * Connects the shared write dialog to a rentals request and handles the dialog's life from showing
 * to deletion.
 */
#include "gui/rentals/rental_form_dialog.h"

#include <QPointer>

#include "base/records/write_request.h"
#include "base/rentals/rental_form_request.h"

namespace {

constexpr int FormWidth = 520;

}  // namespace

RentalFormDialog::RentalFormDialog(QWidget *page, const QString &title)
    : DeskWriteDialog(page, title, DeskWrite::create(WritePolicy::KeepUntilClosed, rental_form_request::texts()), FormWidth)
{
}

QCoro::Task<bool> RentalFormDialog::run(std::shared_ptr<Api> api, QString address, std::function<Json()> body, bool put)
{
    // The dialog can be destroyed while the coroutine waits, so the guarded pointer is checked
    // before deleteLater.
    const QPointer<RentalFormDialog> self(this);
    const std::shared_ptr<DeskWrite> state = write();
    // The submit function holds the write state by shared pointer, so it does not depend on the
    // dialog for it.
    setSubmit([state, sender = rental_form_request::sender(std::move(api), std::move(address), put),
               body = std::move(body)]() { return state->submit(body, sender); });
    redraw();
    QCoro::Task<int> showing = SheetDialog::run();
    const int result = co_await std::move(showing);
    if (self)
        deleteLater();
    co_return result == QDialog::Accepted;
}
