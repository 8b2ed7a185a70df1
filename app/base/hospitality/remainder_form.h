#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/records/write_request.h"
#include "core/json.h"

class Api;

// Writing off (or, with releaseOnly, releasing) the unpaid remainder of a dining order: a reason
// and one post. The operation id is made when the form opens; the body is frozen at the first
// confirm that has a reason, and every retry sends it unchanged until the form closes.
class RemainderForm {
public:
    RemainderForm(std::shared_ptr<Api> api, Json order, bool releaseOnly);

    bool releaseOnly() const { return m_releaseOnly; }
    QString title() const;
    QString explanation() const;
    QString reasonLabel() const;
    QString confirmText() const;
    bool busy() const { return m_request->saving(); }
    bool locked() const { return m_request->locked(); }
    const std::optional<Json> &frozenBody() const { return m_request->frozenBody(); }
    const QString &operationId() const { return m_operationId; }
    const QString &error() const { return m_error; }

    // Confirm or "Retry same request"; true once recorded. alive tells, after the wait, whether
    // the form is still open.
    QCoro::Task<bool> confirm(QString reason, std::function<bool()> alive);

private:
    std::shared_ptr<Api> m_api;
    Json m_order;
    bool m_releaseOnly;
    QString m_operationId;
    std::shared_ptr<WriteRequest> m_request;
    QString m_error;
};
