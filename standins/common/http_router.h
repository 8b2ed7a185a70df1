#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "common/http_reply.h"
#include "common/http_request.h"

using RouteHandler = std::function<HttpReply(const HttpRequest &)>;
// Decides whether the values taken from the path name something that exists; a route whose
// check fails does not match, so the path answers 404 rather than 405.
using RouteCheck = std::function<bool(const QHash<QString, QString> &)>;

// Routes paths to handlers. A pattern is a path whose segments are literals or "{name}"
// placeholders, such as "/api/{kind}/{id}/"; a placeholder takes one percent-decoded segment.
// The trailing "/" is part of the path, as the platform's paths all end in one.
class HttpRouter {
public:
    void add(const QList<QByteArray> &methods, const QString &pattern, RouteHandler handler,
             RouteCheck check = {});

    // Runs the first route whose pattern and method match. A path that matches some route but
    // not with this method answers 405 {"detail": "Method \"X\" not allowed."} with an Allow
    // header; a path that matches nothing answers 404 {"detail": "Not found."}. Exceptions of
    // the handler pass through.
    HttpReply dispatch(const HttpRequest &request) const;
    // Some route matches the path, whatever the method: dispatch answers it rather than 404.
    bool serves(const HttpRequest &request) const;

private:
    struct Route {
        QList<QByteArray> methods;
        QStringList segments;
        bool trailingSlash = true;
        RouteHandler handler;
        RouteCheck check;
    };

    static bool matches(const Route &route, const HttpRequest &request,
                        QHash<QString, QString> &params);

    QList<Route> m_routes;
};
