#pragma once

#include <QString>

#include "common/json_value.h"
#include "common/record_store.h"
#include "common/request_scope.h"

// Blind stock counts of a branch. A count is started by an administrator for one staff member;
// its lines (every goods stock row of the branch, a tracked product's batches one by one) keep
// the balance expected at the start, which nobody sees while the count runs. The counter enters
// every line once ("counting" → "submitted"); an administrator then approves, which posts each
// line's difference to stock, or cancels it for a recount. Everything runs inside the caller's
// transaction and refuses with HttpError.
class LiquorCounts {
public:
    static constexpr const char *Kind = "liquor_counts";

    LiquorCounts(RecordStore &records, RequestScope scope, QString now)
        : m_records(records), m_scope(std::move(scope)), m_now(std::move(now))
    {
    }

    Json start(const Json &body);
    Json enter(const QString &countId, const Json &body);
    Json approve(const Json &body);
    Json cancel(const Json &body);

    // The count as the caller may see it. The expected balance, its difference and cost stay
    // hidden while the count runs, and from the role "employee" always: a cashier who counted
    // would otherwise know the balance before a recount.
    static Json view(Json count, const QString &role);

private:
    Json existing(const Json &body, const char *field) const;
    Json lineFor(const Json &product, const Json &stock, const Json &batch, int position) const;
    void post(const Json &count);
    void save(Json &count);

    RecordStore &m_records;
    RequestScope m_scope;
    QString m_now;
};
