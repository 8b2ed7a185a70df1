#pragma once

#include <exception>

#include "common/http_reply.h"

// Thrown by a handler (or anything it calls) to end the request with a refusal. The server
// writes the carried reply; nothing else of the handler's work is answered.
class HttpError : public std::exception {
public:
    explicit HttpError(HttpReply reply) : m_reply(std::move(reply)) {}

    static HttpError detail(int status, const QString &text)
    {
        return HttpError(HttpReply::detail(status, text));
    }
    static HttpError fieldErrors(const Json &errors)
    {
        return HttpError(HttpReply::fieldErrors(errors));
    }
    static HttpError notFound() { return detail(404, QStringLiteral("Not found.")); }

    const HttpReply &reply() const noexcept { return m_reply; }
    const char *what() const noexcept override { return "HTTP refusal"; }

private:
    HttpReply m_reply;
};
