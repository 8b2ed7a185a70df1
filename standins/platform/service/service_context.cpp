/*
 * Gives the endpoint classes their record access and their input checks. The context methods
 * mostly forward to the record store and desk_rules, adding the decision of what a missing record
 * means: nothing, a 404 or a field error. The service_rules functions work on one Json object of
 * errors that a handler passes from check to check and hands to refuseIfAny() at the end. A value
 * returned by a check may be relied on only after that call.
 */
#include "service_context.h"

#include <QTimeZone>

#include "common/error_texts.h"
#include "common/simple_pdf.h"

using namespace service_rules;

QString ServiceContext::actorName(const RequestScope &scope) const
{
    return json_value::stringAt(scope.actor, "username");
}

bool ServiceContext::branchAllows(const QString &business, const QString &branch, const QString &module) const
{
    // branchRuns() yields a callable for the business, which is then asked about the one branch
    // and module.
    return m_desks.branchRuns(business)(branch, module);
}

std::optional<Json> ServiceContext::find(const QString &business, const QString &kind,
                                         const QString &id) const
{
    // An empty id, as reference() gives for a missing field, counts as not found without asking
    // the store.
    if (id.isEmpty())
        return std::nullopt;
    return records().find(business, kind, id);
}

Json ServiceContext::record(const QString &business, const QString &kind, const QString &id) const
{
    std::optional<Json> found = find(business, kind, id);
    if (!found)
        throw HttpError::notFound();
    return *found;
}

QList<Json> ServiceContext::all(const QString &business, const QString &kind) const
{
    return records().list(business, kind, {}, 0, -1);
}

// An empty result comes with an entry in "errors", so after refuseIfAny() the caller may
// dereference the optional.
std::optional<Json> ServiceContext::referenced(const QString &business, const QString &kind, const Json &body,
                                               const char *field, Json &errors) const
{
    const QString id = reference(body, field);
    if (id.isEmpty()) {
        addError(errors, field, QString::fromLatin1(error_texts::required));
        return std::nullopt;
    }
    std::optional<Json> found = find(business, kind, id);
    if (!found)
        addError(errors, field, QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(id));
    return found;
}

// The record is taken by value, so the caller's own object is not updated; whoever goes on working
// with the record needs the returned one.
Json ServiceContext::save(const QString &business, const QString &kind, Json record) const
{
    desk_rules::store(records(), business, kind, record);
    return record;
}

Json ServiceContext::insert(const QString &business, const QString &kind, Json record) const
{
    // Overwrites any revision the caller set. The record must already carry its "id", since at()
    // below throws without one.
    record["revision"] = 1;
    records().insert(business, kind, json_value::text(record.at("id")), record);
    return record;
}

QList<Json> ServiceContext::staffOptions(const QString &business, const QString &branch) const
{
    QList<Json> options;
    for (const Json &member : all(business, QStringLiteral("staff"))) {
        // Only an explicit false makes a member inactive; a record without the field counts as
        // active.
        if (member.value("is_active", Json(true)) == Json(false) || reference(member, "branch") != branch)
            continue;
        Json option = Json::object();
        option["id"] = member.value("id", Json());
        option["name"] = member.value("name", Json(""));
        options.append(std::move(option));
    }
    return options;
}

HttpReply ServiceContext::once(const RequestScope &scope, const HttpRequest &request, const Json &body,
                               const char *keyField, const std::function<Json()> &perform, int status) const
{
    return desk_rules::writeOnce(m_desks.db, m_desks.collections, scope, request, body, keyField, perform,
                                 status);
}

QString ServiceContext::nextReference(const QString &business, const QString &kind,
                                      const QString &prefix) const
{
    return desk_rules::nextReference(records(), business, kind, prefix);
}

QDate ServiceContext::localDate(const QDateTime &moment)
{
    // The day changes at midnight in Nairobi, three hours ahead of UTC: 21:30 UTC already belongs
    // to the next date.
    return moment.toTimeZone(QTimeZone("Africa/Nairobi")).date();
}

QDate ServiceContext::today() const
{
    return localDate(clock().now());
}

QString ServiceContext::isoText(const QDateTime &moment)
{
    // Times are stored in UTC with milliseconds, so 09:00 in Nairobi is written as 06:00:00.000Z.
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

namespace service_rules {

void addError(Json &errors, const char *field, const QString &text)
{
    // Each field holds a list, so several errors on one field are kept side by side.
    if (!errors.contains(field))
        errors[field] = Json::array();
    errors[field].push_back(s(text));
}

// Builds the error but does not throw it; the caller writes "throw refusal(...)".
HttpError refusal(const char *field, const QString &text)
{
    Json errors = Json::object();
    addError(errors, field, text);
    return HttpError::fieldErrors(errors);
}

void refuseIfAny(const Json &errors)
{
    if (!errors.empty())
        throw HttpError::fieldErrors(errors);
}

// A value that is not a string reads as absent, without an error.
QString optionalText(const Json &body, const char *field)
{
    const auto found = body.find(field);
    return found != body.end() && found->is_string() ? json_value::text(*found).trimmed() : QString();
}

// Tells apart a missing or null field, a wrong type, a blank text and one that is too long. A text
// that is too long is still returned, so only the errors show whether the result is valid.
QString requiredText(const Json &body, const char *field, Json &errors, int maxLength)
{
    const auto found = body.find(field);
    if (found == body.end() || found->is_null()) {
        addError(errors, field, QString::fromLatin1(error_texts::required));
        return QString();
    }
    if (!found->is_string()) {
        addError(errors, field, QString::fromLatin1(error_texts::notString));
        return QString();
    }
    const QString text = json_value::text(*found).trimmed();
    if (text.isEmpty())
        addError(errors, field, QString::fromLatin1(error_texts::blank));
    else if (maxLength > 0 && text.size() > maxLength)
        addError(errors, field,
                 QStringLiteral("Ensure this field has no more than %1 characters.").arg(maxLength));
    return text;
}

std::optional<QDateTime> readTime(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const QDateTime moment = QDateTime::fromString(json_value::text(value), Qt::ISODateWithMs);
    if (!moment.isValid())
        return std::nullopt;
    // An offset in the text is resolved here: 09:00+03:00 becomes 06:00 UTC.
    return moment.toUTC();
}

std::optional<QDateTime> requiredTime(const Json &body, const char *field, Json &errors)
{
    const Json &value = body.value(field, Json());
    // A missing field and an explicit null give the same "required" error, while an unreadable
    // value gets the format error below.
    if (value.is_null()) {
        addError(errors, field, QString::fromLatin1(error_texts::required));
        return std::nullopt;
    }
    std::optional<QDateTime> moment = readTime(value);
    if (!moment)
        addError(errors, field, QStringLiteral("Datetime has wrong format. Use ISO 8601."));
    return moment;
}

QString words(const QString &key)
{
    // replace() changes the string in place, hence the copy.
    return QString(key).replace(QLatin1Char('_'), QLatin1Char(' '));
}

HttpReply pdf(const QString &title, const QStringList &lines)
{
    // The empty string leaves a blank line between the title and the text.
    return HttpReply(200, simple_pdf::document(QStringList{title, QString()} + lines), "application/pdf");
}

}  // namespace service_rules
