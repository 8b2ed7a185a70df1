/*
 * Builds what the loyalty desk sends and shows: request paths, card texts and JSON bodies. The
 * functions keep no state, and the body builders copy the form's values before adding the fields
 * the form does not own, so the caller's values stay unchanged.
 */
#include "base/memberships/loyalty_rules.h"

#include "base/util/whole_number.h"
#include "base/net/http_address.h"

namespace loyalty_rules {

namespace {

QString path(const QStringList &segments)
{
    // Callers give only the tail: "accounts", an id and "controls" follow "industry" and "loyalty"
    // as separate segments.
    return http::apiPath(QStringList{QStringLiteral("industry"), QStringLiteral("loyalty")} + segments);
}

}  // namespace

QString accountsPath()
{
    return path({QStringLiteral("accounts")});
}

QString programPath()
{
    return path({QStringLiteral("program")});
}

QString controlsPath(const QString &accountId)
{
    return path({QStringLiteral("accounts"), accountId, QStringLiteral("controls")});
}

QString statementPath(const QString &accountId)
{
    return path({QStringLiteral("accounts"), accountId, QStringLiteral("statement")});
}

bool managesRewards(const QString &role)
{
    return role == QLatin1String("administrator");
}

QString programLine(const Json &program)
{
    // Only the JSON value true reads as "on"; every other value, the string "true" included, gives
    // "paused".
    return QStringLiteral("Earning ")
           + (json::at(program, "earning_enabled") == Json(true) ? QStringLiteral("on") : QStringLiteral("paused"))
           + QStringLiteral(" · Spend ") + json::textAt(program, "spend_per_point")
           + QStringLiteral(" to earn 1 point · 1 point redeems for ") + json::textAt(program, "value_per_point")
           + QLatin1Char('.');
}

QString accountLine(const Json &account)
{
    return json::textAt(account, "points") + QStringLiteral(" points · ")
           + (json::at(account, "active") == Json(true) ? QStringLiteral("Active") : QStringLiteral("Stopped"));
}

QString controlsExplanation(const Json &account)
{
    return json::textAt(account, "customer_name") + QStringLiteral(" · ") + json::textAt(account, "points")
           + QStringLiteral(" points. Corrections are permanently audited and do not move cash. Refunds may leave "
                            "negative points when earned rewards have already been spent.");
}

Json enrollBody(const Json &values, const QString &id)
{
    Json body = values;
    // Set after the copy, so this id replaces one that the values may already hold.
    body["id"] = json::fromQString(id);
    return body;
}

Json settingsBody(const Json &values, const QString &operationId, const Json &program)
{
    Json body = values;
    body["operation_id"] = json::fromQString(operationId);
    // The revision comes from the programme record passed in, not from the form, so the request
    // names the state the caller was working from.
    body["revision"] = json::at(program, "revision");
    return body;
}

Json controlsBody(const Json &values, const QString &operationId, const Json &account)
{
    Json body = values;
    // The text is replaced by a number under the same key: "-20" typed in the form leaves as -20.
    // A text that cannot be parsed throws here, before any body is returned.
    body["adjustment"] = whole_number::parse(json::textAt(values, "adjustment"), QStringLiteral("Point adjustment"));
    body["operation_id"] = json::fromQString(operationId);
    body["revision"] = json::at(account, "revision");
    return body;
}

}  // namespace loyalty_rules
