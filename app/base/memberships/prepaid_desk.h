#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "base/desk_kit/desk_model.h"
#include "base/util/json.h"

// The "Customer prepaid balances" page without widgets: the prepaid accounts page by page with
// the workspace map, the open shift the page was given, and the choices each form needs.
class PrepaidDesk : public DeskModel {
    Q_OBJECT
public:
    PrepaidDesk(Inputs inputs, std::optional<QString> shift, QObject *parent = nullptr);

    const std::optional<QString> &shift() const { return m_shift; }

    QCoro::Task<> load(bool more = false);
    // Every customer, for the searchable customer field.
    QCoro::Task<std::optional<CompactList>> customers();
    // The branches running prepaid balances by the last workspace map, [{"id", "name"}].
    QCoro::Task<std::optional<Json>> movementBranches();
    QCoro::Task<std::optional<QByteArray>> statement(Json account);

private:
    std::optional<QString> m_shift;
};
