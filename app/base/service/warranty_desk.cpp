#include "base/service/warranty_desk.h"

#include "base/net/api.h"
#include "base/net/http_address.h"
#include "base/util/describe.h"
#include "base/util/document_download.h"
#include "base/util/form_query.h"

namespace {

QString words(const QString &key)
{
    return QString(key).replace(QLatin1Char('_'), QLatin1Char(' '));
}

}  // namespace

std::shared_ptr<WarrantyDesk> WarrantyDesk::open(std::shared_ptr<Api> api, QString role,
                                                 std::function<void()> changed, Session *session)
{
    return std::shared_ptr<WarrantyDesk>(
        new WarrantyDesk(std::move(api), std::move(role), std::move(changed), session));
}

WarrantyDesk::WarrantyDesk(std::shared_ptr<Api> api, QString role, std::function<void()> changed,
                           Session *session)
    : m_scope(std::move(api), session), m_role(std::move(role)), m_changed(std::move(changed))
{ }

void WarrantyDesk::changed() const
{
    if (m_changed && m_scope.current())
        m_changed();
}

QString WarrantyDesk::firstPage(bool claims, const QString &search)
{
    if (claims)
        return QStringLiteral("/api/industry/warranties/claims/");
    return QStringLiteral("/api/industry/warranties/registrations/?")
           + form_query::join({{QStringLiteral("search"), search.trimmed()}});
}

QCoro::Task<> WarrantyDesk::load(bool more)
{
    if (!m_scope.current() || !m_list.begin())
        co_return;
    const std::shared_ptr<WarrantyDesk> self = shared_from_this();
    const std::optional<QString> address = m_list.address(more, firstPage(m_claims, m_search));
    if (!address) {
        m_list.end();
        co_return;
    }
    changed();
    try {
        QCoro::Task<Json> reading = m_list.readPage(api(), *address);
        const Json page = co_await std::move(reading);
        if (!m_scope.current())
            co_return;
        m_list.succeed(page, more);
    } catch (...) {
        if (!m_scope.current())
            co_return;
        m_list.fail(describe(std::current_exception()));
    }
    m_list.end();
    changed();
}

QCoro::Task<> WarrantyDesk::switchView(bool claims)
{
    if (busy() || claims == m_claims)
        co_return;
    m_claims = claims;
    m_list.clear();
    QCoro::Task<> loading = load();
    co_await std::move(loading);
}

void WarrantyDesk::showError(QString error)
{
    if (!m_scope.current())
        return;
    m_list.fail(std::move(error));
    changed();
}

QString WarrantyDesk::cardTitle(const Json &record) const
{
    return json::textAt(record, "description") + QStringLiteral(" · ") + json::textAt(record, "serial");
}

QStringList WarrantyDesk::cardLines(const Json &record) const
{
    if (m_claims) {
        QStringList lines{json::textAt(record, "reference") + QStringLiteral(" · ")
                              + json::textAt(record, "status") + QStringLiteral(" · Receipt ")
                              + json::textAt(record, "receipt"),
                          json::textAt(record, "issue")};
        for (const Json &event : json::at(record, "events"))
            lines << json::textAt(event, "to") + QStringLiteral(" · ") + json::textAt(event, "note")
                         + QStringLiteral(" · ") + json::textAt(event, "actor");
        return lines;
    }
    QString coverage = QStringLiteral("Coverage: ") + json::textAt(record, "starts_on")
                       + QStringLiteral(" to ") + json::textAt(record, "ends_on");
    if (voided(record))
        coverage += QStringLiteral(" · VOID");
    return {QStringLiteral("Receipt ") + json::textAt(record, "receipt") + QStringLiteral(" · ")
                + json::textAt(record, "branch_name"),
            coverage, json::textAt(record, "terms")};
}

QStringList WarrantyDesk::claimStates(const Json &claim) const
{
    QStringList states;
    if (employee())
        return states;
    for (const Json &state : json::at(claim, "next_states"))
        states << json::text(state);
    return states;
}

bool WarrantyDesk::voided(const Json &registration)
{
    return json::isPresent(json::at(registration, "voided_at"));
}

WarrantyDesk::NoteRequest WarrantyDesk::note(NoteAction action, const Json &record, const QString &state)
{
    NoteRequest request;
    request.texts << json::textAt(record, "description") + QStringLiteral("\nSerial: ")
                         + json::textAt(record, "serial") + QStringLiteral("\nReceipt: ")
                         + json::textAt(record, "receipt");
    const QString id = json::textAt(record, "id");
    const Json revision = json::at(record, "revision");
    switch (action) {
    case NoteAction::ReceiveClaim:
        request.title = QStringLiteral("Receive warranty claim");
        request.fieldLabel = QStringLiteral("Reported issue");
        request.path = QStringLiteral("/api/industry/warranties/claims/");
        request.body = [id](const QString &clientId, const QString &issue) {
            Json body = Json::object();
            body["id"] = json::toStd(clientId);
            body["warranty"] = json::toStd(id);
            body["issue"] = json::toStd(issue);
            return body;
        };
        break;
    case NoteAction::ClaimState:
        request.title = QStringLiteral("Record ") + words(state);
        request.fieldLabel = QStringLiteral("Assessment / resolution note");
        request.path = http::apiPath({QStringLiteral("industry"), QStringLiteral("warranties"),
                                      QStringLiteral("claims"), id, QStringLiteral("state")});
        request.body = [revision, state](const QString &clientId, const QString &note) {
            Json body = Json::object();
            body["operation_id"] = json::toStd(clientId);
            body["revision"] = revision;
            body["status"] = json::toStd(state);
            body["note"] = json::toStd(note);
            return body;
        };
        break;
    case NoteAction::VoidRegistration:
        request.title = QStringLiteral("Void this serial warranty");
        request.texts << QString::fromUtf8(VoidText);
        request.fieldLabel = QStringLiteral("Required reason");
        request.maxLength = 240;
        request.path = http::apiPath({QStringLiteral("industry"), QStringLiteral("warranties"),
                                      QStringLiteral("registrations"), id, QStringLiteral("void")});
        // A void carries no client identifier: the revision makes a second one refused.
        request.body = [revision](const QString &, const QString &reason) {
            Json body = Json::object();
            body["revision"] = revision;
            body["reason"] = json::toStd(reason);
            return body;
        };
        break;
    }
    return request;
}

QCoro::Task<std::optional<QByteArray>> WarrantyDesk::document(Json registration)
{
    const std::shared_ptr<WarrantyDesk> self = shared_from_this();
    try {
        QCoro::Task<QByteArray> fetching = downloadDocument(
            api(), http::apiPath({QStringLiteral("industry"), QStringLiteral("warranties"),
                                  QStringLiteral("registrations"), json::textAt(registration, "id"),
                                  QStringLiteral("document")}));
        QByteArray pdf = co_await std::move(fetching);
        if (m_scope.current())
            co_return pdf;
    } catch (...) {
        showError(describe(std::current_exception()));
    }
    co_return std::nullopt;
}

QString WarrantyDesk::documentName(const Json &registration)
{
    return QStringLiteral("TAVOLY_Warranty_") + json::textAt(registration, "serial");
}
