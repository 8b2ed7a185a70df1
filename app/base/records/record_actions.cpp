/*
 * Builds the paths, bodies and texts for one-step record actions without sending anything; callers
 * combine the parts and no state is kept.
 */
#include "base/records/record_actions.h"

#include "base/records/record_format.h"
#include "base/net/http_address.h"

namespace record_actions {

QString path(const QString &kind, const QString &id, const QString &action)
{
    return http::apiPath({kind, id, action});
}

Json closeShiftBody(const QString &countedCash)
{
    return Json{{"counted_cash", json::toStd(countedCash)}};
}

// A blank reason is not refused here: it goes out as an empty text.
Json transferBody(const QString &action, const QString &reason)
{
    if (action == QLatin1String("cancel"))
        return Json{{"reason", json::toStd(reason.trimmed())}};
    return Json::object();
}

// Any action other than dispatch or cancel gets the wording for receiving, here and in
// transferText(), so a new action needs its own case in both.
QString transferTitle(const QString &action)
{
    if (action == QLatin1String("dispatch"))
        return QStringLiteral("Dispatch this stock?");
    if (action == QLatin1String("cancel"))
        return QStringLiteral("Cancel transfer draft?");
    return QStringLiteral("Receive this delivery?");
}

QString transferText(const QString &action)
{
    if (action == QLatin1String("dispatch"))
        return QStringLiteral("Confirm the stock is leaving the source branch. Available batches are allocated "
                              "automatically and source stock decreases.");
    if (action == QLatin1String("cancel"))
        return QStringLiteral("Only drafts can be cancelled. Stock quantities and buying costs remain unchanged.");
    return QStringLiteral("Confirm the full delivery arrived. Destination stock increases using the dispatched "
                          "buying cost and batch details.");
}

// Shares recordTextForm() with the record views, so a value reads the same in both places.
QString closeShiftMessage(const Json &reply)
{
    return recordTextForm(reply);
}

}  // namespace record_actions
