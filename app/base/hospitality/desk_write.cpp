#include "base/hospitality/desk_write.h"

#include "base/util/confirmed_reply.h"
#include "core/api.h"
#include "core/describe.h"

namespace desk_write {

WriteRequest::Sender confirmedSender(std::shared_ptr<Api> api, QByteArray method, QString path, QString sentId)
{
    return [api = std::move(api), method = std::move(method), path = std::move(path),
            sentId = std::move(sentId)](Json body) -> QCoro::Task<Json> {
        QCoro::Task<Json> sending = method == "PUT" ? api->put(path, std::move(body)) : api->post(path, std::move(body));
        co_return confirmedReply(co_await std::move(sending), sentId);
    };
}

QCoro::Task<bool> attempt(std::shared_ptr<WriteRequest> request, WriteRequest::Builder build,
                          WriteRequest::Sender send, std::function<bool()> alive, QString *error, QString retryNote,
                          NoteOn noteOn)
{
    if (alive())
        error->clear();
    QCoro::Task<WriteResult> attempting = request->attempt(std::move(build), std::move(send));
    const WriteResult result = co_await std::move(attempting);
    if (!alive() || result.ignored)
        co_return false;
    if (result.failure) {
        *error = describe(result.failure->error);
        if ((noteOn == NoteOn::EveryFailure || !result.failure->refusedInput) && !retryNote.isEmpty())
            *error += QLatin1Char('\n') + retryNote;
    }
    co_return result.succeeded();
}

}  // namespace desk_write
