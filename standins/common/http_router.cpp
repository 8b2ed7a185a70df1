/*
 * Keeps routes in the order they were added and tries them in that order for each request.
 * Patterns are split once, when added, and compared segment by segment with the decoded path.
 * dispatch and serves share the same matching, so they agree on which paths exist.
 */
#include "common/http_router.h"

#include "common/http_error.h"

void HttpRouter::add(const QList<QByteArray> &methods, const QString &pattern, RouteHandler handler,
                     RouteCheck check)
{
    Route route;
    route.methods = methods;
    route.segments = pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Splitting drops empty parts and with them the final slash, so it is remembered separately
    // and compared in matches().
    route.trailingSlash = pattern.endsWith(QLatin1Char('/'));
    route.handler = std::move(handler);
    route.check = std::move(check);
    m_routes.append(std::move(route));
}

bool HttpRouter::matches(const Route &route, const HttpRequest &request,
                         QHash<QString, QString> &params)
{
    const QStringList &segments = request.segments();
    if (segments.size() != route.segments.size())
        return false;
    if (request.path().endsWith(QLatin1Char('/')) != route.trailingSlash)
        return false;
    // Empty segments ("//") were dropped when splitting; such a path is not one of ours.
    if (request.path().contains(QLatin1String("//")))
        return false;
    // Callers pass the same hash for route after route, and a route that failed halfway may have
    // left values in it.
    params.clear();
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString &expected = route.segments.at(i);
        if (expected.startsWith(QLatin1Char('{')) && expected.endsWith(QLatin1Char('}')))
            params.insert(expected.mid(1, expected.size() - 2), segments.at(i));
        else if (expected != segments.at(i))
            return false;
    }
    // The check runs last, when every placeholder has its value.
    return !route.check || route.check(params);
}

bool HttpRouter::serves(const HttpRequest &request) const
{
    QHash<QString, QString> params;
    for (const Route &route : m_routes) {
        if (matches(route, request, params))
            return true;
    }
    return false;
}

HttpReply HttpRouter::dispatch(const HttpRequest &request) const
{
    QList<QByteArray> allowed;
    QHash<QString, QString> params;
    for (const Route &route : m_routes) {
        if (!matches(route, request, params))
            continue;
        // A wrong method does not end the search, since a later route may serve the same path with
        // this method. Until one does, the methods seen are gathered for the Allow header, each
        // once.
        if (route.methods.contains(request.method())) {
            HttpRequest routed = request;
            routed.setParams(params);
            return route.handler(routed);
        }
        for (const QByteArray &method : route.methods) {
            if (!allowed.contains(method))
                allowed.append(method);
        }
    }
    if (allowed.isEmpty())
        throw HttpError::notFound();
    HttpReply reply = HttpReply::detail(
        405, QStringLiteral("Method \"%1\" not allowed.").arg(QString::fromLatin1(request.method())));
    reply.withHeader("Allow", allowed.join(", "));
    throw HttpError(reply);
}
