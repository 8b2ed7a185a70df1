/*
 * Looks up the branch a request names, refusing an empty or unknown id under the field "branch",
 * and picks a product's largest pack factor out of the stored packs.
 */
#include "platform/liquor/liquor_rules.h"

#include "common/error_texts.h"
#include "common/http_error.h"
#include "platform/liquor/liquor_books.h"
#include "platform/sale_amount.h"

namespace liquor_rules {

Json branchNamed(const RecordStore &records, const QString &business, const QString &id)
{
    if (id.isEmpty())
        refuse("branch", QString::fromLatin1(error_texts::required));
    const std::optional<Json> branch = records.find(business, QStringLiteral("branches"), id);
    // refuse must not return here, because the optional is dereferenced right after.
    if (!branch)
        refuse("branch", QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(id));
    return *branch;
}

Json branchOf(const RecordStore &records, const QString &business, const Json &body)
{
    return branchNamed(records, business, textAt(body, "branch"));
}

QString largestPack(const RecordStore &records, const QString &business, const QString &product)
{
    // Starting from 1 means a factor below 1 never wins; factors 12 and 24 give "24".
    SaleAmount largest(1);
    for (const Json &pack : records.list(business, QString::fromLatin1(LiquorBooks::Packs),
                                         {{QStringLiteral("product"), product}}, 0, -1)) {
        // A missing or unreadable factor falls back to a default amount instead of ending the
        // search.
        const SaleAmount factor = SaleAmount::from(pack.value("factor", Json())).value_or(SaleAmount());
        if (factor > largest)
            largest = factor;
    }
    return largest.text();
}

}  // namespace liquor_rules
