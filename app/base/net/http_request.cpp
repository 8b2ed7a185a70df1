/*
 * Builds form parts and requests, and reads per-request options. The two factories set only what
 * differs from the member defaults, so get() relies on method already being "GET".
 */
#include "base/net/http_request.h"

void HttpMultipartForm::addText(const QString &name, const QString &value)
{
    // The empty file name marks the part as text.
    m_parts.append({name, value.toUtf8(), QString(), QByteArray()});
}

void HttpMultipartForm::addFile(const QString &name, const QString &fileName, QByteArray bytes,
                                QByteArray contentType)
{
    m_parts.append({name, std::move(bytes), fileName, std::move(contentType)});
}

HttpRequest HttpRequest::get(QString path)
{
    HttpRequest request;
    request.path = std::move(path);
    return request;
}

HttpRequest HttpRequest::withJson(QByteArray method, QString path, Json body)
{
    HttpRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.body = std::move(body);
    return request;
}

const Json &HttpRequest::option(const char *key) const
{
    return json::at(options, key);
}

bool HttpRequest::optionIsTrue(const char *key) const
{
    const Json &value = option(key);
    // The type test comes first, so 1 or "true" answers false and get<bool>() never meets another
    // type.
    return value.is_boolean() && value.get<bool>();
}
