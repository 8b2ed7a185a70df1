#pragma once

#include <QString>

#include "common/json_value.h"
#include "common/record_store.h"

// Small rules the wines and spirits endpoints share: refusals with field texts, the body's
// texts, the branch a write names and the pack sizes of a product.
namespace liquor_rules {

std::string s(const QString &text);
// {"field": [text]} with 400.
[[noreturn]] void refuse(const char *field, const QString &text);
// A reference or text field as text (a number counts as its text); empty when missing or null.
QString textAt(const Json &body, const char *field);
QString trimmedAt(const Json &body, const char *field);
// The branch of the business that body["branch"] names; 400 naming "branch" otherwise.
Json branchOf(const RecordStore &records, const QString &business, const Json &body);
// The branch that the query's "branch" names; 400 naming "branch" otherwise.
Json branchNamed(const RecordStore &records, const QString &business, const QString &id);
// The largest pack factor of a product's packs as text, "1" when it has none.
QString largestPack(const RecordStore &records, const QString &business, const QString &product);

}  // namespace liquor_rules
