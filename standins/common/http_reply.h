#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include "common/json_value.h"

// One answer of a stand-in server: status, body and the headers that go with it. Handlers build
// replies; the server decides when (and whether) they are written to the connection.
class HttpReply {
public:
    HttpReply() = default;
    HttpReply(int status, QByteArray body, QByteArray contentType);

    static HttpReply json(int status, const Json &body);
    // The platform's usual error shape: {"detail": text}.
    static HttpReply detail(int status, const QString &text);
    // A refusal naming fields: {"field": ["message", ...], ...}.
    static HttpReply fieldErrors(const Json &errors);
    // The error pages a web server or proxy in front of the platform answers with.
    static HttpReply htmlPage(int status);
    static HttpReply plainText(int status, const QByteArray &text);
    static HttpReply empty(int status);

    int status() const { return m_status; }
    const QByteArray &body() const { return m_body; }
    const QByteArray &contentType() const { return m_contentType; }
    const QList<QPair<QByteArray, QByteArray>> &headers() const { return m_headers; }

    HttpReply &withHeader(const QByteArray &name, const QByteArray &value);

private:
    int m_status = 200;
    QByteArray m_body;
    QByteArray m_contentType;
    QList<QPair<QByteArray, QByteArray>> m_headers;
};
