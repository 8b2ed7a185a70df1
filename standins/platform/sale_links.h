#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "common/json_value.h"
#include "common/record_store.h"

// What a recorded sale does to the desk record it bills: a till sale that carries a link key
// ("work_order", "quotation", "rental_contract", ...) names the record it settles. Each desk
// registers the rule for its own key; the sale post checks every registered link before the
// sale is stored and applies them in the same transaction after it is stored. The engine's
// queued sales reach the same post when they are replayed, so a sale links once whichever way
// it was recorded.
class SaleLinks
{
public:
    struct Link {
        // The sale key that names the record.
        const char *key;
        // Adds refusals to errors ({"field": ["text"]}) when the record named by the sale
        // cannot be billed by it (missing, not billable now, already billed, another branch).
        std::function<void(
            const Json &sale, const RecordStore &records, const QString &business, Json &errors)>
            check;
        // Marks the record billed by the stored sale.
        std::function<void(const Json &sale, RecordStore &records, const QString &business)> apply;
    };

    // The links of this process; desks add theirs when they install their endpoints.
    static SaleLinks &instance();

    void add(Link link);
    // Only links whose key the sale carries (with a value that is not null) take part.
    void check(
        const Json &sale, const RecordStore &records, const QString &business, Json &errors) const;
    void apply(const Json &sale, RecordStore &records, const QString &business) const;

private:
    QList<Link> m_links;
};
