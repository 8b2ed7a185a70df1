/*
 * Builds the exception for a failed HTTP request and answers questions about it. Each constructor
 * fills the members and then composes the log text, so what() only hands out a stored string.
 * status() and body() stand in for an absent reply, and the refusal test rests on them, so a
 * failure without a reply counts as uncertain, not refused.
 */
#include "base/net/http_failure.h"

HttpFailure::HttpFailure(Kind kind, HttpRequest request, QString message,
                         std::optional<QString> inner)
    : m_kind(kind), m_request(std::move(request)), m_message(std::move(message)),
      m_inner(std::move(inner))
{
    updateWhat();
}

// m_request is declared before m_reply, so the request is copied out before reply is moved from;
// the member order matters here.
HttpFailure::HttpFailure(HttpReply reply)
    : m_kind(Kind::BadResponse), m_request(reply.request), m_reply(std::move(reply))
{
    updateWhat();
}

HttpFailure HttpFailure::unusableReply(HttpRequest request, QString text)
{
    HttpFailure failure(Kind::Unknown, std::move(request), std::move(text));
    failure.m_unusableReply = true;
    return failure;
}

bool HttpFailure::isDefiniteRefusal() const
{
    // A missing status becomes 0 and fails the range test. A 404 with a JSON body is a refusal; a
    // 404 whose text holds "<HTML", in any letter case, is not, nor is a 503.
    const int code = status().value_or(0);
    if (code < 400 || code >= 500)
        return false;
    const QString *page = std::get_if<QString>(&body());
    return !page
           || !(page->contains(QLatin1String("<html"), Qt::CaseInsensitive)
                || page->contains(QLatin1String("<!DOCTYPE"), Qt::CaseInsensitive));
}

bool HttpFailure::isDefiniteRefusal(const std::exception_ptr &failure)
{
    // Rethrowing gives the exception its type back; failure must not be null, which
    // rethrow_exception does not accept.
    try {
        std::rethrow_exception(failure);
    } catch (const HttpFailure &http) {
        return http.isDefiniteRefusal();
    } catch (...) {
        return false;
    }
}

QString HttpFailure::kindName(Kind kind)
{
    switch (kind) {
    case Kind::ConnectionTimeout: return QStringLiteral("connectionTimeout");
    case Kind::SendTimeout: return QStringLiteral("sendTimeout");
    case Kind::ReceiveTimeout: return QStringLiteral("receiveTimeout");
    case Kind::ConnectionError: return QStringLiteral("connectionError");
    case Kind::Cancel: return QStringLiteral("cancel");
    case Kind::Unknown: return QStringLiteral("unknown");
    case Kind::BadResponse: return QStringLiteral("badResponse");
    }
    return QStringLiteral("unknown");
}

std::optional<int> HttpFailure::status() const
{
    return m_reply ? m_reply->status : std::nullopt;
}

const HttpReplyBody &HttpFailure::body() const
{
    // Static, because a reference to it leaves the function.
    static const HttpReplyBody none;
    return m_reply ? m_reply->body : none;
}

void HttpFailure::setBody(HttpReplyBody body)
{
    if (m_reply)
        m_reply->body = std::move(body);
}

void HttpFailure::updateWhat()
{
    // For logs and test output only; users see describe().
    QString text = kindName() + QLatin1Char(' ') + QString::fromLatin1(m_request.method) + QLatin1Char(' ')
                   + m_request.path;
    // A 404 for a GET of /orders reads "badResponse GET /orders (status 404)".
    if (const std::optional<int> code = status())
        text += QStringLiteral(" (status %1)").arg(*code);
    if (!m_message.isEmpty())
        text += QStringLiteral(": ") + m_message;
    if (m_inner)
        text += QStringLiteral(" [") + *m_inner + QLatin1Char(']');
    m_what = text.toStdString();
}
