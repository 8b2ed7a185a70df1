#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

#include "base/net/http_headers.h"
#include "base/net/http_request.h"
#include "base/util/json.h"

// The decoded body of a reply: nothing (an empty body), JSON, text that is not JSON, or the
// bytes as they arrived when the request asked for bytes.
using HttpReplyBody = std::variant<std::monostate, Json, QString, QByteArray>;

// A reply as the HTTP client hands it on, together with the request that produced it.
struct HttpReply {
    std::optional<int> status;
    HttpHeaders headers;
    HttpReplyBody body;
    HttpRequest request;

    bool hasBody() const { return !std::holds_alternative<std::monostate>(body); }
    // The body as JSON: text becomes a JSON string, no body becomes null.
    Json json() const &;
    // The same, with a JSON body moved out rather than copied.
    Json json() &&;
    // The body as bytes: JSON as its compact text, text as UTF-8.
    QByteArray bytes() const;

    // The reply confirms a write that sent the record sentId: it is a JSON object, naming that
    // record (the same "id") when one was named. A success status alone proves nothing: a captive
    // portal's page, an array or another record come with one too.
    bool confirms(const Json &sentId) const;

    // Decodes received bytes for the wanted reply type. Throws JsonError for JSON that is not
    // a valid reply (nested too deep, a number out of range); bytes that are not JSON at all
    // become text.
    static HttpReplyBody decode(const QByteArray &bytes, HttpReplyType type);
};
