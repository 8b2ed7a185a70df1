#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include "common/json_value.h"

class QHttpServerRequest;

// A copy of one received request that outlives the server's own request object, with the path
// split into percent-decoded segments (so an id holding "/" stays one segment) and the values
// the router took from the path.
class HttpRequest {
public:
    HttpRequest() = default;
    static HttpRequest fromServerRequest(const QHttpServerRequest &request);
    // A request made inside the server, such as a queued command replayed through the
    // collections: method, path with optional query, headers and body.
    static HttpRequest make(const QByteArray &method, const QString &target,
                            const QList<QPair<QByteArray, QByteArray>> &headers = {},
                            const QByteArray &body = {});

    const QByteArray &method() const { return m_method; }
    // The path as received, still percent-encoded, without the query.
    const QString &path() const { return m_path; }
    // The path followed by "?" and the query when there is one, as received.
    QString target() const;
    const QStringList &segments() const { return m_segments; }
    const QUrlQuery &query() const { return m_query; }
    // The value of a query field, decoded as a web form writes it ("+" a blank, "%2B" a plus sign).
    QString queryValue(const QString &key) const;
    bool hasQueryItem(const QString &key) const { return m_query.hasQueryItem(key); }

    // Header lookup ignores case; an absent header gives an empty array.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    const QList<QPair<QByteArray, QByteArray>> &headers() const { return m_headers; }

    const QByteArray &body() const { return m_body; }
    // The body read as JSON; an empty body reads as an empty object. Bad JSON throws an
    // HttpError 400 {"detail": "JSON parse error - ..."}.
    Json jsonBody() const;
    // Like jsonBody, but the body must be an object (400 with "non_field_errors" otherwise).
    Json jsonObjectBody() const;

    void setParams(QHash<QString, QString> params) { m_params = std::move(params); }
    QString param(const QString &name) const { return m_params.value(name); }

private:
    QByteArray m_method;
    QString m_path;
    QStringList m_segments;
    QUrlQuery m_query;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QByteArray m_body;
    QHash<QString, QString> m_params;
};
