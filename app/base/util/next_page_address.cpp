#include "base/util/next_page_address.h"

#include <QUrl>

#include "core/format_error.h"
#include "core/http_address.h"

QString nextPageAddress(const QString &next, const QString &serverBase)
{
    // A scheme-relative address ("//host/...") names a host too, so it is checked like a full one.
    if (!http::hasScheme(next) && !next.startsWith(QLatin1String("//")))
        return next;
    const QUrl resolved = http::resolve(serverBase, next);
    if (!http::sameOrigin(resolved, QUrl(serverBase)))
        throw FormatError(QStringLiteral("Invalid pagination address"));
    return resolved.toString(QUrl::FullyEncoded);
}
