#pragma once

#include <QString>

#include "common/json_value.h"
#include "common/record_store.h"
#include "common/request_scope.h"

// The wines and spirits records of a business and the writes that change them: drink
// attributes of products, pack barcodes, supplier packs received into stock, breakage and
// loss, and each branch's alcohol policy. Everything runs inside the caller's transaction and
// refuses with HttpError field texts.
class LiquorBooks {
public:
    static constexpr const char *Items = "liquor_items";
    static constexpr const char *Packs = "liquor_packs";
    static constexpr const char *Losses = "liquor_losses";
    static constexpr const char *Policies = "liquor_policies";
    static constexpr const char *Categories[] = {"beer", "wine", "spirits", "mixer", "other"};

    LiquorBooks(RecordStore &records, RequestScope scope, QString now)
        : m_records(records), m_scope(std::move(scope)), m_now(std::move(now))
    {
    }

    // One drink per product: a second write for the product replaces its attributes.
    Json saveItem(const Json &body);
    Json addPack(const Json &body);
    // packs × factor base units into the branch's stock at the pack cost shared per base unit
    // (four places), with a received purchase from the supplier.
    Json receive(const Json &body);
    Json recordLoss(const Json &body);
    Json savePolicy(const Json &body);

    // The branch's policy; an empty object when none was saved.
    static Json policyOf(const RecordStore &records, const QString &business, const QString &branch);

private:
    Json product(const Json &body) const;

    RecordStore &m_records;
    RequestScope m_scope;
    QString m_now;
};
