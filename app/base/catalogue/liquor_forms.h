#pragma once

#include <QString>

#include <functional>

#include "base/records/business_action.h"
#include "base/util/compact_list.h"
#include "base/util/json.h"

// The forms of the wines and spirits desk. Every desk action posts one business action form to
// /api/industry/liquor/<segment>/ with a body that begins with the form's client id (made when
// the form is made, the same for every retry) and the selected branch; the blind count entry
// posts to the count itself and carries no branch.
namespace liquor_forms {

inline constexpr char Root[] = "/api/industry/liquor/";

// The body of a desk form: "id", "branch", then every entry of extra in its order, then the
// form's values in field order, or, with a transform, the map it makes of them.
Json deskBody(const QString &id, const QString &branch, const Json &extra, const Json &values,
              const std::function<Json(const Json &)> &transform = {});
BusinessAction deskForm(QString title, const QString &segment, QList<ActionField> fields, QString explanation,
                        const QString &branch, Json extra = Json::object(), std::function<Json(const Json &)> transform = {});

// Drinks, packs, losses and branch policy.
BusinessAction item(const CompactList &products, const QString &branch);
BusinessAction pack(const CompactList &products, const QString &branch);
BusinessAction receive(const Json &suppliers, const Json &packs, const QString &branch);
BusinessAction loss(const CompactList &products, const Json &lots, const QString &branch);
BusinessAction policy(const Json &loaded, const QString &branch);
// The policy body without id and branch: the values but set_hours, opens and closes, then
// "hours": seven equal entries "0".."6" of [opens, closes] when set_hours is true, else the
// loaded schedule unchanged (an empty map when there is none).
Json policyValues(const Json &values, const Json &loaded);

// Blind counts.
BusinessAction startCount(const Json &staff, const QString &branch);
BusinessAction approveCount(const Json &count, const QString &branch);
BusinessAction cancelCount(const Json &count, const QString &branch);
BusinessAction enterCount(const Json &count);
// The name of a count line, with " · " and its batch when it has one.
QString lineLabel(const Json &line);
// {"id", "lines": [{"id", "quantity"}]}: each line's full packs × pack size + loose units, as a
// plain decimal. Throws AppError (nothing is sent) for a blank, malformed or negative entry,
// part of a pack, or a pack size that is not a number.
Json entryBody(const QString &id, const Json &lines, const Json &values);

}  // namespace liquor_forms
