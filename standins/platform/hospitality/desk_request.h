#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

#include "common/http_error.h"
#include "common/json_value.h"
#include "common/record_store.h"
#include "common/request_scope.h"
#include "platform/sale_amount.h"

class WorkspaceStore;

// What the desk endpoints of tables, rooms and production share: reading request fields the way
// the platform's serializers do, the refusals they answer, revisions and who may do what.
namespace desk_request {

void addError(Json &errors, const char *field, const QString &text);
HttpError refusal(const char *field, const QString &text);
// Throws the collected field errors, if any.
void refuseIfAny(const Json &errors);

// The text of a reference field; empty when it is missing or null. A number counts as its text.
QString reference(const Json &body, const char *key);
// A required text field, trimmed; notes "required" or "blank" in errors. maxLength 0: no limit.
QString requiredText(const Json &body, const char *key, Json &errors, int maxLength = 0);
// An optional text field, trimmed; a non-text value is refused.
QString optionalText(const Json &body, const char *key, Json &errors, int maxLength = 0);
// A decimal number (text or JSON number) above zero, or at least zero with allowZero.
std::optional<SaleAmount> amount(const Json &body, const char *key, Json &errors, bool allowZero);
// A whole JSON number (or whole-number text) between low and high.
std::optional<qint64> wholeNumber(const Json &body, const char *key, Json &errors, qint64 low, qint64 high);
// A calendar date "YYYY-MM-DD".
std::optional<QDate> date(const Json &body, const char *key, Json &errors, bool required);

// Requires the body's "revision" to be the record's: missing is refused with 400, another one
// with 409, so a change made from an old copy never lands.
void checkRevision(const Json &record, const Json &body);
// The record with its revision moved on by one.
Json nextRevision(Json record);

QString role(const RequestScope &scope);
// Refuses (403) unless the user's role is one of those given.
void requireRole(const RequestScope &scope, const QStringList &roles, const QString &what);
// Refuses (403) a role of "employee".
void requireManager(const RequestScope &scope, const QString &what);

// Whether the business runs the module in the branch, as the workspace map says.
bool branchRuns(const WorkspaceStore &workspace, const QString &business, const QString &branch,
                const QString &module);

// The record of kind with the id, or a refusal naming the field ("Invalid pk ...").
Json requireRecord(const RecordStore &records, const QString &business, const QString &kind,
                   const QString &id, const char *field, Json &errors);
// The record or 404.
Json found(const RecordStore &records, const QString &business, const QString &kind, const QString &id);

// The next readable reference of a kind: prefix + a zero-padded count ("DO-00012").
QString nextReference(const RecordStore &records, const QString &business, const QString &kind,
                      const QString &prefix);

}  // namespace desk_request
