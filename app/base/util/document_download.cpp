#include "base/util/document_download.h"

#include "base/net/api.h"

QCoro::Task<QByteArray> downloadDocument(std::shared_ptr<Api> api, QString path)
{
    QCoro::Task<HttpReply> fetching = api->client().get(std::move(path), HttpReplyType::Bytes);
    const HttpReply reply = co_await std::move(fetching);
    co_return reply.bytes();
}
