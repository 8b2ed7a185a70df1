/*
 * Gives the desk endpoints their common steps: resolving who calls, telling the business's date,
 * running a write in a transaction, storing records with revisions, and checking body fields. A
 * write goes through writeOnce or write into a handler, which collects field errors in one JSON
 * object, ends the request with throwIfAny when there are some, and then uses require,
 * checkRevision and save or insert. Refusals travel as thrown HttpError values, so a handler that
 * returns has succeeded. The field checks return a value even when they fail, so callers must run
 * throwIfAny before they rely on it.
 */
#include "platform/memberships/membership_desk_context.h"

#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

#include "common/error_texts.h"
#include "common/http_error.h"
#include "common/list_page.h"
#include "common/simple_pdf.h"
#include "platform/sale_amount.h"

namespace {

// The sample businesses keep their books in East Africa Time.
const char *BusinessTimeZone = "Africa/Nairobi";

}  // namespace

// The database, records, collections and server are held by reference, so they must outlive this
// object; only the resolver is owned.
MembershipDeskContext::MembershipDeskContext(SqliteDatabase &db, RecordStore &records, CollectionService &collections,
                         StandinServer &server, CollectionService::ScopeResolver resolve)
    : m_db(db), m_records(records), m_collections(collections), m_server(server), m_resolve(std::move(resolve))
{
}

QDateTime MembershipDeskContext::now() const
{
    // Time comes from the server's clock, not the system's, and today() and nowText() use the same
    // clock, so date rules and stored timestamps agree.
    return m_server.clock().now();
}

QDate MembershipDeskContext::today() const
{
    return dayOf(now());
}

QDate MembershipDeskContext::dayOf(const QDateTime &moment)
{
    // The day turns over at midnight in Nairobi, not in UTC: 22:30 UTC on 1 March is 01:30 on 2
    // March there, so the answer is 2 March.
    return moment.toTimeZone(QTimeZone(BusinessTimeZone)).date();
}

QString MembershipDeskContext::nowText() const
{
    return m_server.clock().nowText();
}

QString MembershipDeskContext::role(const RequestScope &scope)
{
    return json_value::stringAt(scope.actor, "role");
}

void MembershipDeskContext::requireAdministrator(const RequestScope &scope)
{
    if (role(scope) != QLatin1String("administrator"))
        throw HttpError::detail(403, QStringLiteral("Only an administrator may do this."));
}

void MembershipDeskContext::requireStaff(const RequestScope &scope)
{
    // A caller without a role is refused just as an employee is; every other role passes.
    if (role(scope) == QLatin1String("employee") || role(scope).isEmpty())
        throw HttpError::detail(403, QStringLiteral("Ask a supervisor or an administrator to do this."));
}

HttpReply MembershipDeskContext::write(const RequestScope &scope, const HttpRequest &request, const Json &body,
                             const QString &key, const std::function<HttpReply()> &perform)
{
    // The transaction opens before the idempotency check, so that check and the work of perform
    // share it. A thrown HttpError leaves before commit is reached.
    SqliteTransaction transaction(m_db);
    const HttpReply reply = m_collections.idempotent(scope, request, body, key, perform);
    transaction.commit();
    return reply;
}

HttpReply MembershipDeskContext::writeOnce(
    const HttpRequest &request, const char *keyField,
    const std::function<HttpReply(const RequestScope &scope, const Json &body)> &perform)
{
    // The scope is resolved before the body is parsed, so a caller the resolver rejects gets that
    // answer even when the body is malformed.
    const RequestScope scope = m_resolve(request);
    const Json body = request.jsonObjectBody();
    return write(scope, request, body, json_value::stringAt(body, keyField), [&] { return perform(scope, body); });
}

HttpReply MembershipDeskContext::page(QList<Json> records, const HttpRequest &request) const
{
    return listPage(std::move(records), request, m_collections.settings(), m_server.baseUrl());
}

Json MembershipDeskContext::require(const RequestScope &scope, const QString &kind, const QString &id) const
{
    // An empty id is answered as not found without a lookup. The search is bound to the caller's
    // business, so another business's record gives the same 404.
    std::optional<Json> record = id.isEmpty() ? std::nullopt : m_records.find(scope.business, kind, id);
    if (!record)
        throw HttpError::notFound();
    return *record;
}

Json MembershipDeskContext::save(const RequestScope &scope, const QString &kind, Json record)
{
    // Revision 3 becomes 4, and a record without one becomes 1. The caller's own copy keeps the
    // old number, so use the returned record for the reply and for later saves.
    record["revision"] = record.value("revision", 0LL) + 1;
    m_records.replace(scope.business, kind, json_value::text(record.at("id")), record);
    return record;
}

Json MembershipDeskContext::insert(const RequestScope &scope, const QString &kind, Json record)
{
    // Overwrites a revision that came with the record, so a client cannot choose the starting
    // number.
    record["revision"] = 1;
    m_records.insert(scope.business, kind, json_value::text(record.at("id")), record);
    return record;
}

