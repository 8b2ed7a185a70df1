#include "base/util/page_address.h"

#include "core/format_error.h"
#include "core/http_address.h"

QString checkedPageAddress(const QString &serverAddress, const QString &next, const QString &refusal)
{
    if (http::hasScheme(next) && !http::sameOrigin(QUrl(next), QUrl(serverAddress)))
        throw FormatError(refusal);
    // A scheme-relative address ("//host/x") names a host too: it must be this one.
    if (next.startsWith(QLatin1String("//")) && !http::sameOrigin(http::resolve(serverAddress, next), QUrl(serverAddress)))
        throw FormatError(refusal);
    return next;
}
