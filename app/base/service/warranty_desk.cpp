/*
 * Supplies the warranties desk with list addresses, card texts and ready-made note requests. One
 * flag, m_claims, says which of two record kinds is listed: load picks the address by it and
 * cardLines the fields, so the flag and the loaded records have to change together. note() gathers
 * what a dialog needs into one value: the texts to show, the address, and a function that turns
 * the typed note into the request body.
 */
#include "base/service/warranty_desk.h"

#include "base/net/api.h"
#include "base/net/http_address.h"
#include "base/util/form_query.h"

namespace {

QString words(const QString &key)
{
    return QString(key).replace(QLatin1Char('_'), QLatin1Char(' '));
}

}  // namespace

WarrantyDesk::WarrantyDesk(Inputs inputs, QObject *parent)
    : DeskModel(std::move(inputs), QStringLiteral("Invalid pagination address."), parent)
{ }

// Only registrations are searched; for claims the search text is ignored, though m_search keeps it
// for the way back.
QString WarrantyDesk::firstPage(bool claims, const QString &search)
{
    if (claims)
        return QStringLiteral("/api/industry/warranties/claims/");
    return QStringLiteral("/api/industry/warranties/registrations/?")
           + form_query::join({{QStringLiteral("search"), search.trimmed()}});
}

QCoro::Task<> WarrantyDesk::load(bool more)
{
    // The warranties desk reads no workspace map: its actions do not depend on branch modules.
    QCoro::Task<> loading = loadList(firstPage(m_claims, m_search), more, {}, {}, false);
    co_await std::move(loading);
}

QCoro::Task<> WarrantyDesk::switchView(bool claims)
{
    // Choosing the view already shown does nothing, so its records are not dropped and read again.
    if (busy() || claims == m_claims)
        co_return;
    // The flag changes first because load reads it to pick the address. The list is cleared before
    // the load because cardLines would otherwise read the old records by the other kind's field
    // names.
    m_claims = claims;
    clearList();
    QCoro::Task<> loading = load();
    co_await std::move(loading);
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
        // Each event adds a line after the two fixed ones, so a claim with three events gives five
        // lines.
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
    // Employees get no states, whatever the claim allows. For other roles they come from the claim
    // itself, so no table of allowed moves is kept here.
    if (employee())
        return states;
    for (const Json &state : json::at(claim, "next_states"))
        states << json::text(state);
    return states;
}

bool WarrantyDesk::voided(const Json &registration)
{
    // The voided_at value alone decides this; canVoid and canReceiveClaim both rest on it.
    return json::isPresent(json::at(registration, "voided_at"));
}

WarrantyDesk::NoteRequest WarrantyDesk::note(NoteAction action, const Json &record, const QString &state)
{
    // Each case fills in its own title, label, address and body; maxLength stays 1000 unless a
    // case lowers it.
    NoteRequest request;
    request.texts << json::textAt(record, "description") + QStringLiteral("\nSerial: ")
                         + json::textAt(record, "serial") + QStringLiteral("\nReceipt: ")
                         + json::textAt(record, "receipt");
    const QString id = json::textAt(record, "id");
    // Kept as Json rather than text, so it goes back in the type it came in.
    const Json revision = json::at(record, "revision");
    switch (action) {
    case NoteAction::ReceiveClaim:
        request.title = QStringLiteral("Receive warranty claim");
        request.fieldLabel = QStringLiteral("Reported issue");
        request.path = QStringLiteral("/api/industry/warranties/claims/");
        // The client identifier becomes the new claim's own id, and the registration's id goes in
        // as the warranty. The capture is a copy, so the function does not depend on the record
        // living on.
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
        // Here the claim is named in the path, so the client identifier goes in as operation_id.
        // The revision is the one the record had when the request was built, not when it is sent.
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

QString WarrantyDesk::documentPath(const Json &registration)
{
    return http::apiPath({QStringLiteral("industry"), QStringLiteral("warranties"),
                          QStringLiteral("registrations"), json::textAt(registration, "id"),
                          QStringLiteral("document")});
}

QString WarrantyDesk::documentName(const Json &registration)
{
    return QStringLiteral("TAVOLY_Warranty_") + json::textAt(registration, "serial");
}