Json MembershipDeskContext::newCustomerAccount(const RequestScope &scope, const Json &body, const QString &kind,
                                              const QString &alreadyText, Json &errors) const
{
    // Works in two rounds: errors in the form of the body end the request first, together with
    // those the caller already collected, and only then are records looked up. The second round is
    // one chain, so it reports a single problem: unknown customer, then an account already held,
    // then an id in use.
    const QString id = json_value::stringAt(body, "id");
    const QString customerId = membership_fields::reference(body, "customer", errors);
    if (id.isEmpty())
        membership_fields::addError(errors, "id", QString::fromLatin1(error_texts::required));
    membership_fields::throwIfAny(errors);
    const std::optional<Json> customer = m_records.find(scope.business, QStringLiteral("customers"), customerId);
    if (!customer)
        membership_fields::addError(errors, "customer",
                                    QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(customerId));
    else if (!m_records.list(scope.business, kind, {{QStringLiteral("customer"), customerId}}, 0, 1).isEmpty())
        membership_fields::addError(errors, "customer", alreadyText);
    else if (m_records.find(scope.business, kind, id))
        membership_fields::addError(errors, "id", QStringLiteral("An account with this id already exists."));
    // An unknown customer has added an error by now, so past this line the customer can be
    // dereferenced.
    membership_fields::throwIfAny(errors);
    Json account = Json::object();
    account["id"] = id.toStdString();
    account["customer"] = customerId.toStdString();
    account["customer_name"] = customer->value("name", Json());
    return account;
}

void MembershipDeskContext::checkRevision(const Json &record, const Json &body)
{
    // A missing, null or non-integer revision is a field error, while a well-formed but different
    // one is a conflict. With the record at revision 4, a body sending 3 was made from an older
    // copy and gets 409.
    const auto revision = body.find("revision");
    if (revision == body.end() || revision->is_null()) {
        Json errors = Json::object();
        errors["revision"] = Json::array({error_texts::required});
        throw HttpError::fieldErrors(errors);
    }
    if (!revision->is_number_integer()) {
        Json errors = Json::object();
        errors["revision"] = Json::array({error_texts::validInteger});
        throw HttpError::fieldErrors(errors);
    }
    if (revision->get<long long>() != record.value("revision", 0LL))
        throw HttpError::detail(409, QStringLiteral("This record was changed by someone else. Reload it and try again."));
}

HttpReply MembershipDeskContext::pdf(const QString &title, const QStringList &lines)
{
    // The title becomes the first line, followed by an empty line and then the given lines.
    return HttpReply(200, simple_pdf::document(QStringList{title, QString()} + lines), QByteArrayLiteral("application/pdf"));
}

QString MembershipDeskContext::formQueryValue(const HttpRequest &request, const QString &key)
{
    // The value is fetched still encoded so that a typed plus (%2B) can be told from a plus that
    // means a blank. Replacing must come before decoding: "a+b%2Bc" turns into "a%20b%2Bc" and
    // then "a b+c".
    QString raw = request.query().queryItemValue(key, QUrl::FullyEncoded);
    raw.replace(QLatin1Char('+'), QStringLiteral("%20"));
    return QUrl::fromPercentEncoding(raw.toUtf8());
}

