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
// JSON object naming the record sent (the body's "id", when it has one); anything else leaves
// the outcome uncertain.
WriteRequest::Sender confirmedSender(std::shared_ptr<Api> api, QByteArray method, QString path);

// Whether the retry note follows a refusal of the form's own check too, or only a failed send.
enum class NoteOn { SentOnly, EveryFailure };

// One attempt. When it fails and the form is still there (alive), *error becomes the failure's
// text, followed on a new line by retryNote as noteOn says; an earlier error stays meanwhile.
// True once the write was done.
QCoro::Task<bool> attempt(std::shared_ptr<WriteRequest> request, WriteRequest::Builder build,
                          WriteRequest::Sender send, std::function<bool()> alive, QString *error, QString retryNote,
                          NoteOn noteOn = NoteOn::SentOnly);

// The write of the recipe and production run dialogs. After a definite refusal the inputs stay
// editable, and a body that differs from the refused one goes with a new id, so a corrected
// recipe is never taken for the refused one. After no reply, a 5xx or an HTML error page (of
// something in front of the platform) the body is kept: the inputs lock and every retry resends
// it, id and all, so a write whose reply was lost is not made twice.
class EditableWrite {
public:
    EditableWrite(std::shared_ptr<Api> api, QString path);

    const QString &id() const { return m_id; }
    bool saving() const { return m_request->saving(); }
    bool locked() const { return m_request->locked(); }
    const std::optional<Json> &frozenBody() const { return m_request->frozenBody(); }
    const QString &error() const { return m_error; }

    // build makes the body for an id; it may throw to refuse the inputs.
    QCoro::Task<bool> save(std::function<Json(const QString &id)> build, std::function<bool()> alive);

private:
    std::shared_ptr<Api> m_api;
    QString m_path;
    QString m_id;
    std::optional<Json> m_refused;  // the last body the platform refused, without its id
    std::shared_ptr<WriteRequest> m_request;
    QString m_error;
};

}  // namespace desk_write
