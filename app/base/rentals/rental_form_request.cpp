/*
 * Supplies the write dialog's retry wording and its sender.
 */
#include "base/rentals/rental_form_request.h"

#include "base/desk_kit/confirmed_sender.h"

namespace rental_form_request {

DeskWriteTexts texts()
{
    DeskWriteTexts texts;
    texts.retryLine = QStringLiteral("Retry preserves this request. Close and reopen to change it.");
    // Shows the retry line after refused inputs as well.
    texts.retryLineOnRefusal = true;
    return texts;
}

// The put flag only picks the method; confirmedSender does the rest.
WriteRequest::Sender sender(std::shared_ptr<Api> api, QString address, bool put)
{
    return confirmedSender(std::move(api), put ? "PUT" : "POST", std::move(address));
}

}  // namespace rental_form_request
