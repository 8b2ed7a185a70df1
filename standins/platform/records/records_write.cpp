/*
 * Helpers shared by the record writes: running a write once, building refusals, and reading
 * records and fields.
 */
#include "records_write.h"

namespace records_write {

// The key is the body's "id", or "operation_id" when that is empty. The transaction opens before
// perform can run, so its writes fall inside it; an exception leaves before the commit.
HttpReply once(RecordsContext &context, const RequestScope &scope, const HttpRequest &request, const Json &body,
               const std::function<HttpReply()> &perform)
{
    QString key = json_value::stringAt(body, "id");
    if (key.isEmpty())
        key = json_value::stringAt(body, "operation_id");
    SqliteTransaction transaction(context.db);
    const HttpReply reply = context.collections.idempotent(scope, request, body, key, perform);
    transaction.commit();
    return reply;
}

HttpError fieldRefusal(const char *field, const QString &text)
{
    Json errors = Json::object();
    errors[field] = Json::array({text.toStdString()});
    return HttpError::fieldErrors(errors);
}

HttpError conflict(const QString &text)
{
    return HttpError::detail(409, text);
}

// Returns a copy, so changes to it must be written back. A missing record ends as 404.
Json existing(RecordsContext &context, const RequestScope &scope, const QString &kind, const QString &id)
{
    std::optional<Json> found = context.records.find(scope.business, kind, id);
    if (!found)
        throw HttpError::notFound();
    return *found;
}

QString text(const Json &body, const char *field)
{
    return json_value::stringAt(body, field).trimmed();
}

std::string s(const QString &text)
{
    return text.toStdString();
}

}  // namespace records_write
