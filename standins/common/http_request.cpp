/*
 * Copies a request, whether received by Qt's server or made up inside the program, into a value
 * that stands on its own. Both factories keep the path encoded and derive the decoded segments
 * from it, which the router then matches. Query values and bodies are decoded only when asked for,
 * and a body that cannot be used ends the request by throwing an HttpError.
 */
#include "common/http_request.h"

#include <QHttpServerRequest>
#include <QUrl>

#include "common/http_error.h"

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

// Splits before decoding, so "%2F" inside one segment does not make two.
QStringList decodedSegments(const QString &encodedPath)
{
    QStringList segments;
    const QStringList parts = encodedPath.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        // The slashes at both ends leave empty parts: "/api/items/" splits into "", "api", "items"
        // and "", and gives two segments. A "//" vanishes here too, which is why the router looks
        // for it in the path itself.
        if (!part.isEmpty())
            segments.append(QUrl::fromPercentEncoding(part.toUtf8()));
    }
    return segments;
}

QString stripParsePrefix(const std::string &what)
{
    // nlohmann prefixes its messages with "[json.exception.parse_error.101] "; the reader of
    // the reply only needs the part after it.
    QString text = QString::fromStdString(what);
    const int close = text.indexOf(QLatin1String("] "));
    // Skips the bracket and the blank after it; a message without such a tag is returned whole.
    if (text.startsWith(QLatin1Char('[')) && close > 0)
        text = text.mid(close + 2);
    return text;
}

}  // namespace

HttpRequest HttpRequest::fromServerRequest(const QHttpServerRequest &request)
{
    HttpRequest copy;
    copy.m_method = methodName(request.method());
    const QUrl url = request.url();
    // Taken fully encoded, because once decoded a "%2F" inside an id could no longer be told from
    // a separator.
    copy.m_path = url.path(QUrl::FullyEncoded);
    copy.m_segments = decodedSegments(copy.m_path);
    copy.m_query = QUrlQuery(url.query(QUrl::FullyEncoded));
    copy.m_headers = request.headers();
    copy.m_body = request.body();
    return copy;
}

HttpRequest HttpRequest::make(const QByteArray &method, const QString &target,
                              const QList<QPair<QByteArray, QByteArray>> &headers,
                              const QByteArray &body)
{
    HttpRequest copy;
    copy.m_method = method;
    // The first "?" ends the path and any later one belongs to the query: "/a/?q=x?y" gives the
    // path "/a/" and the query "q=x?y".
    const int mark = target.indexOf(QLatin1Char('?'));
    copy.m_path = mark < 0 ? target : target.left(mark);
    copy.m_segments = decodedSegments(copy.m_path);
    if (mark >= 0)
        copy.m_query = QUrlQuery(target.mid(mark + 1));
    copy.m_headers = headers;
    copy.m_body = body;
    return copy;
}

QString HttpRequest::target() const
{
    const QString query = m_query.query(QUrl::FullyEncoded);
    return query.isEmpty() ? m_path : m_path + QLatin1Char('?') + query;
}

QString HttpRequest::queryValue(const QString &key) const
{
    // Query text is form-encoded, as web servers read it: "+" is a blank and "%2B" a plus sign.
    QString encoded = m_query.queryItemValue(key, QUrl::FullyEncoded);
    // This must come before percent-decoding. "a+b%2Bc" becomes "a b%2Bc" and then "a b+c"; the
    // other way round, the encoded plus sign would turn into a blank as well.
    encoded.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(encoded.toUtf8());
}

// Returns the first match when a header is repeated. A header sent with an empty value looks the
// same as an absent one here; hasHeader tells them apart.
QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : m_headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

Json HttpRequest::jsonBody() const
{
    // A body of nothing but whitespace counts as empty too, and so also passes jsonObjectBody.
    if (m_body.trimmed().isEmpty())
        return Json::object();
    try {
        return Json::parse(m_body.constBegin(), m_body.constEnd());
    } catch (const Json::parse_error &error) {
        throw HttpError::detail(400, QStringLiteral("JSON parse error - ") + stripParsePrefix(error.what()));
    }
}

Json HttpRequest::jsonObjectBody() const
{
    Json body = jsonBody();
    if (!body.is_object()) {
        // Names the JSON type for the message, with whole and fractional numbers both called
        // "number". A body of "[]" is refused with "Invalid data. Expected a dictionary, but got
        // list."
        const char *type = body.is_array() ? "list" : body.is_string() ? "str"
                           : body.is_boolean() ? "bool" : body.is_null() ? "null" : "number";
        Json errors = Json::object();
        errors["non_field_errors"] = Json::array(
            {std::string("Invalid data. Expected a dictionary, but got ") + type + "."});
        throw HttpError::fieldErrors(errors);
    }
    return body;
}
