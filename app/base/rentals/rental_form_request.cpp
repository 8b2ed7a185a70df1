#include "base/rentals/rental_form_request.h"

#include "base/net/api.h"
#include "base/util/format_error.h"

namespace {

Json checkedReply(Json reply, const Json &sent)
{
    const QString id = json::textAt(sent, "id");
    if (!reply.is_object() || (!id.isEmpty() && json::textAt(reply, "id") != id))
        throw FormatError(QStringLiteral("The platform's answer could not be confirmed; the request may have been "
                                         "saved. Retry sends it again unchanged."));
    return reply;
}

}  // namespace

namespace rental_form_request {

DeskWriteTexts texts()
{
    DeskWriteTexts texts;
    texts.retryLine = QStringLiteral("Retry preserves this request. Close and reopen to change it.");
    texts.retryLineOnRefusal = true;
    return texts;
}

WriteRequest::Sender sender(std::shared_ptr<Api> api, QString address, bool put)
{
    return [api, address, put](Json body) -> QCoro::Task<Json> {
        const Json sent = body;
        if (!put) {
            QCoro::Task<Json> posting = api->post(address, std::move(body));
            co_return checkedReply(co_await std::move(posting), sent);
        }
        QCoro::Task<HttpReply> putting = api->client().sendJson("PUT", address, std::move(body));
        const HttpReply reply = co_await std::move(putting);
        co_return checkedReply(reply.json(), sent);
    };
}

}  // namespace rental_form_request
