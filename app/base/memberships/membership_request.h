#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/records/write_request.h"
#include "core/describe.h"
#include "core/json.h"

class Api;

// The memberships desk's request dialog without widgets: one write (a POST, or a PUT to the
// offers collection) whose body is built at the first confirm and then kept until the dialog
// closes, so every "Retry same request" sends exactly the same bytes, client ids included. A
// body the builder refuses is not kept: the inputs stay editable and the refusal is shown alone.
// A reply counts as success only when it is a record and, for a body naming an "id", that
// record; anything else leaves the outcome uncertain and the body kept.
class MembershipRequest {
public:
    MembershipRequest(QString path, bool put, std::function<Json()> payloadBuilder, DescribeFunction describe);
    ~MembershipRequest() { *m_alive = false; }
    MembershipRequest(const MembershipRequest &) = delete;
    MembershipRequest &operator=(const MembershipRequest &) = delete;

    bool saving() const { return m_request->saving(); }
    bool frozen() const { return m_request->holdsFrozen(); }
    // Inputs are disabled while sending or once a body is kept.
    bool locked() const { return m_request->locked(); }
    const std::optional<Json> &frozenBody() const { return m_request->frozenBody(); }
    // "Saving…", "Retry same request" once a body is kept, else "Confirm".
    QString primaryLabel() const;
    const std::optional<QString> &errorText() const { return m_error; }

    // One press of the primary button; answers true once the platform accepted the request.
    QCoro::Task<bool> confirm(std::shared_ptr<Api> api);

    static constexpr const char *RetryNote = "\nRetry preserves this request. Close and reopen to edit.";

private:
    QString m_path;
    bool m_put = false;
    std::function<Json()> m_build;
    DescribeFunction m_describe;
    std::shared_ptr<WriteRequest> m_request = WriteRequest::create(WritePolicy::KeepUntilClosed);
    std::optional<QString> m_error;
    // Cleared when the dialog goes; an attempt that ends afterwards touches nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
