/*
 * Writes audit entries as ordinary records, each under a fresh id, and builds the small details
 * object that goes with them. The caller passes the time in, so an entry follows the caller's
 * clock.
 */
#include "audit_log.h"

#include <QUuid>

namespace audit_log {

void add(RecordStore &records, const QString &business, const Json &actor, const QString &action,
         const Json &details, const QString &at)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Json entry = Json::object();
    entry["id"] = id.toStdString();
    entry["created_at"] = at.toStdString();
    entry["action"] = action.toStdString();
    // An actor without an id counts as the system, and both actor fields are then null.
    const bool system = !actor.is_object() || !actor.contains("id");
    entry["actor"] = system ? Json() : actor.at("id");
    entry["actor_name"] = system ? Json() : actor.value("username", Json());
    // Details that are not an object become an empty one, so readers can rely on its shape.
    entry["details"] = details.is_object() ? details : Json::object();
    records.insert(business, QString::fromLatin1(Kind), id, entry);
}

Json details(const QString &reason, const QString &amount, const QString &method, const QString &reference)
{
    Json out = Json::object();
    if (!reason.isEmpty())
        out["reason"] = reason.toStdString();
    if (!amount.isEmpty())
        out["amount"] = amount.toStdString();
    if (!method.isEmpty())
        out["method"] = method.toStdString();
    if (!reference.isEmpty())
        out["reference"] = reference.toStdString();
    return out;
}

}  // namespace audit_log
