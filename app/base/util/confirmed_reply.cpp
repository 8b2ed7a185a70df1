/*
 * Passes a write's reply on unchanged, or throws when it confirms nothing.
 */
#include "base/util/confirmed_reply.h"

Json confirmedReply(Json reply, const QString &sentId)
{
    if (!reply.is_object() || (!sentId.isEmpty() && json::textAt(reply, "id") != sentId))
        throw UnconfirmedReply();
    return reply;
}
