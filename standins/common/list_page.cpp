/*
 * Cuts one page out of a finished list and wraps it with the total count and links to its
 * neighbours. The page size and number are read from the query first, and a bad value throws
 * before any record is touched. Links repeat the request's own query with only the page changed,
 * so filters and page size carry over.
 */
#include "common/list_page.h"

#include <QUrlQuery>

#include "common/error_texts.h"
#include "common/http_error.h"

namespace {

// An absent field gives the fallback; text that is not a number, or a number below 1, throws the
// caller's refusal, since the two fields answer with different statuses.
qint64 wholeNumber(const HttpRequest &request, const QString &key, qint64 fallback, const HttpError &refusal)
{
    if (!request.hasQueryItem(key))
        return fallback;
    bool ok = false;
    const qint64 value = request.queryValue(key).toLongLong(&ok);
    if (!ok || value < 1)
        throw refusal;
    return value;
}

QString pageAddress(const HttpRequest &request, const ListSettings &settings, const QString &serverBase,
                    qint64 page)
{
    QUrlQuery query = request.query();
    query.removeAllQueryItems(QStringLiteral("page"));
    // The first page is addressed without a page field, so "previous" on page 2 has none.
    if (page > 1)
        query.addQueryItem(QStringLiteral("page"), QString::number(page));
    const QString encoded = query.query(QUrl::FullyEncoded);
    const QString target = encoded.isEmpty() ? request.path() : request.path() + QLatin1Char('?') + encoded;
    if (!settings.absoluteNext)
        return target;
    return (settings.nextBase.isEmpty() ? serverBase : settings.nextBase) + target;
}

}  // namespace

HttpReply listPage(QList<Json> records, const HttpRequest &request, const ListSettings &settings,
                   const QString &serverBase)
{
    Json sizeError = Json::object();
    sizeError["page_size"] = Json::array({error_texts::validInteger});
    // A size above the maximum is lowered to it, not refused.
    const qint64 pageSize = qMin<qint64>(
        wholeNumber(request, QStringLiteral("page_size"), settings.pageSize, HttpError::fieldErrors(sizeError)),
        settings.maxPageSize);
    const qint64 page = wholeNumber(request, QStringLiteral("page"), 1,
                                    HttpError::detail(404, QStringLiteral("Invalid page.")));

    const qint64 count = records.size();
    const qint64 offset = (page - 1) * pageSize;
    // Page 1 is let through even when the list is empty. With 45 records and a size of 20, page 3
    // starts at 40 and is served, while page 4 would start at 60 and answers 404.
    if (page > 1 && offset >= count)
        throw HttpError::detail(404, QStringLiteral("Invalid page."));
    Json results = Json::array();
    for (qint64 i = offset; i < qMin(count, offset + pageSize); ++i)
        results.push_back(std::move(records[i]));

    Json reply = Json::object();
    reply["count"] = count;
    // Null when this page reaches the end exactly: with 40 records and a size of 20, page 2 gives
    // 40 < 40, which is false.
    reply["next"] = offset + pageSize < count
                        ? Json(pageAddress(request, settings, serverBase, page + 1).toStdString())
                        : Json();
    reply["previous"] = page > 1 ? Json(pageAddress(request, settings, serverBase, page - 1).toStdString())
                                 : Json();
    reply["results"] = std::move(results);
    return HttpReply::json(200, reply);
}
