#pragma once

#include <QString>

#include <functional>

#include "common/http_error.h"
#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/request_scope.h"

#include "records_context.h"

// Shared steps of the back-office write endpoints.
namespace records_write {

// Runs perform in one transaction, once per operation_id (or record id) of the body: the same
// key with the same body answers the first answer again, with another body 409. Refusals are
// not remembered, so a corrected request may reuse its key.
HttpReply once(RecordsContext &context, const RequestScope &scope, const HttpRequest &request, const Json &body,
               const std::function<HttpReply()> &perform);

// {"field": ["text"]} as a thrown refusal.
HttpError fieldRefusal(const char *field, const QString &text);
// {"detail": "text"} with the status, as a thrown refusal.
HttpError conflict(const QString &text);

// The record of the kind, or 404.
Json existing(RecordsContext &context, const RequestScope &scope, const QString &kind, const QString &id);

// The text of a body field, trimmed; empty when missing or not text.
QString text(const Json &body, const char *field);

std::string s(const QString &text);

}  // namespace records_write
