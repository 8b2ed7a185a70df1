/*
 * Checks the fields of a desk request, looks up the records it names and refuses bad input by
 * throwing, so callers can use a returned value without testing it again. The refusals go through
 * refuse and refuseDetail, which never return. A change usually reads a record, compares its
 * revision with checkRevision and hands it to store, which moves that revision on for the next
 * client. Cash and noncash security takes two steps in order: securityMovement reads the body,
 * then requireMovementCustody checks it against the branch and shift.
 */
#include "platform/rentals/desk_rules.h"

#include <QUrl>

#include <algorithm>

#include "common/error_texts.h"
#include "common/http_error.h"

namespace desk_rules {

std::string s(const QString &text)
{
    return text.toStdString();
}

void refuse(const char *field, const QString &text)
{
    Json errors = Json::object();
    errors[field] = Json::array({s(text)});
    throw HttpError::fieldErrors(errors);
}

void refuseDetail(int status, const QString &text)
{
    throw HttpError::detail(status, text);
}

// Turns away the employee role alone, while requireAdministrator lets the administrator role alone
// pass.
void requireNotEmployee(const RequestScope &scope)
{
    if (json_value::stringAt(scope.actor, "role") == QLatin1String("employee"))
        refuseDetail(403, QStringLiteral("You do not have permission to perform this action."));
}

void requireAdministrator(const RequestScope &scope)
{
    if (json_value::stringAt(scope.actor, "role") != QLatin1String("administrator"))
        refuseDetail(403, QStringLiteral("You do not have permission to perform this action."));
}

HttpReply writeOnce(SqliteDatabase &db, CollectionService &collections, const RequestScope &scope,
                    const HttpRequest &request, const Json &body, const char *keyField,
                    const std::function<Json()> &perform, int status)
{
    const QString key = textAt(body, keyField);
    // The key is checked before the transaction opens, because without one a repeated request
    // could not be recognised.
    if (key.isEmpty())
        refuse(keyField, QString::fromLatin1(error_texts::required));
    SqliteTransaction transaction(db);
    // perform runs inside the transaction that also covers the idempotent bookkeeping. An
    // exception thrown by it leaves this function before the commit.
    const HttpReply reply = collections.idempotent(scope, request, body, key, [&] {
        return HttpReply::json(status, perform());
    });
    transaction.commit();
    return reply;
}

QString textAt(const Json &body, const char *field)
{
    const auto found = body.find(field);
    return found == body.end() || found->is_null() ? QString() : json_value::text(*found);
}

QString formQueryValue(const HttpRequest &request, const QString &key)
{
    QString encoded = request.query().queryItemValue(key, QUrl::FullyEncoded);
    // Plus signs must become spaces before the percent decoding. In "a+b%2Bc" the first plus turns
    // into a space and %2B then decodes to a real plus, giving "a b+c"; the other order would lose
    // that plus.
    encoded.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(encoded.toUtf8());
}

QString trimmedAt(const Json &body, const char *field)
{
    return json_value::stringAt(body, field).trimmed();
}

// The lookup is bound to the business, so an id that exists only in another business is refused
// like an unknown one. A missing or null field gets the "required" text instead.
Json requireRecord(const RecordStore &records, const QString &business, const QString &kind,
                   const Json &body, const char *field)
{
    const QString id = textAt(body, field);
    if (id.isEmpty())
        refuse(field, QString::fromLatin1(error_texts::required));
    const std::optional<Json> record = records.find(business, kind, id);
    if (!record)
        refuse(field, QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(id));
    return *record;
}

SaleAmount money(const Json &body, const char *field, bool positive)
{
    const auto found = body.find(field);
    if (found == body.end() || found->is_null())
        refuse(field, QString::fromLatin1(error_texts::required));
    const std::optional<SaleAmount> amount = SaleAmount::from(*found);
    if (!amount)
        refuse(field, QString::fromLatin1(error_texts::validNumber));
    // Zero passes unless positive is set: a damage charge may be 0, a security movement may not.
    if (amount->sign() < 0 || (positive && amount->sign() == 0))
        refuse(field, positive ? QStringLiteral("Enter an amount above zero.")
                               : QStringLiteral("Enter an amount of zero or more."));
    // An amount with more than two places differs from itself rounded to cents. 12.50 passes,
    // 12.345 is refused instead of being rounded silently.
    if (!(amount->cents() == *amount))
        refuse(field, QStringLiteral("Ensure that there are no more than 2 decimal places."));
    return *amount;
}

qint64 wholeNumber(const Json &body, const char *field, qint64 minimum)
{
    const auto found = body.find(field);
    // The JSON type decides, not the value: 3 is accepted, while 3.0 and "3" are refused.
    if (found == body.end() || !found->is_number_integer())
        refuse(field, QString::fromLatin1(error_texts::validInteger));
    const qint64 value = found->get<qint64>();
    if (value < minimum)
        refuse(field, QStringLiteral("Ensure this value is greater than or equal to %1.").arg(minimum));
    return value;
}

bool flag(const Json &body, const char *field)
{
    const auto found = body.find(field);
    if (found == body.end() || !found->is_boolean())
        refuse(field, QStringLiteral("Must be a valid boolean."));
    return found->get<bool>();
}

void checkRevision(const Json &body, const Json &record)
{
    const auto revision = body.find("revision");
    if (revision == body.end() || !revision->is_number_integer())
        refuse("revision", QString::fromLatin1(error_texts::validInteger));
    // A record without a revision counts as 0, the same default that store uses. If two clients
    // both read revision 4 and the first one saves, the record holds 5 and the second client's 4
    // gets the 409.
    if (revision->get<qint64>() != record.value("revision", 0LL))
        refuseDetail(409, QStringLiteral("This record was changed by someone else. Reload it and try again."));
}

// The fields are checked in the order kind, method, amount, and the first bad one is reported. The
// shift is carried over as sent, since whether it is needed depends on the method;
// requireMovementCustody decides that. The kind "applied" cannot be sent here.
SecurityMovement securityMovement(const Json &body)
{
    static const QStringList kinds = {QStringLiteral("received"), QStringLiteral("refunded")};
    static const QStringList methods = {QStringLiteral("cash"), QStringLiteral("mpesa"), QStringLiteral("bank"),
                                        QStringLiteral("card")};
    SecurityMovement movement;
    movement.kind = json_value::stringAt(body, "kind");
    movement.method = json_value::stringAt(body, "method");
    if (!kinds.contains(movement.kind))
        refuse("kind", QStringLiteral("\"%1\" is not a valid choice.").arg(movement.kind));
    if (!methods.contains(movement.method))
        refuse("method", QStringLiteral("\"%1\" is not a valid choice.").arg(movement.method));
    movement.amount = money(body, "amount", true);
    movement.reference = trimmedAt(body, "reference");
    movement.shift = body.value("shift", Json());
    return movement;
}

void requireMovementCustody(const RecordStore &records, const RequestScope &scope, const SecurityMovement &movement,
                            const QString &branch, const QString &branchName)
{
    // Noncash movements are done after the reference check, so a shift sent with them is not
    // looked up.
    if (movement.method != QLatin1String("cash")) {
        if (movement.reference.isEmpty())
            refuse("reference", QStringLiteral("Enter the provider or bank reference of this noncash movement."));
        return;
    }
    const QString id = movement.shift.is_null() ? QString() : json_value::text(movement.shift);
    const std::optional<Json> shift = id.isEmpty() ? std::nullopt
                                                   : records.find(scope.business, QStringLiteral("shifts"), id);
    // The shift has to exist, be unclosed, and match both the branch and the acting user. Ids are
    // compared as text, so a number and its text form match. Each failure gives the same answer,
    // which tells the user to open a shift.
    const bool usable = shift && shift->value("closed_at", Json()).is_null()
                        && textAt(*shift, "branch") == branch
                        && textAt(*shift, "user") == json_value::text(scope.actor.value("id", Json()));
    if (!usable)
        refuse("shift", QStringLiteral("Cash needs your open shift in %1. Open a shift there first.").arg(branchName));
}

QString nextReference(const RecordStore &records, const QString &business, const QString &kind,
                      const QString &prefix)
{
    const qint64 count = records.count(business, kind, {});
    // Four digits are a minimum width: with 6 records stored the next number is 0007, with 9999 it
    // is 10000.
    return prefix + QStringLiteral("%1").arg(count + 1, 4, 10, QLatin1Char('0'));
}

// Changes the caller's record too, so a record returned after this call already shows the revision
// the client must send next.
void store(RecordStore &records, const QString &business, const QString &kind, Json &record)
{
    record["revision"] = record.value("revision", 0LL) + 1;
    records.replace(business, kind, json_value::text(record.at("id")), record);
}

QList<Json> newestFirst(QList<Json> records)
{
    // Only reverses the list and compares no dates, so the records must come in oldest first.
    std::reverse(records.begin(), records.end());
    return records;
}

HttpReply pdfReply(const QByteArray &pdf, const QString &name)
{
    HttpReply reply(200, pdf, "application/pdf");
    // The extension is added here, so name is passed without it.
    reply.withHeader("Content-Disposition", "attachment; filename=\"" + name.toLatin1() + ".pdf\"");
    return reply;
}

}  // namespace desk_rules
