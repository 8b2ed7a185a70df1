#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "common/collection_service.h"
#include "common/http_error.h"
#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/record_store.h"
#include "common/request_scope.h"
#include "common/sqlite_database.h"
#include "common/standin_server.h"

// What the endpoints of the memberships, classes, loyalty and prepaid desks share: the records,
// the business's calendar, role checks, idempotent writes in one transaction, paged lists linked
// the way the collections link theirs, and field checks that collect the platform's field texts.
class MembershipDeskContext {
public:
    MembershipDeskContext(SqliteDatabase &db, RecordStore &records, CollectionService &collections,
                StandinServer &server, CollectionService::ScopeResolver resolve);

    RequestScope scope(const HttpRequest &request) const { return m_resolve(request); }
    SqliteDatabase &db() { return m_db; }
    RecordStore &records() { return m_records; }
    const RecordStore &records() const { return m_records; }

    // The business's local calendar date and the server time as ISO-8601 UTC text.
    QDate today() const;
    QString nowText() const;
    QDateTime now() const;
    // The business's calendar date of a moment.
    static QDate dayOf(const QDateTime &moment);

    static QString role(const RequestScope &scope);
    // 403 unless the caller is an administrator, or (staff) any role other than "employee".
    static void requireAdministrator(const RequestScope &scope);
    static void requireStaff(const RequestScope &scope);

    // Runs a write once per client key inside one transaction: a refusal leaves nothing behind,
    // a resend of a successful write gets the first answer.
    HttpReply write(const RequestScope &scope, const HttpRequest &request, const Json &body,
                    const QString &key, const std::function<HttpReply()> &perform);
    // The same for a request whose body names its client key under keyField ("id" or
    // "operation_id"): the business is checked and the body read first.
    HttpReply writeOnce(const HttpRequest &request, const char *keyField,
                        const std::function<HttpReply(const RequestScope &scope, const Json &body)> &perform);

    // One page of records by ?page=&page_size=, as {"count", "next", "previous", "results"}.
    HttpReply page(QList<Json> records, const HttpRequest &request) const;

    // A record of the business, or 404.
    Json require(const RequestScope &scope, const QString &kind, const QString &id) const;
    // Stores a changed record under the next revision and answers it.
    Json save(const RequestScope &scope, const QString &kind, Json record);
    // Stores a new record at revision 1.
    Json insert(const RequestScope &scope, const QString &kind, Json record);

    // A new account that a customer may hold once (reward points, prepaid funds): the start of
    // the record {id, customer, customer_name}, after the body's other field errors (already in
    // errors) and the checks of the id, the customer and an account the customer already has.
    Json newCustomerAccount(const RequestScope &scope, const Json &body, const QString &kind,
                            const QString &alreadyText, Json &errors) const;

    // 409 when the body's "revision" is not the record's (400 when it is missing or not whole).
    static void checkRevision(const Json &record, const Json &body);

    static HttpReply pdf(const QString &title, const QStringList &lines);

    // The text of a ?key= query value read as a form field ("+" is a blank).
    static QString formQueryValue(const HttpRequest &request, const QString &key);

private:
    SqliteDatabase &m_db;
    RecordStore &m_records;
    CollectionService &m_collections;
    StandinServer &m_server;
    CollectionService::ScopeResolver m_resolve;
};

// Field checks of a request body. Each adds the platform's field text to errors and answers a
// neutral value when the field does not pass; throwIfAny ends the request with all of them.
namespace membership_fields {

void addError(Json &errors, const char *field, const QString &text);
void throwIfAny(const Json &errors);
// A refusal of the request as a whole: 400 {"non_field_errors": [text]}, or under a field.
HttpError refusal(const QString &text, const char *field = "non_field_errors");
std::string s(const QString &text);
inline QString kind(const char *name) { return QString::fromLatin1(name); }

QString text(const Json &body, const char *field, Json &errors, bool required = true);
// A reference to another record: its id as text; required unless nullable (then missing or
// null give the empty text).
QString reference(const Json &body, const char *field, Json &errors, bool nullable = false);
// A JSON integer within [minimum, maximum]; text, fractions and booleans are refused.
qint64 wholeNumber(const Json &body, const char *field, Json &errors, qint64 minimum, qint64 maximum);
// A decimal amount as text (or number), at least minimum, with at most two places.
QString money(const Json &body, const char *field, Json &errors, const QString &minimum);
bool flag(const Json &body, const char *field, Json &errors);
std::optional<QDate> date(const Json &body, const char *field, Json &errors);
std::optional<QDateTime> moment(const Json &body, const char *field, Json &errors);

}  // namespace membership_fields
