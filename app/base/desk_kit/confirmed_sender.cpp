/*
 * Binds an api, a method and a path into a callable that sends each body through Api::writeRecord.
 */
#include "base/desk_kit/confirmed_sender.h"

#include "base/net/api.h"

WriteRequest::Sender confirmedSender(std::shared_ptr<Api> api, QByteArray method, QString path)
{
    return [api = std::move(api), method = std::move(method), path = std::move(path)](Json body) {
        return api->writeRecord(method, path, std::move(body));
    };
}
