#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "base/rentals/branch_desk_list.h"
#include "base/rentals/rental_desk_rules.h"
#include "base/util/describe.h"
#include "base/util/json.h"

class Api;
class Session;

// "Hire fleet transfers" without its widgets: the moves of hire assets between branches, in
// transit only or all, and the two physical confirmations, which the rentals desk's own dialog
// collects (completeFleet). The page stays busy for the whole confirmation, so no second one
// can start, and reloads its first page afterwards.
class FleetTransfers : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        Session *session = nullptr;
        std::shared_ptr<Api> api;
        DescribeFunction describe = describeFunction();
        // The rentals desk's confirmation: completes once its dialog has closed.
        std::function<QCoro::Task<>(Json transfer, bool returnSource)> completeFleet;
        std::function<QCoro::Task<>(QByteArray pdf, QString name)> print;
    };

    explicit FleetTransfers(Inputs inputs, QObject *parent = nullptr);

    bool inTransitOnly() const { return m_inTransitOnly; }
    bool busy() const { return m_list.busy() || m_confirming; }
    const BranchDeskList &list() const { return m_list; }

    QCoro::Task<> load(bool more = false);
    QCoro::Task<> setInTransitOnly(bool inTransitOnly);
    QCoro::Task<> complete(Json transfer, bool returnSource);
    QCoro::Task<> document(Json transfer);

Q_SIGNALS:
    void changed();

private:
    Inputs m_inputs;
    BranchDeskList m_list{rental_desk::InvalidPage};
    bool m_inTransitOnly = true;
    bool m_confirming = false;
};
