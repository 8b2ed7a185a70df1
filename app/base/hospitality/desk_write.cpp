/*
 * Sends writes whose replies must confirm them, and turns the outcome into a bool and an error
 * text. confirmedSender() makes the sending step, and attempt() runs it for a request owned by the
 * caller. EditableWrite owns its request and adds a rule for the id: it stays while the earlier
 * write may have been done, and changes once a refused body has been edited.
 */
#include "base/hospitality/desk_write.h"

#include <QUuid>

#include "core/app_error.h"
#include "core/http_failure.h"

#include "base/util/confirmed_reply.h"
#include "core/api.h"
#include "core/describe.h"

namespace desk_write {

WriteRequest::Sender confirmedSender(std::shared_ptr<Api> api, QByteArray method, QString path)
{
    return [api = std::move(api), method = std::move(method), path = std::move(path)](Json body) -> QCoro::Task<Json> {
        // Read before the body is moved into the request. After the wait only this local is used,
        // because captures live in the lambda object, which the running task does not keep alive.
        const QString sentId = json::textAt(body, "id");
        QCoro::Task<Json> sending = method == "PUT" ? api->put(path, std::move(body)) : api->post(path, std::move(body));
        co_return confirmedReply(co_await std::move(sending), sentId);
    };
}

QCoro::Task<bool> attempt(std::shared_ptr<WriteRequest> request, WriteRequest::Builder build,
                          WriteRequest::Sender send, std::function<bool()> alive, QString *error, QString retryNote,
                          NoteOn noteOn)
{
    QCoro::Task<WriteResult> attempting = request->attempt(std::move(build), std::move(send));
    const WriteResult result = co_await std::move(attempting);
    // Asked before error is written, since it may point into an object that has gone with its
    // dialog.
    if (!alive() || result.ignored)
        co_return false;
    if (result.failure) {
        *error = describe(result.failure->error);
        if ((noteOn == NoteOn::EveryFailure || !result.failure->refusedInput) && !retryNote.isEmpty())
            *error += QLatin1Char('\n') + retryNote;
    }
    co_return result.succeeded();
}

namespace {

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

Json withoutId(Json body)
{
    body.erase("id");
    return body;
}

// An HTML error page below 500 comes from a proxy or gateway, not from the platform: the write
// may have been done, so it counts as no answer (an AppError carries no status) with its text.
bool isHtmlPage(const HttpFailure &failure)
{
    const HttpReplyBody &body = failure.body();
    const QString *text = std::get_if<QString>(&body);
    return text && (text->contains(QLatin1String("<html")) || text->contains(QLatin1String("<!DOCTYPE")));
}

}  // namespace

EditableWrite::EditableWrite(std::shared_ptr<Api> api, QString path)
    : m_api(std::move(api)), m_path(std::move(path)), m_id(newId()),
      m_request(WriteRequest::create(WritePolicy::ReleaseOnDefiniteAnswer))
{
}

QCoro::Task<bool> EditableWrite::save(std::function<Json(const QString &id)> build, std::function<bool()> alive)
{
    if (alive())
        m_error.clear();
    // Suppose a body with id A was refused. Saving the same content again keeps A, while changed
    // content is built a second time under a new id, because the id is part of the body.
    const auto body = [this, build] {
        Json made = build(m_id);
        if (m_refused && withoutId(made) != *m_refused) {
            m_id = newId();
            made = build(m_id);
        }
        return made;
    };
    const WriteRequest::Sender confirmed = confirmedSender(m_api, "POST", m_path);
    const auto send = [confirmed](Json made) -> QCoro::Task<Json> {
        try {
            QCoro::Task<Json> sending = confirmed(std::move(made));
            co_return co_await std::move(sending);
        } catch (const HttpFailure &failure) {
            // A 404 with an HTML page becomes an AppError; a 404 with another body, or a 502, is
            // passed on as it came.
            if (failure.hasReply() && failure.status().value_or(0) < 500 && isHtmlPage(failure))
                throw AppError(describe(std::current_exception()));
            throw;
        }
    };
    // The body this attempt sends: the kept one on a retry, else the one built now.
    std::optional<Json> sent = m_request->frozenBody();
    // On a retry the builder is not called, so sent keeps the frozen body. It is captured by
    // reference and lives in this coroutine until the attempt has ended.
    QCoro::Task<WriteResult> attempting = m_request->attempt(
        [&sent, body] {
            sent = body();
            return *sent;
        },
        send);
    const WriteResult result = co_await std::move(attempting);
    if (!alive() || result.ignored)
        co_return false;
    if (result.failure) {
        m_error = describe(result.failure->error);
        // Only a definite failure of a body that was built is remembered. After an uncertain one
        // the write may exist under this id, so a new id could create it twice.
        if (!result.failure->refusedInput && !result.failure->uncertain() && sent)
            m_refused = withoutId(*sent);
    }
    co_return result.succeeded();
}

}  // namespace desk_write
