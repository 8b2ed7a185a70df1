/*
 * Hands a sale to the dining and the stay billing in turn, gathering the field errors of both in
 * one object or applying both effects to the records.
 */
#include "sale_links.h"

#include "hospitality/dining_billing.h"
#include "hospitality/stay_billing.h"

namespace {

// Appends instead of replacing, so a field refused by both keeps both messages.
void merge(Json &errors, const Json &more)
{
    for (const auto &[field, texts] : more.items()) {
        for (const Json &text : texts)
            errors[field].push_back(text);
    }
}

}  // namespace

namespace sale_links {

Json refusal(const Json &sale, const RecordStore &records, const QString &business)
{
    Json errors = Json::object();
    merge(errors, dining_billing::refusal(sale, records, business));
    merge(errors, stay_billing::refusal(sale, records, business));
    return errors;
}

void apply(const Json &sale, RecordStore &records, const QString &business)
{
    dining_billing::apply(sale, records, business);
    stay_billing::apply(sale, records, business);
}

}  // namespace sale_links
