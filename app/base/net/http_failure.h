#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

#include "base/net/http_reply.h"
#include "base/net/http_request.h"

// The failure of a request sent through HttpClient: either no usable reply came (a transport
// failure of some kind) or a reply came with a status outside 200-299 ("badResponse"). It is
// deliberately not an AppError: describe() words it from its kind, its request and its reply.
// Catch it as `const HttpFailure &` and show describe(failure).
class HttpFailure : public std::exception {
public:
    enum class Kind {
        ConnectionTimeout,
        SendTimeout,
        ReceiveTimeout,
        ConnectionError,
        Cancel,
        Unknown,
        BadResponse,
    };

    // A failure without a reply. message says what happened; inner is the text of the failure
    // that caused it, when there was one.
    HttpFailure(Kind kind, HttpRequest request, QString message = QString(),
                std::optional<QString> inner = std::nullopt);
    // A reply whose status lies outside 200-299.
    explicit HttpFailure(HttpReply reply);
    // A reply came but cannot be used: larger than the client reads, or JSON that is not a valid
    // reply. It counts as no reply (the outcome of a write stays uncertain); text says why, in
    // the user's words.
    static HttpFailure unusableReply(HttpRequest request, QString text);

    Kind kind() const { return m_kind; }
    // "connectionTimeout", "sendTimeout", "receiveTimeout", "connectionError", "cancel",
    // "unknown" or "badResponse".
    QString kindName() const { return kindName(m_kind); }
    static QString kindName(Kind kind);

    const HttpRequest &request() const { return m_request; }
    const std::optional<HttpReply> &reply() const { return m_reply; }
    bool hasReply() const { return m_reply.has_value(); }
    std::optional<int> status() const;
    // The decoded reply body; nothing when there is no reply.
    const HttpReplyBody &body() const;
    // Callers that asked for bytes may put the body decoded as JSON in its place, so that
    // describe() can read a JSON refusal.
    void setBody(HttpReplyBody body);

    // The reply was refused by this client (see unusableReply); message() says why.
    bool isUnusableReply() const { return m_unusableReply; }
    // The platform said for certain that it did not do the request: a status from 400 to 499 in
    // its own words. Anything else leaves a write's outcome uncertain: no reply, a server error
    // (it may have stored the write first), a redirect that was not followed, a reply this client
    // refused, or an HTML page below 500, which a proxy or a captive portal in front of the
    // platform sends, not the platform.
    bool isDefiniteRefusal() const;
    // The same for any failure: only an HttpFailure can be a definite refusal.
    static bool isDefiniteRefusal(const std::exception_ptr &failure);
    const QString &message() const { return m_message; }
    const std::optional<QString> &inner() const { return m_inner; }

    const char *what() const noexcept override { return m_what.c_str(); }

private:
    void updateWhat();

    Kind m_kind;
    HttpRequest m_request;
    std::optional<HttpReply> m_reply;
    QString m_message;
    std::optional<QString> m_inner;
    bool m_unusableReply = false;
    std::string m_what;
};
