#pragma once

#include <QString>

#include "base/util/app_error.h"
#include "base/util/json.h"

// A write's reply that is not what was asked for: not a JSON object, or an object naming another
// record than the one sent. The write may or may not have been done, so it counts as an
// uncertain outcome (no status), never as a success.
class UnconfirmedReply : public AppError {
public:
    UnconfirmedReply() : AppError(QStringLiteral("The server's answer did not confirm this change; it may or may not "
                                                 "have been saved.")) {}
};

// The reply when it confirms the write: a JSON object, naming sentId when one was sent.
// Throws UnconfirmedReply otherwise.
Json confirmedReply(Json reply, const QString &sentId = QString());
