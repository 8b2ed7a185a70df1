#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "base/records/write_request.h"

class Api;

// The write of a desk form, on the request model of the back office (WriteRequest), with the
// desks' way of telling the outcome: a reply counts only when it confirms the write.
namespace desk_write {

// Sends a body with the method ("POST" or "PUT") to the path and answers the reply when it is a
// JSON object naming the record sent (sentId; any object when empty); anything else leaves the
// outcome uncertain.
WriteRequest::Sender confirmedSender(std::shared_ptr<Api> api, QByteArray method, QString path, QString sentId = {});

// Whether the retry note follows a refusal of the form's own check too, or only a failed send.
enum class NoteOn { SentOnly, EveryFailure };

// One attempt. When it fails and the form is still there (alive), *error becomes the failure's
// text, followed on a new line by retryNote as noteOn says. True once the write was done.
QCoro::Task<bool> attempt(std::shared_ptr<WriteRequest> request, WriteRequest::Builder build,
                          WriteRequest::Sender send, std::function<bool()> alive, QString *error, QString retryNote,
                          NoteOn noteOn = NoteOn::SentOnly);

}  // namespace desk_write
