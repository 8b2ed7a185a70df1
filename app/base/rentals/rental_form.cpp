/*
 * Runs one write dialog's confirm: the write request freezes the body and decides whether a press
 * counts, and this code supplies the sender, checks the reply and turns a failure into the error
 * text. A press passes through confirm, the sender and checkedReply, and its result comes back as
 * true or false.
 */
#include "base/rentals/rental_form.h"

#include "core/api.h"
#include "core/format_error.h"

namespace {

// Only an object that names the record sent (when the body made one) shows that the write was
// done; anything else leaves the outcome open, and the frozen body is what a retry sends.
Json checkedReply(Json reply, const Json &sent)
{
    // With an empty sent id any object passes; with id "a1" sent, a reply naming "a2" throws.
    const QString id = json::textAt(sent, "id");
    if (!reply.is_object() || (!id.isEmpty() && json::textAt(reply, "id") != id))
        throw FormatError(QStringLiteral("The platform's answer could not be confirmed; the request may have been "
                                         "saved. Retry sends it again unchanged."));
    return reply;
}

}  // namespace

// The form must be owned by a shared_ptr, because confirm calls shared_from_this; the private
// constructor rules out make_shared.
std::shared_ptr<RentalForm> RentalForm::create(QString address, bool put, DescribeFunction describe)
{
    return std::shared_ptr<RentalForm>(new RentalForm(std::move(address), put, std::move(describe)));
}

RentalForm::RentalForm(QString address, bool put, DescribeFunction describe)
    : m_address(std::move(address)), m_put(put), m_describe(std::move(describe))
{
}

QString RentalForm::confirmLabel() const
{
    // Saving is tested first, since a retry in progress also holds a frozen body.
    if (saving())
        return QStringLiteral("Saving…");
    return m_request->holdsFrozen() ? QStringLiteral("Retry same request") : QStringLiteral("Confirm");
}

QCoro::Task<bool> RentalForm::confirm(std::shared_ptr<Api> api, Body body)
{
    // Keeps the form alive across the co_await, even if the dialog drops its own reference
    // meanwhile.
    const std::shared_ptr<RentalForm> keep = shared_from_this();
    m_error.reset();
    const QString address = m_address;
    const bool put = m_put;
    QCoro::Task<WriteResult> attempt = m_request->attempt(std::move(body), [api, address, put](Json frozen) -> QCoro::Task<Json> {
        // Copied before the body is moved into the call, so the reply can be compared with it.
        const Json sent = frozen;
        if (!put)
            co_return checkedReply(co_await api->post(address, std::move(frozen)), sent);
        const HttpReply reply = co_await api->client().sendJson("PUT", address, std::move(frozen));
        co_return checkedReply(reply.json(), sent);
    });
    const WriteResult result = co_await std::move(attempt);
    if (result.ignored)
        co_return false;
    if (result.failure)
        m_error = m_describe(result.failure->error)
                  + QStringLiteral("\nRetry preserves this request. Close and reopen to change it.");
    co_return result.succeeded();
}
