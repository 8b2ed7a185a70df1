// Whatever a server answers is decoded into a reply body, or refused as no valid reply with
// JsonError, and any reply can be copied, written out and described for the user without a
// crash. The first byte picks the status, the rest is the body.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "base/net/http_failure.h"
#include "base/net/http_reply.h"
#include "base/util/describe.h"

namespace
{

void handle(HttpReplyBody body, int status)
{
    HttpReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.request = HttpRequest::withJson(
        "POST", QStringLiteral("/api/sales/?receipt=inline"), { { "id", "s-1" } });
    const HttpReply copy = reply;
    (void)copy.json();
    (void)copy.bytes();
    (void)describe(HttpFailure(reply));
    (void)describe(std::make_exception_ptr(HttpFailure(std::move(reply))));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int status
        = 200 + (data[0] % 4) * 100 + data[0] / 4 % 5; // 200-204, 300-304, 400-404, 500-504
    const QByteArray bytes(
        reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1));
    try {
        handle(HttpReply::decode(bytes, HttpReplyType::JsonOrText), status);
    } catch (const JsonError &refused) {
        (void)describe(HttpFailure::unusableReply(
            HttpRequest::get(QStringLiteral("/api/me/")), refused.text()));
    }
    handle(HttpReply::decode(bytes, HttpReplyType::Bytes), status);
    return 0;
}
