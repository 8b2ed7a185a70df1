/*
 * Answers the listing of one business's serial units. The equal-field filters go into the store
 * query, while availability and search are tested here on the records it returns. The page is cut
 * last, from the units that passed, so paging works on the filtered list.
 */
#include "serial_unit_list.h"

#include <optional>

#include "common/error_texts.h"
#include "common/http_error.h"
#include "common/list_page.h"

namespace {

HttpError fieldRefusal(const char *field, const char *message)
{
    Json errors = Json::object();
    errors[field] = Json::array({message});
    return HttpError::fieldErrors(errors);
}

// An absent parameter gives nullopt, which means no filter, unlike false, which asks for units of
// any other status. Case is ignored, so "TRUE" works, but a parameter that is present with an
// empty value is refused.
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
        // Presence decides, not content: "?status=" filters on an empty status instead of being
        // skipped.
        if (request.hasQueryItem(name))
            filters.append({name, request.queryValue(name)});
    }
    const std::optional<bool> available = availableFilter(request);
    const QString search = request.queryValue(QStringLiteral("search")).trimmed();

    QList<Json> matching;
    for (Json &unit : records.list(scope.business, QString::fromLatin1(Kind), filters, 0, -1)) {
        const bool isAvailable = json_value::stringAt(unit, "status") == QLatin1String("available");
        if (available && *available != isAvailable)
            continue;
        if (!search.isEmpty() && !json_value::stringAt(unit, "serial").contains(search, Qt::CaseInsensitive))
            continue;
        // The unit is moved out of the temporary result list, so the loop variable cannot be
        // const.
        matching.append(std::move(unit));
    }

    return listPage(std::move(matching), request, settings, serverBase);
}
