#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "common/http_error.h"
#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/request_scope.h"
#include "platform/rentals/desk_context.h"
#include "platform/rentals/desk_rules.h"

// What the service and after-sales endpoints share, on top of the desks' common context and
// rules (DeskContext, desk_rules): records by kind, the caller's role, the branch modules, the
// business's calendar and the staff of a branch.
class ServiceContext {
public:
    explicit ServiceContext(DeskContext desks) : m_desks(std::move(desks)) { }

    SqliteDatabase &db() const { return m_desks.db; }
    RecordStore &records() const { return m_desks.records; }
    CollectionService &collections() const { return m_desks.collections; }
    StandinServer &server() const { return m_desks.server; }
    const ServerClock &clock() const { return m_desks.server.clock(); }

    RequestScope scope(const HttpRequest &request) const { return m_desks.resolve(request); }
    // Refuses the role "employee" with 403, as the platform does for management actions.
    void requireManager(const RequestScope &scope) const { desk_rules::requireNotEmployee(scope); }
    QString actorName(const RequestScope &scope) const;

    // The branch runs the module, by the workspace map the application reads.
    bool branchAllows(const QString &business, const QString &branch, const QString &module) const;

    // The record, or 404.
    Json record(const QString &business, const QString &kind, const QString &id) const;
    std::optional<Json> find(const QString &business, const QString &kind, const QString &id) const;
    QList<Json> all(const QString &business, const QString &kind) const;
    // The record that body[field] names; a field error ("required", "does not exist") when none.
    std::optional<Json> referenced(const QString &business, const QString &kind, const Json &body,
                                   const char *field, Json &errors) const;
    // Stores a changed record under the next revision; answers it.
    Json save(const QString &business, const QString &kind, Json record) const;
    // A new record under revision 1; answers it.
    Json insert(const QString &business, const QString &kind, Json record) const;
    // The active staff of a branch as the staff-options endpoints answer them: {"id", "name"}.
    QList<Json> staffOptions(const QString &business, const QString &branch) const;

    HttpReply page(QList<Json> records, const HttpRequest &request) const
    {
        return m_desks.page(std::move(records), request);
    }
    // A write that carries a client key is done once, in one transaction.
    HttpReply once(const RequestScope &scope, const HttpRequest &request, const Json &body,
                   const char *keyField, const std::function<Json()> &perform, int status) const;
    // "PREFIX-0001": one more than the records of the kind so far.
    QString nextReference(const QString &business, const QString &kind, const QString &prefix) const;

    // The business's calendar (the receipts' time zone).
    QDate today() const;
    static QDate localDate(const QDateTime &moment);
    static QString isoText(const QDateTime &moment);

private:
    DeskContext m_desks;
};

namespace service_rules {

using desk_rules::checkRevision;
using desk_rules::s;
// The text of a reference field: a string, or a number's text; empty for null or missing.
inline QString reference(const Json &object, const char *key)
{
    return desk_rules::textAt(object, key);
}

HttpError refusal(const char *field, const QString &text);
void addError(Json &errors, const char *field, const QString &text);
// Refuses with the collected errors when there are any.
void refuseIfAny(const Json &errors);

// The trimmed text of a field; an error when it is empty (or, with maxLength, too long).
QString requiredText(const Json &body, const char *field, Json &errors, int maxLength = 0);
QString optionalText(const Json &body, const char *field);
// A UTC time written as ISO-8601; an error when it is missing or unreadable.
std::optional<QDateTime> requiredTime(const Json &body, const char *field, Json &errors);
std::optional<QDateTime> readTime(const Json &value);

// Status keys read as words: "no_show" -> "no show".
QString words(const QString &key);

// A one-page PDF document with a title line, as the platform's documents come.
HttpReply pdf(const QString &title, const QStringList &lines);

}  // namespace service_rules
