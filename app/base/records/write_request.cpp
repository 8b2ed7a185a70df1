/*
 * Runs one write at a time and decides which body goes out. attempt() takes the held body or
 * builds a new one, sends it, and hands a failure to settle(), which keeps or drops the body by
 * policy. m_saving blocks a second attempt while one is awaited, and m_frozen carries a body from
 * one attempt to the next.
 */
#include "base/records/write_request.h"

#include "base/net/http_failure.h"

std::shared_ptr<WriteRequest> WriteRequest::create(WritePolicy policy)
{
    return std::shared_ptr<WriteRequest>(new WriteRequest(policy));
}

std::optional<int> WriteRequest::statusOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpFailure &http) {
        return http.hasReply() ? http.status() : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

void WriteRequest::settle(const Json &body, const WriteFailure &failure)
{
    switch (m_policy) {
    case WritePolicy::ReleaseOnDefiniteAnswer:
        // A time-out is uncertain, so the body is held and the next attempt repeats it; a definite
        // refusal drops it, so the next attempt builds anew.
        if (failure.uncertain())
            m_frozen = body;
        else
            m_frozen.reset();
        break;
    case WritePolicy::ReleaseAlways:
        m_frozen.reset();
        break;
    case WritePolicy::KeepUntilClosed:
        m_frozen = body;
        break;
    case WritePolicy::NeverFreeze:
        break;
    }
}

QCoro::Task<WriteResult> WriteRequest::attempt(Builder build, Sender send)
{
    WriteResult result;
    if (m_saving) {
        result.ignored = true;
        co_return result;
    }
    // The awaiting caller may drop its pointer during the send; this copy keeps the members valid
    // for the lines after co_await.
    const std::shared_ptr<WriteRequest> keep = shared_from_this();
    Json body;
    // With a held body, build is not called, so inputs changed since then have no effect.
    if (m_frozen) {
        body = *m_frozen;
    } else {
        try {
            body = build();
        } catch (...) {
            // Returns before m_saving is set and without settle(), so refused inputs never freeze
            // a body.
            result.failure = WriteFailure{std::current_exception(), std::nullopt, true, false};
            co_return result;
        }
        // Built once: from here on this form sends only this body.
        if (m_policy == WritePolicy::KeepUntilClosed)
            m_frozen = body;
    }

    m_saving = true;
    std::exception_ptr error;
    try {
        QCoro::Task<Json> sending = send(body);
        result.reply = co_await std::move(sending);
    } catch (...) {
        error = std::current_exception();
    }
    m_saving = false;
    if (error) {
        result.failure = WriteFailure{error, statusOf(error), false, HttpFailure::isDefiniteRefusal(error)};
        settle(body, *result.failure);
    } else if (m_policy != WritePolicy::KeepUntilClosed) {
        m_frozen.reset();
    }
    co_return result;
}
