/*
 * Sends one write and decides whether its outcome is proven. confirm() hands the shared
 * WriteRequest the body builder and a sender; the sender puts or posts the body, and checkReply()
 * throws on a reply that proves nothing, so such a reply is not returned as a success. The result
 * then sets or clears the error text.
 */
#include "base/memberships/membership_request.h"

#include "core/api.h"
#include "core/format_error.h"

namespace {

// The platform answers a write with the record it wrote; a reply of another form may come from
// something between us and the platform, so it proves nothing.
void checkReply(const Json &body, const Json &reply)
{
    // A body without a string "id", for example one with only an "operation_id", accepts an object
    // of any content as its reply.
    const Json &sent = json::at(body, "id");
    if (!reply.is_object() || (sent.is_string() && json::at(reply, "id") != sent))
        throw FormatError(QStringLiteral("The reply did not confirm this request, so it may or may not have been "
                                         "recorded."));
}

}  // namespace

MembershipRequest::MembershipRequest(QString path, bool put, std::function<Json()> payloadBuilder,
                                     DescribeFunction describe)
    : m_path(std::move(path)), m_put(put), m_build(std::move(payloadBuilder)), m_describe(std::move(describe))
{
}

QString MembershipRequest::primaryLabel() const
{
    if (saving())
        return QStringLiteral("Saving…");
    return frozen() ? QStringLiteral("Retry same request") : QStringLiteral("Confirm");
}

QCoro::Task<bool> MembershipRequest::confirm(std::shared_ptr<Api> api)
{
    if (saving())
        co_return false;
    // Local copies, because the dialog may be destroyed while the write is under way. The captured
    // values and the shared request outlive it; after the await no member may be touched until
    // alive has been read.
    const QString path = m_path;
    const bool put = m_put;
    const std::shared_ptr<WriteRequest> request = m_request;
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<WriteResult> attempt = request->attempt(m_build, [api, path, put](Json body) -> QCoro::Task<Json> {
        Json reply;
        if (put) {
            QCoro::Task<HttpReply> sending = api->client().sendJson("PUT", path, body);
            reply = (co_await std::move(sending)).json();
        } else {
            QCoro::Task<Json> sending = api->post(path, body);
            reply = co_await std::move(sending);
        }
        checkReply(body, reply);
        co_return reply;
    });
    const WriteResult result = co_await std::move(attempt);
    // The flag is tested first, since everything below writes to m_error. An ignored result leaves
    // the error text as it was.
    if (!*alive || result.ignored)
        co_return false;
    if (result.failure) {
        // A refused input kept nothing: the retry note would not be true.
        m_error = m_describe(result.failure->error)
                  + (result.failure->refusedInput ? QString() : QString::fromUtf8(RetryNote));
        co_return false;
    }
    m_error.reset();
    co_return true;
}
