#include "base/desk_kit/confirmed_sender.h"

#include "base/util/confirmed_reply.h"
#include "base/net/api.h"
#include "base/util/describe.h"
#include "base/net/http_failure.h"

namespace {

bool isHtmlPage(const HttpFailure &failure)
{
    const QString *text = std::get_if<QString>(&failure.body());
    return text && (text->contains(QLatin1String("<html")) || text->contains(QLatin1String("<!DOCTYPE")));
}

}  // namespace

WriteRequest::Sender confirmedSender(std::shared_ptr<Api> api, QByteArray method, QString path)
{
    return [api = std::move(api), method = std::move(method), path = std::move(path)](Json body) -> QCoro::Task<Json> {
        const QString sentId = json::textAt(body, "id");
        try {
            QCoro::Task<Json> sending = method == "PUT" ? api->put(path, std::move(body)) : api->post(path, std::move(body));
            co_return confirmedReply(co_await std::move(sending), sentId);
        } catch (const HttpFailure &failure) {
            // An AppError carries no status: the request model takes it as no answer, with the
            // page's own text.
            if (failure.hasReply() && failure.status().value_or(0) < 500 && isHtmlPage(failure))
                throw AppError(describe(std::current_exception()));
            throw;
        }
    };
}
