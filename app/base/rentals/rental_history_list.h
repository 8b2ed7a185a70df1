#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/rentals/branch_desk_list.h"
#include "base/rentals/rental_history.h"
#include "base/util/describe.h"
#include "base/util/json.h"

class Api;
class Session;

// The change history of one hire agreement without its widgets: the amendments newest first,
// page by page ("Load older changes"). Replies that come after the dialog closed are dropped.
class RentalHistoryList : public QObject {
    Q_OBJECT
public:
    RentalHistoryList(Session *session, std::shared_ptr<Api> api, Json agreement, DescribeFunction describe,
                      QObject *parent = nullptr);

    const BranchDeskList &list() const { return m_list; }
    QCoro::Task<> load(bool more = false);

Q_SIGNALS:
    void changed();

private:
    Session *m_session;
    std::shared_ptr<Api> m_api;
    Json m_agreement;
    DescribeFunction m_describe;
    BranchDeskList m_list{rental_history::InvalidAddress};
};
