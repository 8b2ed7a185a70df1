#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "common/collection_service.h"
#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/json_value.h"
#include "common/record_store.h"
#include "common/request_scope.h"
#include "common/sqlite_database.h"
#include "platform/sale_amount.h"

// The platform's rules that the hire and returnable container desks share: who may act, how a
// client's key makes a write happen once, money and whole-number fields, the open shift that
// cash needs, and the readable references of new records.
namespace desk_rules {

// Refusals: {"field": [text]} with 400, or {"detail": text} with the status.
[[noreturn]] void refuse(const char *field, const QString &text);
[[noreturn]] void refuseDetail(int status, const QString &text);

void requireNotEmployee(const RequestScope &scope);
void requireAdministrator(const RequestScope &scope);

// A write that carries its client key under keyField ("id" or "operation_id"): done once inside
// one transaction; the same key again answers the first answer (CollectionService::idempotent).
// perform returns the record to answer.
HttpReply writeOnce(SqliteDatabase &db, CollectionService &collections, const RequestScope &scope,
                    const HttpRequest &request, const Json &body, const char *keyField,
                    const std::function<Json()> &perform, int status = 200);

// The text of a reference field (ids travel as text; a number counts as its text); empty when
// missing or null.
QString textAt(const Json &body, const char *field);
// A query value sent the way web forms send it: "+" is a space, "%2B" a plus.
QString formQueryValue(const HttpRequest &request, const QString &key);

// A trimmed text field; empty when missing or not a text.
QString trimmedAt(const Json &body, const char *field);
// A required record of the business named by body[field]; refuses with the field otherwise.
Json requireRecord(const RecordStore &records, const QString &business, const QString &kind,
                   const Json &body, const char *field);

// A money field: decimal text or number, not negative, at most two places. Refuses the field.
SaleAmount money(const Json &body, const char *field, bool positive);
// A whole-number field (a JSON integer). Refuses the field when missing or not whole, or below
// the minimum.
qint64 wholeNumber(const Json &body, const char *field, qint64 minimum);
// A boolean field; refuses anything else.
bool flag(const Json &body, const char *field);

// The record's stored revision must equal the body's; 409 otherwise, 400 when none is sent.
void checkRevision(const Json &body, const Json &record);

// A security movement of a hire or a container loan: {"kind" received|refunded, "amount",
// "method" cash|mpesa|bank|card, "reference", "shift"}, read and checked field by field.
struct SecurityMovement {
    QString kind;
    SaleAmount amount;
    QString method;
    QString reference;
    Json shift;
};
SecurityMovement securityMovement(const Json &body);
// Cash moves through the user's own open shift in the record's branch; other methods are
// recorded by hand and need the provider's or bank's reference.
void requireMovementCustody(const RecordStore &records, const RequestScope &scope, const SecurityMovement &movement,
                            const QString &branch, const QString &branchName);

// prefix + a four-digit running number for the kind ("HIRE-0007").
QString nextReference(const RecordStore &records, const QString &business, const QString &kind,
                      const QString &prefix);

// Stores a changed record with its revision moved on by one.
void store(RecordStore &records, const QString &business, const QString &kind, Json &record);

QList<Json> newestFirst(QList<Json> records);

// A document download: the PDF with the file name it is saved under.
HttpReply pdfReply(const QByteArray &pdf, const QString &name);

std::string s(const QString &text);

}  // namespace desk_rules
