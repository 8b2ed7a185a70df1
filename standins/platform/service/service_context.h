#pragma once

#include <QDate>
#include <QDateTime>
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
#include "common/server_clock.h"
#include "common/sqlite_database.h"
#include "common/standin_server.h"
#include "platform/workspace_store.h"

// What the service and after-sales endpoints share: the stores, the caller's business and
// role, the branch modules, and the platform's common rules for these desks (revisions, field
// refusals, readable references, the business's calendar, small PDF documents).
class ServiceContext
{
public:
    ServiceContext(SqliteDatabase &db, RecordStore &records, CollectionService &collections,
        const WorkspaceStore &workspace, StandinServer &server,
        CollectionService::ScopeResolver resolver);

    SqliteDatabase &db() const { return m_db; }
    RecordStore &records() const { return m_records; }
    CollectionService &collections() const { return m_collections; }
    StandinServer &server() const { return m_server; }
    const ServerClock &clock() const { return m_server.clock(); }

    RequestScope scope(const HttpRequest &request) const { return m_resolve(request); }
    // Refuses the role "employee" with 403, as the platform does for management actions.
    void requireManager(const RequestScope &scope) const;
    bool isEmployee(const RequestScope &scope) const;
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
    // Stores a changed record under the next revision.
    Json save(const QString &business, const QString &kind, Json record) const;
    // A new record under revision 1.
    Json insert(const QString &business, const QString &kind, Json record) const;

    // The active staff of a branch as the staff-options endpoints answer them: {"id", "name"}.
    QList<Json> staffOptions(const QString &business, const QString &branch) const;

    // A page of records picked by the handler, paged as the collections page theirs.
    HttpReply page(QList<Json> records, const HttpRequest &request) const;
    // A write that carries a client key is done once; the transaction holds the whole write.
    HttpReply once(const RequestScope &scope, const HttpRequest &request, const Json &body,
        const char *keyField, const std::function<HttpReply()> &perform) const;

    // "PREFIX-0001": one more than the records of the kind so far.
    QString nextReference(
        const QString &business, const QString &kind, const QString &prefix) const;

    // The business's calendar (the receipts' time zone).
    QDate today() const;
    static QDate localDate(const QDateTime &moment);
    static QString isoText(const QDateTime &moment);

private:
    SqliteDatabase &m_db;
    RecordStore &m_records;
    CollectionService &m_collections;
    const WorkspaceStore &m_workspace;
    StandinServer &m_server;
    CollectionService::ScopeResolver m_resolve;
};

namespace service_rules
{

std::string s(const QString &text);
// The text of a reference field: a string, or a number's text; empty for null or missing.
QString reference(const Json &object, const char *key);

HttpError refusal(const char *field, const QString &text);
void addError(Json &errors, const char *field, const QString &text);
// Refuses with the collected errors when there are any.
void refuseIfAny(const Json &errors);

// The body's revision must be the stored one: 400 when it is not a whole number, 409 when it
// is stale.
void checkRevision(const Json &body, const Json &record);
// The trimmed text of a field; an error when it is empty (or, with maxLength, too long).
QString requiredText(const Json &body, const char *field, Json &errors, int maxLength = 0);
QString optionalText(const Json &body, const char *field);
// A UTC time written as ISO-8601; an error when it is missing or unreadable.
std::optional<QDateTime> requiredTime(const Json &body, const char *field, Json &errors);
std::optional<QDateTime> readTime(const Json &value);

// Status keys read as words: "no_show" -> "no show".
QString words(const QString &key);

// A small, valid PDF of one A4 page with a title and lines of text, as the platform's
// documents come.
HttpReply pdf(const QString &title, const QStringList &lines);
QByteArray pdfBytes(const QString &title, const QStringList &lines);

} // namespace service_rules
