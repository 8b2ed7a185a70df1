#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "base/util/json.h"

// What a form does with the body of a write when the write fails. Each form of the back office
// states its own rule; they are kept apart on purpose, since a body resent where the user
// expected a fresh one (or the other way round) doubles or loses an operation.
enum class WritePolicy {
    // The operation dialog: a definite refusal (a status from 400 to 499 from the platform
    // itself) gives the inputs back; anything else leaves the outcome uncertain, so the body is kept and
    // only ever sent again unchanged, until a definite answer or the dialog closes.
    ReleaseOnDefiniteAnswer,
    // The staff kind of the operation dialog: every failure counts as definite.
    ReleaseAlways,
    // The business action form: the body is built once, at the first confirm, and every later
    // press sends exactly that body until the dialog closes, whatever the failure.
    KeepUntilClosed,
    // The transfer form, the generic record form and the record actions: nothing is kept; each
    // attempt builds its body again from the inputs as they stand.
    NeverFreeze,
};

// How one attempt ended when it did not succeed.
struct WriteFailure {
    std::exception_ptr error;
    // The status of the reply that came with the failure; none when no reply came (no
    // connection, a time-out, or a failure raised before the request went out).
    std::optional<int> status;
    // The body builder refused the inputs; nothing was sent.
    bool refusedInput = false;
    // The platform refused the write for certain (HttpFailure::isDefiniteRefusal).
    bool definite = false;

    // No definite answer came: the platform may or may not have done the write.
    bool uncertain() const { return !refusedInput && !definite; }
};

// The end of one attempt: the reply, or why there is none. `ignored` when the press came while
// another attempt was still running (a double press acts once).
struct WriteResult {
    std::optional<Json> reply;
    std::optional<WriteFailure> failure;
    bool ignored = false;

    bool succeeded() const { return reply.has_value(); }
};

// The widget-free request model of a form that writes: it builds or reuses the body, sends it,
// keeps the saving flag and applies the form's WritePolicy to the frozen body. Forms hold it by
// shared pointer; an attempt keeps it alive until the reply is in, so a form that closed in the
// meantime only has to check that it is still there before showing anything.
class WriteRequest : public std::enable_shared_from_this<WriteRequest> {
public:
    // Makes the body from the form's inputs; throws (an AppError in the user's words) to refuse.
    using Builder = std::function<Json()>;
    // Sends one body and answers the decoded reply; throws the request's failure.
    using Sender = std::function<QCoro::Task<Json>(Json body)>;

    static std::shared_ptr<WriteRequest> create(WritePolicy policy);

    WritePolicy policy() const { return m_policy; }
    bool saving() const { return m_saving; }
    bool holdsFrozen() const { return m_frozen.has_value(); }
    // Inputs are disabled while a request runs or a body is held for an identical retry.
    bool locked() const { return m_saving || holdsFrozen(); }
    const std::optional<Json> &frozenBody() const { return m_frozen; }
    // Drops a held body: the dialog closed, or the caller's own rule says so.
    void release() { m_frozen.reset(); }

    // One attempt: the held body when there is one, else a new body from build. Nothing is sent
    // while another attempt runs.
    QCoro::Task<WriteResult> attempt(Builder build, Sender send);

    // The reply status carried by a failure, when a reply came.
    static std::optional<int> statusOf(const std::exception_ptr &failure);

private:
    explicit WriteRequest(WritePolicy policy) : m_policy(policy) {}
    void settle(const Json &body, const WriteFailure &failure);

    WritePolicy m_policy;
    bool m_saving = false;
    std::optional<Json> m_frozen;
};
