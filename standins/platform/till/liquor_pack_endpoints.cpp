/*
 * Answers a barcode lookup by reading the packs of the caller's business one by one until one
 * matches. The request is resolved to a business scope first, and both the branch check and the
 * pack search stay within it.
 */
#include "platform/till/liquor_pack_endpoints.h"

#include <QUrl>

#include "common/http_error.h"
#include "platform/rentals/desk_rules.h"

namespace {

// A query value as a web form writes it: "+" is a blank.
QString formQueryValue(const HttpRequest &request, const QString &key)
{
    // The value is fetched still encoded so a typed plus and a blank stay apart. "a+b%2Bc" becomes
    // "a%20b%2Bc" and then "a b+c"; decoding first would turn both into blanks.
    QString raw = request.query().queryItemValue(key, QUrl::FullyEncoded);
    raw.replace(QLatin1Char('+'), QStringLiteral("%20"));
    return QUrl::fromPercentEncoding(raw.toUtf8());
}

}  // namespace

void LiquorPackEndpoints::install()
{
    m_desks.server.router().add({"GET"}, QStringLiteral("/api/industry/liquor/resolve/"),
                                [this](const HttpRequest &request) { return resolve(request); });
}

HttpReply LiquorPackEndpoints::resolve(const HttpRequest &request) const
{
    const RequestScope scope = m_desks.resolve(request);
    const QString barcode = formQueryValue(request, QStringLiteral("barcode"));
    const QString branch = request.queryValue(QStringLiteral("branch"));
    // The branch is optional and only checked for existence; it does not narrow the search.
    if (!branch.isEmpty() && !m_desks.records.find(scope.business, QStringLiteral("branches"), branch))
        desk_rules::refuse("branch", QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(branch));
    for (const Json &pack : m_desks.records.list(scope.business, QStringLiteral("liquor_packs"), {}, 0, -1)) {
        // An empty barcode matches no pack and so ends in the 404.
        if (desk_rules::textAt(pack, "barcode") == barcode && !barcode.isEmpty())
            return HttpReply::json(200, Json{{"product", pack.value("product", Json())},
                                             {"factor", pack.value("factor", Json("1"))},
                                             {"label", pack.value("label", Json(""))}});
    }
    throw HttpError::detail(404, QStringLiteral("No pack uses this barcode."));
}
