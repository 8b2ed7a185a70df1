/*
 * Adds one interceptor to the client, whose three handlers share a matcher and a pair of counters.
 * Requests and replies pass through unchanged, and a failure gets no substitute reply, so watching
 * does not alter the traffic.
 */
#include "support/request_watch.h"

#include "base/net/http_failure.h"
#include "base/net/http_reply.h"

RequestWatch::RequestWatch(HttpClient &client, QByteArray method, QString pathPrefix)
{
    // Each request is matched when it leaves; its ending is counted once, reply or failure.
    struct Match {
        QByteArray method;
        QString prefix;
        bool operator()(const HttpRequest &request) const
        {
            // The method must match exactly, while "/api/sales/" also takes in "/api/sales/5/". An
            // empty prefix matches every path.
            return request.method == method && request.path.startsWith(prefix);
        }
    };
    const Match matches{std::move(method), std::move(pathPrefix)};
    // The handlers capture this pointer by value instead of the watch itself.
    const std::shared_ptr<Counts> counts = m_counts;
    HttpInterceptor watch;
    watch.onRequest = [counts, matches](HttpRequest request) -> QCoro::Task<HttpRequest> {
        if (matches(request))
            ++counts->sent;
        co_return request;
    };
    watch.onReply = [counts, matches](HttpReply reply) -> QCoro::Task<HttpReply> {
        if (matches(reply.request))
            ++counts->ended;
        co_return reply;
    };
    watch.onFailure = [counts, matches](HttpFailure failure) -> QCoro::Task<std::optional<HttpReply>> {
        if (matches(failure.request()))
            ++counts->ended;
        co_return std::nullopt;
    };
    client.addInterceptor(std::move(watch));
}