namespace membership_fields {

void addError(Json &errors, const char *field, const QString &text)
{
    // Errors must be a JSON object. Each field holds an array, so a second error on the same field
    // is appended and does not replace the first.
    if (!errors.contains(field))
        errors[field] = Json::array();
    errors[field].push_back(text.toStdString());
}

void throwIfAny(const Json &errors)
{
    if (!errors.empty())
        throw HttpError::fieldErrors(errors);
}

HttpError refusal(const QString &text, const char *field)
{
    // Only builds the error; the caller has to throw it.
    Json errors = Json::object();
    addError(errors, field, text);
    return HttpError::fieldErrors(errors);
}

std::string s(const QString &text)
{
    return text.toStdString();
}

namespace {

// The value of a field that must be present and not null; nothing (with the error noted) else.
const Json *present(const Json &body, const char *field, Json &errors)
{
    // A missing field and a null one get different texts. The pointer returned at the end points
    // into body, so it is usable only while body lives and is unchanged.
    const auto found = body.find(field);
    if (found == body.end()) {
        addError(errors, field, QString::fromLatin1(error_texts::required));
        return nullptr;
    }
    if (found->is_null()) {
        addError(errors, field, QString::fromLatin1(error_texts::notNull));
        return nullptr;
    }
    return &*found;
}

}  // namespace

QString text(const Json &body, const char *field, Json &errors, bool required)
{
    const auto found = body.find(field);
    // An optional field that is missing or null passes silently, but one of the wrong type still
    // adds an error below.
    if (!required && (found == body.end() || found->is_null()))
        return QString();
    const Json *value = present(body, field, errors);
    if (!value)
        return QString();
    if (!value->is_string()) {
        addError(errors, field, QString::fromLatin1(error_texts::notString));
        return QString();
    }
    const QString trimmed = json_value::text(*value).trimmed();
    // Blankness is judged after trimming, so "   " fails a required field. For an optional field
    // it simply gives the empty text.
    if (required && trimmed.isEmpty())
        addError(errors, field, QString::fromLatin1(error_texts::blank));
    return trimmed;
}

QString reference(const Json &body, const char *field, Json &errors, bool nullable)
{
    const auto found = body.find(field);
    // Nullable excuses only a missing or null field; an empty string is still refused as blank
    // further down.
    if (nullable && (found == body.end() || found->is_null()))
        return QString();
    const Json *value = present(body, field, errors);
    if (!value)
        return QString();
    // Ids may arrive as text or as whole numbers, so 42 and "42" name the same record.
    if (!value->is_string() && !value->is_number_integer()) {
        addError(errors, field, QStringLiteral("Incorrect type. Expected pk value."));
        return QString();
    }
    const QString id = json_value::text(*value).trimmed();
    if (id.isEmpty())
        addError(errors, field, QString::fromLatin1(error_texts::blank));
    return id;
}

qint64 wholeNumber(const Json &body, const char *field, Json &errors, qint64 minimum, qint64 maximum)
{
    const Json *value = present(body, field, errors);
    if (!value)
        return 0;
    if (!value->is_number_integer()) {
        addError(errors, field, QString::fromLatin1(error_texts::validInteger));
        return 0;
    }
    // An unsigned value too big for qint64 would wrap to a negative number and be reported as too
    // small. It is replaced by maximum + 1 instead: with a maximum of 90, 18446744073709551615
    // becomes 91 and gets the "less than or equal" text.
    const qint64 number = value->is_number_unsigned() && value->get<std::uint64_t>() > std::uint64_t(maximum)
                              ? maximum + 1
                              : value->get<qint64>();
    if (number < minimum)
        addError(errors, field, QStringLiteral("Ensure this value is greater than or equal to %1.").arg(minimum));
    else if (number > maximum)
        addError(errors, field, QStringLiteral("Ensure this value is less than or equal to %1.").arg(maximum));
    // A number out of range is returned as it is, so only the noted error tells the caller not to
    // use it.
    return number;
}

QString money(const Json &body, const char *field, Json &errors, const QString &minimum)
{
    const Json *value = present(body, field, errors);
    if (!value)
        return QString();
    // Text is trimmed before parsing, and a JSON number is parsed directly. Booleans are refused
    // explicitly below, whatever the parse gave.
    const std::optional<SaleAmount> amount =
        value->is_string() ? SaleAmount::from(Json(json_value::text(*value).trimmed().toStdString())) : SaleAmount::from(*value);
    if (!amount || value->is_boolean()) {
        addError(errors, field, QString::fromLatin1(error_texts::validNumber));
        return QString();
    }
    // An amount with a third decimal, such as 12.345, differs from its value in cents and is
    // refused, not rounded.
    if (amount->cents() != *amount) {
        addError(errors, field, QStringLiteral("Ensure that there are no more than 2 decimal places."));
        return QString();
    }
    // The minimum is dereferenced unchecked, so callers must pass text that parses as an amount,
    // such as "0".
    if (*amount < *SaleAmount::from(Json(minimum.toStdString()))) {
        addError(errors, field, QStringLiteral("Ensure this value is greater than or equal to %1.").arg(minimum));
        return QString();
    }
    return amount->fixed2();
}

bool flag(const Json &body, const char *field, Json &errors)
{
    const Json *value = present(body, field, errors);
    if (!value)
        return false;
    // Only JSON true and false pass; the text "true" or the number 1 is an error. The false
    // returned then looks like a real answer, so errors must be checked.
    if (!value->is_boolean()) {
        addError(errors, field, QStringLiteral("Must be a valid boolean."));
        return false;
    }
    return value->get<bool>();
}

std::optional<QDate> date(const Json &body, const char *field, Json &errors)
{
    const Json *value = present(body, field, errors);
    if (!value)
        return std::nullopt;
    // A value that is not text becomes an invalid date and shares the format error, as does an
    // impossible day such as 2025-02-30.
    const QDate parsed = value->is_string() ? QDate::fromString(json_value::text(*value), QStringLiteral("yyyy-MM-dd"))
                                            : QDate();
    if (!parsed.isValid()) {
        addError(errors, field, QStringLiteral("Date has wrong format. Use one of these formats instead: YYYY-MM-DD."));
        return std::nullopt;
    }
    return parsed;
}

std::optional<QDateTime> moment(const Json &body, const char *field, Json &errors)
{
    const Json *value = present(body, field, errors);
    if (!value)
        return std::nullopt;
    const QDateTime parsed = value->is_string() ? QDateTime::fromString(json_value::text(*value), Qt::ISODateWithMs)
                                                : QDateTime();
    if (!parsed.isValid()) {
        addError(errors, field,
                 QStringLiteral("Datetime has wrong format. Use one of these formats instead: "
                                "YYYY-MM-DDThh:mm[:ss[.uuuuuu]][+HH:MM|-HH:MM|Z]."));
        return std::nullopt;
    }
    // Moments are normalised to UTC: 2025-03-01T09:00:00+03:00 becomes 06:00 UTC.
    return parsed.toUTC();
}

}  // namespace membership_fields
