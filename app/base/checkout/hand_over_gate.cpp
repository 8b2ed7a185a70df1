/*
 * Decides whether a record may be handed over and marks held records with their owner. refusal()
 * returns nothing when a shift is open in the record's own branch, and otherwise the sentence to
 * show. stamped() writes the user and business into a copy of the record, and belongsTo() later
 * compares the same two keys.
 */
#include "base/checkout/hand_over_gate.h"

#include <QHash>

namespace handOverGate {

namespace {

// What each desk is doing when it hands a record over; a desk not listed is named by the kind
// of record it sends.
QString refusalEnding(const QString &deskKey, const QString &kind)
{
    static const QHash<QString, QString> byDesk = {
        {QStringLiteral("Service desk"), QStringLiteral(" before billing this job.")},
        {QStringLiteral("Tables & kitchen"), QStringLiteral(" before billing this order.")},
        {QStringLiteral("Rentals & hire"), QStringLiteral(" before settling this hire.")},
        {QStringLiteral("Memberships"), QStringLiteral(" before taking membership payment.")},
        {QStringLiteral("Rooms & accommodation"), QStringLiteral(" before taking room payment.")},
        {QStringLiteral("Quotations"), QStringLiteral(" before converting this quotation.")},
    };
    if (const auto found = byDesk.constFind(deskKey); found != byDesk.constEnd())
        return *found;
    // The desk name from returnPage() serves as the second key: an unlisted desk sending a
    // "rental" gets "Rentals & hire" and so " before settling this hire." Each name returnPage()
    // can give must stay a key of byDesk, or the sentence loses its ending.
    return byDesk.value(returnPage(kind));
}

}  // namespace

std::optional<QString> refusal(const Json &map, const std::optional<QString> &shift,
                               const std::optional<QString> &branch, const QString &deskKey)
{
    if (shift && branch && *branch == json::textAt(map, "branch"))
        return std::nullopt;
    return QStringLiteral("Open a shift in ") + json::textAt(map, "branch_name")
        + refusalEnding(deskKey, json::textAt(map, "_kind"));
}

Json stamped(const Json &map, const QString &userId, const QString &businessId)
{
    // A value that is not an object is replaced by an empty one, since writing by key needs an
    // object.
    Json copy = map.is_object() ? map : Json::object();
    copy["_session_user"] = json::toStd(userId);
    copy["_business"] = json::toStd(businessId);
    return copy;
}

bool belongsTo(const Json &held, const QString &userId, const std::optional<QString> &businessId)
{
    // With no current business nothing matches, whoever the user is.
    return businessId && json::textAt(held, "_session_user") == userId
        && json::textAt(held, "_business") == *businessId;
}

QString returnPage(const QString &kind)
{
    static const QHash<QString, QString> pages = {
        {QStringLiteral("accommodation"), QStringLiteral("Rooms & accommodation")},
        {QStringLiteral("quotation"), QStringLiteral("Quotations")},
        {QStringLiteral("membership"), QStringLiteral("Memberships")},
        {QStringLiteral("rental"), QStringLiteral("Rentals & hire")},
        {QStringLiteral("dining"), QStringLiteral("Tables & kitchen")},
    };
    // An unknown or empty kind falls back to the service desk.
    return pages.value(kind, QStringLiteral("Service desk"));
}

}  // namespace handOverGate
