#include "serial_unit_list.h"

#include <QUrlQuery>

#include <optional>

#include "common/error_texts.h"
#include "common/http_error.h"

namespace {

HttpError fieldRefusal(const char *field, const char *message)
{
    Json errors = Json::object();
    errors[field] = Json::array({message});
    return HttpError::fieldErrors(errors);
}

std::optional<bool> availableFilter(const HttpRequest &request)
{
    if (!request.hasQueryItem(QStringLiteral("available")))
        return std::nullopt;
    const QString value = request.queryValue(QStringLiteral("available")).toLower();
    if (value == QLatin1String("true") || value == QLatin1String("1"))
        return true;
    if (value == QLatin1String("false") || value == QLatin1String("0"))
        return false;
    throw fieldRefusal("available", "Select a valid choice: true or false.");
}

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
    if (page > 1)
        query.addQueryItem(QStringLiteral("page"), QString::number(page));
    const QString encoded = query.query(QUrl::FullyEncoded);
    const QString target = encoded.isEmpty() ? request.path() : request.path() + QLatin1Char('?') + encoded;
    if (!settings.absoluteNext)
        return target;
    return (settings.nextBase.isEmpty() ? serverBase : settings.nextBase) + target;
}

}  // namespace

CollectionSchema SerialUnitList::schema()
{
    return CollectionSchema(QString::fromLatin1(Kind))
        .require({QStringLiteral("serial"), QStringLiteral("product"), QStringLiteral("branch"),
                  QStringLiteral("status")})
        .filterBy({QStringLiteral("product"), QStringLiteral("branch"), QStringLiteral("status")});
}

HttpReply SerialUnitList::list(const RecordStore &records, const ListSettings &settings,
                               const QString &serverBase, const RequestScope &scope,
                               const HttpRequest &request)
{
    QList<RecordFilter> filters;
    for (const char *field : {"product", "branch", "status"}) {
        const QString name = QString::fromLatin1(field);
        if (request.hasQueryItem(name))
            filters.append({name, request.queryValue(name)});
    }
    const std::optional<bool> available = availableFilter(request);
    const QString search = request.queryValue(QStringLiteral("search")).trimmed();
    const qint64 pageSize = qMin<qint64>(
        wholeNumber(request, QStringLiteral("page_size"), settings.pageSize,
                    fieldRefusal("page_size", error_texts::validInteger)),
        settings.maxPageSize);
    const qint64 page = wholeNumber(request, QStringLiteral("page"), 1,
                                    HttpError::detail(404, QStringLiteral("Invalid page.")));

    QList<Json> matching;
    for (Json &unit : records.list(scope.business, QString::fromLatin1(Kind), filters, 0, -1)) {
        const bool isAvailable = json_value::stringAt(unit, "status") == QLatin1String("available");
        if (available && *available != isAvailable)
            continue;
        if (!search.isEmpty() && !json_value::stringAt(unit, "serial").contains(search, Qt::CaseInsensitive))
            continue;
        matching.append(std::move(unit));
    }

    const qint64 count = matching.size();
    const qint64 offset = (page - 1) * pageSize;
    if (page > 1 && offset >= count)
        throw HttpError::detail(404, QStringLiteral("Invalid page."));
    Json results = Json::array();
    for (qint64 i = offset; i < qMin(count, offset + pageSize); ++i)
        results.push_back(std::move(matching[i]));

    Json reply = Json::object();
    reply["count"] = count;
    reply["next"] = offset + pageSize < count
                        ? Json(pageAddress(request, settings, serverBase, page + 1).toStdString())
                        : Json();
    reply["previous"] = page > 1 ? Json(pageAddress(request, settings, serverBase, page - 1).toStdString())
                                 : Json();
    reply["results"] = std::move(results);
    return HttpReply::json(200, reply);
}
