#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "base/records/write_request.h"
#include "core/json.h"

class Api;

// Adding a dining table. The table's id is made when the form opens and the body is frozen at the
// first save, so a retry after a lost reply sends the same table again instead of making a
// second one; the form stays open while it sends.
class TableForm {
public:
    explicit TableForm(std::shared_ptr<Api> api);

    const QString &tableId() const { return m_tableId; }
    bool saving() const { return m_request->saving(); }
    bool locked() const { return m_request->locked(); }
    const std::optional<Json> &frozenBody() const { return m_request->frozenBody(); }
    QString saveText() const;
    const QString &error() const { return m_error; }

    QCoro::Task<bool> save(QString branch, QString name, QString seats, std::function<bool()> alive);

private:
    std::shared_ptr<Api> m_api;
    QString m_tableId;
    std::shared_ptr<WriteRequest> m_request;
    QString m_error;
};
