#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include "base/records/write_request.h"

class Api;

// The sender of a desk's write: the body goes with the method ("POST" or "PUT") to the path,
// and the reply counts as the platform's answer only when it confirms the write, a JSON object
// naming the record sent (the body's "id", when it has one). Anything else leaves the outcome
// uncertain (UnconfirmedReply), and so does an HTML error page below 500, which comes from a
// proxy or gateway in front of the platform rather than from the platform: the write may have
// been done, so a dialog that keeps uncertain bodies resends it unchanged.
WriteRequest::Sender confirmedSender(std::shared_ptr<Api> api, QByteArray method, QString path);
