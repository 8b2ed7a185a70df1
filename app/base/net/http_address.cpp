#include "base/net/http_address.h"

#include <QRegularExpression>

namespace http {

QString encodeSegment(const QString &segment)
{
    // "." and ".." as a whole segment are steps in the path that every URL parser removes (also
    // when written %2E, an encoded unreserved character): an id of ".." would name the parent
    // path. No record can be addressed by such an id, so it is sent as a segment that names
    // nothing ("%252E%252E" arrives as the text "%2E%2E") and the request stays where it was aimed.
    if (segment == QLatin1String(".") || segment == QLatin1String(".."))
        return QString(segment).replace(QLatin1Char('.'), QLatin1String("%252E"));
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

QString apiPath(const QStringList &segments)
{
    QString path = QStringLiteral("/api/");
    for (const QString &segment : segments)
        path += encodeSegment(segment) + QLatin1Char('/');
    return path;
}

QString queryString(const QueryItems &items)
{
    QStringList parts;
    parts.reserve(items.size());
    for (const auto &[name, value] : items)
        parts.append(encodeSegment(name) + QLatin1Char('=') + encodeSegment(value));
    return parts.join(QLatin1Char('&'));
}

bool hasScheme(const QString &address)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return scheme.match(address).hasMatch();
}

QUrl resolve(const QString &base, const QString &address)
{
    if (hasScheme(address))
        return QUrl(address);
    if (address.startsWith(QLatin1String("//")))
        return QUrl(base).resolved(QUrl(address));
    QString joined = base;
    while (joined.endsWith(QLatin1Char('/')))
        joined.chop(1);
    if (!address.isEmpty() && !address.startsWith(QLatin1Char('/')))
        joined += QLatin1Char('/');
    return QUrl(joined + address);
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto defaultPort = [](const QUrl &url) {
        const QString scheme = url.scheme().toLower();
        return scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    };
    return a.isValid() && b.isValid() && !a.host().isEmpty()
           && a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

}  // namespace http
