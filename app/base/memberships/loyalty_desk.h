#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "base/desk_kit/desk_model.h"
#include "base/util/json.h"

// The "Customer loyalty rewards" page without widgets: the reward accounts page by page, the
// programme and the workspace map read with every load (all or nothing), and the choices each
// form needs.
class LoyaltyDesk : public DeskModel {
    Q_OBJECT
public:
    explicit LoyaltyDesk(Inputs inputs, QObject *parent = nullptr);

    // None until the first successful load.
    const std::optional<Json> &program() const { return m_program; }

    QCoro::Task<> load(bool more = false);
    // Every customer, for the searchable customer field.
    QCoro::Task<std::optional<CompactList>> customers();
    // The branches running loyalty by the last workspace map, [{"id", "name"}].
    QCoro::Task<std::optional<Json>> correctionBranches();
    QCoro::Task<std::optional<QByteArray>> statement(Json account);

private:
    std::optional<Json> m_program;
};
