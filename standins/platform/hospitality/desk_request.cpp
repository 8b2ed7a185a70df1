/*
 * Reads and checks fields of a JSON body and wraps the writing of records for the desks. The field
 * readers do not throw on bad input: they add a message under the field's name to a shared errors
 * object and return nothing or an empty text. A caller therefore reads its fields, calls
 * refuseIfAny once and uses the values after that, so that a user sees the problems together.
 * createOnce and changeOnce then run the caller's function inside desk_rules::writeOnce and store
 * its result.
 */
#include "platform/hospitality/desk_request.h"

#include <QDate>
#include <QRegularExpression>

#include "common/error_texts.h"
#include "common/http_error.h"
#include "platform/rentals/desk_rules.h"

namespace desk_request {

// Messages collect in an array per field, so a second problem with the same field is added to the
// first and does not replace it.
void addError(Json &errors, const char *field, const QString &text)
{
    if (!errors.contains(field))
        errors[field] = Json::array();
    errors[field].push_back(text.toStdString());
}


void refuseIfAny(const Json &errors)
{
    if (!errors.empty())
        throw HttpError::fieldErrors(errors);
}


namespace {

// Absent and null are treated alike: an error if required, otherwise silently nothing. Trimming
// comes before the blank and length tests, so surrounding spaces do not count towards maxLength; a
// maxLength of 0 or less switches that test off.
std::optional<QString> textField(const Json &body, const char *key, Json &errors, int maxLength, bool required)
{
    const auto found = body.find(key);
    if (found == body.end() || found->is_null()) {
        if (required)
            addError(errors, key, QString::fromLatin1(error_texts::required));
        return std::nullopt;
    }
    if (!found->is_string()) {
        addError(errors, key, QString::fromLatin1(error_texts::notString));
        return std::nullopt;
    }
    const QString text = json_value::text(*found).trimmed();
    if (required && text.isEmpty()) {
        addError(errors, key, QString::fromLatin1(error_texts::blank));
        return std::nullopt;
    }
    if (maxLength > 0 && text.size() > maxLength) {
        addError(errors, key, QStringLiteral("Ensure this field has no more than %1 characters.").arg(maxLength));
        return std::nullopt;
    }
    return text;
}

}  // namespace

QString requiredText(const Json &body, const char *key, Json &errors, int maxLength)
{
    return textField(body, key, errors, maxLength, true).value_or(QString());
}

QString optionalText(const Json &body, const char *key, Json &errors, int maxLength)
{
    return textField(body, key, errors, maxLength, false).value_or(QString());
}

std::optional<SaleAmount> quantity(const Json &body, const char *key, Json &errors, bool allowZero)
{
    const auto found = body.find(key);
    if (found == body.end() || found->is_null()) {
        addError(errors, key, QString::fromLatin1(error_texts::required));
        return std::nullopt;
    }
    const std::optional<SaleAmount> value = SaleAmount::from(*found);
    if (!value) {
        addError(errors, key, QString::fromLatin1(error_texts::validNumber));
        return std::nullopt;
    }
    // A negative value is refused in either case; allowZero decides about zero alone and picks the
    // matching message.
    if (value->sign() < 0 || (!allowZero && value->sign() == 0)) {
        addError(errors, key, allowZero ? QStringLiteral("Enter zero or more.") : QStringLiteral("Enter a number above zero."));
        return std::nullopt;
    }
    return value;
}

// Takes a JSON integer or a string holding one, with both bounds included. " 4 " gives 4, while
// the number 4.0 is refused as not an integer because JSON stores it as a float.
std::optional<qint64> wholeNumber(const Json &body, const char *key, Json &errors, qint64 low, qint64 high)
{
    const auto found = body.find(key);
    if (found == body.end() || found->is_null()) {
        addError(errors, key, QString::fromLatin1(error_texts::required));
        return std::nullopt;
    }
    std::optional<qint64> value;
    if (found->is_number_integer()) {
        value = found->get<qint64>();
    } else if (found->is_string()) {
        bool ok = false;
        const qint64 parsed = json_value::text(*found).trimmed().toLongLong(&ok);
        if (ok)
            value = parsed;
    }
    if (!value) {
        addError(errors, key, QString::fromLatin1(error_texts::validInteger));
        return std::nullopt;
    }
    if (*value < low || *value > high) {
        addError(errors, key, QStringLiteral("Enter a whole number from %1 to %2.").arg(low).arg(high));
        return std::nullopt;
    }
    return value;
}

// An empty string counts as absent, so an optional date may be sent blank. With required false,
// nothing can come back without an error, and the caller has to test the result.
std::optional<QDate> date(const Json &body, const char *key, Json &errors, bool required)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const auto found = body.find(key);
    if (found == body.end() || found->is_null() || (found->is_string() && found->get_ref<const std::string &>().empty())) {
        if (required)
            addError(errors, key, QString::fromLatin1(error_texts::required));
        return std::nullopt;
    }
    const QString text = json_value::text(*found);
    const QDate value = QDate::fromString(text, Qt::ISODate);
    // The pattern insists on the bare YYYY-MM-DD form, and isValid catches what fits the form but
    // is no date, such as 2023-02-30.
    if (!found->is_string() || !pattern.match(text).hasMatch() || !value.isValid()) {
        addError(errors, key, QStringLiteral("Date has wrong format. Use one of these formats instead: YYYY-MM-DD."));
        return std::nullopt;
    }
    return value;
}








// Inserts or replaces depending on whether the id is already stored, without comparing revisions.
void put(RecordStore &records, const QString &business, const QString &kind, const Json &record)
{
    const QString id = json_value::text(record.value("id", Json()));
    if (records.find(business, kind, id))
        records.replace(business, kind, id, record);
    else
        records.insert(business, kind, id, record);
}

Json found(const RecordStore &records, const QString &business, const QString &kind, const QString &id)
{
    const std::optional<Json> record = records.find(business, kind, id);
    if (!record)
        throw HttpError::notFound();
    return *record;
}


// The body's id is both the key of the write and the id looked up for a clash. If make throws, put
// is not reached and no record is stored.
HttpReply createOnce(const DeskContext &desk, const RequestScope &scope, const HttpRequest &request,
                     const QString &kind, const std::function<Json(const Json &body)> &make)
{
    const Json body = request.jsonObjectBody();
    return desk_rules::writeOnce(desk.db, desk.collections, scope, request, body, "id", [&] {
        if (desk.records.find(scope.business, kind, desk_rules::textAt(body, "id")))
            desk_rules::refuse("id", QStringLiteral("A record with this id already exists."));
        Json record = make(body);
        put(desk.records, scope.business, kind, record);
        return record;
    }, 201);
}

// Works on its own copy of the record, so a refusal thrown by change leaves the stored one
// untouched.
HttpReply changeOnce(const DeskContext &desk, const RequestScope &scope, const HttpRequest &request,
                     const QString &kind, const QString &id,
                     const std::function<void(Json &record, const Json &body)> &change)
{
    const Json body = request.jsonObjectBody();
    return desk_rules::writeOnce(desk.db, desk.collections, scope, request, body, "operation_id", [&] {
        Json record = found(desk.records, scope.business, kind, id);
        // Must come before change, which may overwrite the whole record, its revision included.
        desk_rules::checkRevision(body, record);
        change(record, body);
        desk_rules::store(desk.records, scope.business, kind, record);
        return record;
    });
}

}  // namespace desk_request
