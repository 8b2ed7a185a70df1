#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include "base/records/write_request.h"

class Api;

// The sender of a desk's write: the body goes with the method ("POST", "PUT" or "PATCH") to
// the path through Api::writeRecord, so the reply counts as the platform's answer only when it
// confirms the write (a JSON object naming the record sent); anything else, and any failure
// that is not a definite refusal, leaves the outcome uncertain, and a dialog that keeps
// uncertain bodies resends it unchanged.
WriteRequest::Sender confirmedSender(std::shared_ptr<Api> api, QByteArray method, QString path);
