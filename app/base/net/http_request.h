#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>
#include <variant>

#include "base/net/http_address.h"
#include "base/net/http_headers.h"
#include "base/util/json.h"

// A body sent as given bytes, with the content length stated explicitly (uploads of archives).
struct HttpRawBody {
    QByteArray bytes;
    QByteArray contentType = "application/octet-stream";
};

// One field of a multipart form: a text part, or a file part when fileName is set.
struct HttpFormPart {
    QString name;
    QByteArray data;
    QString fileName;
    QByteArray contentType;
};

// A multipart form body, described as values so that the same request can be sent again
// (a form device can be read only once).
class HttpMultipartForm {
public:
    void addText(const QString &name, const QString &value);
    void addFile(const QString &name, const QString &fileName, QByteArray bytes,
                 QByteArray contentType);
    const QList<HttpFormPart> &parts() const { return m_parts; }

private:
    QList<HttpFormPart> m_parts;
};

// No body, a JSON body (sent as its compact UTF-8 text), raw bytes or a multipart form.
using HttpBody = std::variant<std::monostate, Json, HttpRawBody, HttpMultipartForm>;

// How the reply body is decoded: JSON when it reads as JSON, otherwise text; or bytes as they
// arrived (documents and archives).
enum class HttpReplyType { JsonOrText, Bytes };

// One request as the HTTP client and its interceptors see it. Interceptors receive it by value
// and hand back the request to send, so every change they make is visible in a failure.
struct HttpRequest {
    QByteArray method = "GET";
    // A path joined to the base address, or a full address; it may hold a query already.
    QString path;
    // Query fields added after any query in path.
    http::QueryItems query;
    HttpHeaders headers;
    HttpBody body;
    // Per-request settings for the interceptors, a JSON object (for example "remoteOnly").
    Json options = Json::object();
    // Empty: the client's base address.
    QString baseUrl;
    // Unset: the client's time-outs. Zero or less: no time-out.
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> sendTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    HttpReplyType replyType = HttpReplyType::JsonOrText;

    static HttpRequest get(QString path);
    static HttpRequest withJson(QByteArray method, QString path, Json body);

    // The option's value, or null when it is not set.
    const Json &option(const char *key) const;
    bool optionIsTrue(const char *key) const;
    void setOption(const char *key, Json value) { options[key] = std::move(value); }
};
