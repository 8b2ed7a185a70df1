#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <utility>

// Building request addresses. Ids and search texts come from records and users, so they are
// always percent-encoded here and never pasted into an address: an id holding "/", "?" or "#"
// must not be able to reach another path or add a query.
namespace http {

// Query fields in the order they are written.
using QueryItems = QList<std::pair<QString, QString>>;

// One path segment with everything outside the unreserved characters percent-encoded; a segment
// that is "." or ".." is sent as one that names nothing, so it cannot step out of the path.
QString encodeSegment(const QString &segment);

// "/api/" + the encoded segments joined with "/" + "/": apiPath({"products", id}).
QString apiPath(const QStringList &segments);

// "name=value&..." with names and values percent-encoded (a "+" travels as %2B, a blank as %20).
QString queryString(const QueryItems &items);

// True when the address names a scheme ("https://host/x"); a path or a scheme-relative
// address ("//host/x") does not.
bool hasScheme(const QString &address);

// The full address of a request: an address with a scheme stands alone; a scheme-relative one
// takes the base's scheme and names its own host; anything else is a path appended to the base
// (so a base with a path prefix keeps it).
QUrl resolve(const QString &base, const QString &address);

// Scheme, host and port (with the scheme's default port filled in) are equal.
bool sameOrigin(const QUrl &a, const QUrl &b);

}  // namespace http
