#pragma once

#include <QString>

#include <memory>

#include "base/desk_kit/desk_write.h"
#include "base/records/write_request.h"

class Api;

// How the rentals desk's write dialog sends its frozen body and words its failures.
namespace rental_form_request {

// "Confirm", "Retry same request" once a body is frozen, "Saving…"; every failure, a refusal of
// the inputs included, is followed by "Retry preserves this request. Close and reopen to change
// it.".
DeskWriteTexts texts();

// Sends a body to the address: a POST through the Api, or with put a PUT through the Api's
// client. Only a JSON object (naming the record sent, when the body made one) counts as done;
// any other reply leaves the outcome open, and the dialog keeps the body for an identical retry.
WriteRequest::Sender sender(std::shared_ptr<Api> api, QString address, bool put);

}  // namespace rental_form_request
