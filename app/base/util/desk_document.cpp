/*
 * Fetches a document as raw bytes and returns them only when they begin as a PDF does.
 */
#include "base/util/desk_document.h"

#include "core/api.h"
#include "core/format_error.h"

namespace desk_document {

QCoro::Task<QByteArray> fetchPdf(std::shared_ptr<Api> api, QString path)
{
    QCoro::Task<HttpReply> fetching = api->client().get(path, HttpReplyType::Bytes);
    const HttpReply reply = co_await std::move(fetching);
    const QByteArray bytes = reply.bytes();
    // The bytes themselves decide, so an empty body is refused too.
    if (!bytes.startsWith("%PDF-"))
        throw FormatError(QStringLiteral("The document could not be read: the server did not send a PDF."));
    co_return bytes;
}

}  // namespace desk_document
