/*
 * Answers the audit log and sales reads by shaping stored records for the back office. Each
 * handler first resolves the request's scope, and the sales handlers pass its business to
 * sale_view with the record.
 */
#include "record_read_endpoints.h"

#include "audit_log.h"
#include "common/http_error.h"
#include "sale_view.h"

// The member order matters: m_outcomes must exist before it is handed to m_auditPages.
RecordReadEndpoints::RecordReadEndpoints(RecordsContext &context)
    : m_context(context),
      m_outcomes(context.db),
      m_auditPages(context.db, context.records, m_outcomes, context.clock)
{
    m_auditPages.add(CollectionSchema(QString::fromLatin1(audit_log::Kind)).filterBy({QStringLiteral("action")}));
}

void RecordReadEndpoints::install(HttpRouter &router)
{
    router.add({"GET"}, QStringLiteral("/api/audit/"), [this](const HttpRequest &request) { return auditLog(request); });
    router.add({"GET"}, QStringLiteral("/api/sales/"), [this](const HttpRequest &request) { return sales(request); });
    router.add({"GET"}, QStringLiteral("/api/sales/{id}/"), [this](const HttpRequest &request) { return sale(request); });
}

HttpReply RecordReadEndpoints::auditLog(const HttpRequest &request)
{
    const RequestScope scope = m_context.resolve(request);
    // Taken over on each request, so that a change to the shared collections' settings reaches the
    // audit pages too.
    m_auditPages.settings() = m_context.collections.settings();
    m_auditPages.setServerBase(QStringLiteral("http://") + QString::fromLatin1(request.header("Host")));
    return m_auditPages.list(scope, QString::fromLatin1(audit_log::Kind), request);
}

HttpReply RecordReadEndpoints::sales(const HttpRequest &request)
{
    const RequestScope scope = m_context.resolve(request);
    HttpReply page = m_context.collections.list(scope, QStringLiteral("sales"), request);
    Json body = Json::parse(page.body().toStdString());
    // The listing may be an object with "results" or a bare array; the reference lets the loop
    // replace records inside body either way.
    Json &results = body.is_object() ? body["results"] : body;
    for (Json &record : results)
        record = sale_view::summary(record, m_context.records, scope.business);
    return HttpReply::json(page.status(), body);
}

HttpReply RecordReadEndpoints::sale(const HttpRequest &request)
{
    const RequestScope scope = m_context.resolve(request);
    const std::optional<Json> record =
        m_context.records.find(scope.business, QStringLiteral("sales"), request.param(QStringLiteral("id")));
    // An id not found under this business ends as 404.
    if (!record)
        throw HttpError::notFound();
    return HttpReply::json(200, sale_view::detail(*record, m_context.records, scope.business));
}
