#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/desk_kit/desk_write.h"

class Api;

// Adding a dining table. The table's id is made when the form opens and the body is frozen at the
// first save, so a retry after a lost reply sends the same table again instead of making a
// second one; the form stays open while it sends.
class TableForm {
public:
    explicit TableForm(std::shared_ptr<Api> api);

    const std::shared_ptr<DeskWrite> &write() const { return m_write; }
    const QString &tableId() const { return m_write->clientId(); }

    QCoro::Task<bool> save(QString branch, QString name, QString seats);

private:
    std::shared_ptr<Api> m_api;
    std::shared_ptr<DeskWrite> m_write;
};
