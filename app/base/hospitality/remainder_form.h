#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/desk_kit/desk_write.h"
#include "base/util/json.h"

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
    const std::shared_ptr<DeskWrite> &write() const { return m_write; }
    const QString &operationId() const { return m_write->clientId(); }

    // Confirm or "Retry same request"; true once recorded.
    QCoro::Task<bool> confirm(QString reason);

private:
    std::shared_ptr<Api> m_api;
    Json m_order;
    bool m_releaseOnly;
    std::shared_ptr<DeskWrite> m_write;
};
