/*
 * Builds the desk's forms as BusinessAction values: a title, an endpoint, the fields with their
 * starting values, and a build function that turns the entered values into the request body. Most
 * forms go through deskForm(), whose build calls deskBody(); the policy form adds a transform that
 * reshapes its values first. The blind count entry is put together separately, because its fields
 * are generated from the count's lines and its body is computed by entryBody(). Nothing here sends
 * a request, and each build function owns copies of what it needs, so a form can outlive the lists
 * it was made from.
 */
#include "base/catalogue/liquor_forms.h"

#include <QUuid>

#include "base/net/http_address.h"
#include "base/records/exact_decimal.h"
#include "base/util/app_error.h"

namespace liquor_forms {
namespace {

// One message for every refused entry of a count; it does not say which line was at fault.
const QString CountRefusal =
    QStringLiteral("Use whole full packs and nonnegative loose units. Count every row, including zero.");
// Shown on both the approval and the cancellation form.
const QString VarianceNote = QStringLiteral("A changed stock baseline requires a new count. Posted counts cannot be edited.");

QString newId()
{
    // A random UUID as 36 characters, hyphens included.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString path(const QString &segment)
{
    return QString::fromLatin1(Root) + segment + QLatin1Char('/');
}

// Choices [{"id", "name"}] of records with "id" and "name".
Json choicesOf(const Json &records)
{
    // Ids and names are stored as text whatever their type in the record. An answer that is not an
    // array gives an empty choice list, not an error.
    Json choices = Json::array();
    if (!records.is_array())
        return choices;
    for (const Json &record : records)
        choices.push_back(Json{{"id", json::toStd(json::textAt(record, "id"))}, {"name", json::toStd(json::textAt(record, "name"))}});
    return choices;
}

Json initialOr(const Json &loaded, const char *key, Json fallback)
{
    // Only null takes the fallback; a loaded empty string is kept as it is.
    const Json &value = json::at(loaded, key);
    return value.is_null() ? std::move(fallback) : value;
}

}  // namespace

Json deskBody(const QString &id, const QString &branch, const Json &extra, const Json &values,
              const std::function<Json(const Json &)> &transform)
{
    // Later entries replace earlier ones with the same key, so neither extra nor a field may be
    // called "id" or "branch" without overwriting the form's own. Approving count c7 in branch b1
    // gives id, "branch": "b1", "count": "c7", then the typed "reason".
    Json body = Json::object();
    body["id"] = json::toStd(id);
    body["branch"] = json::toStd(branch);
    if (extra.is_object()) {
        for (auto entry = extra.begin(); entry != extra.end(); ++entry)
            body[entry.key()] = entry.value();
    }
    // An empty std::function tests false, and then the values go in untouched. A result that is
    // not a map adds nothing to the body.
    const Json rest = transform ? transform(values) : values;
    if (rest.is_object()) {
        for (auto entry = rest.begin(); entry != rest.end(); ++entry)
            body[entry.key()] = entry.value();
    }
    return body;
}

BusinessAction deskForm(QString title, const QString &segment, QList<ActionField> fields, QString explanation,
                        const QString &branch, Json extra, std::function<Json(const Json &)> transform)
{
    // Created outside the build function: made inside, it would differ each time the body is
    // built, and a repeated submission could not be recognised by its id.
    const QString id = newId();
    BusinessAction action;
    action.title = std::move(title);
    action.endpoint = path(segment);
    action.fields = std::move(fields);
    action.explanation = std::move(explanation);
    // Everything is captured by value because the function is kept in the action and runs after
    // the references passed in here may be gone.
    action.build = [id, branch, extra = std::move(extra), transform = std::move(transform)](const Json &values) {
        return deskBody(id, branch, extra, values, transform);
    };
    return action;
}

BusinessAction item(const CompactList &products, const QString &branch)
{
    // Each category's id is also its displayed name. The starting choice below, "spirits", has to
    // be one of these ids.
    Json categories = Json::array();
    for (const char *category : {"beer", "wine", "spirits", "mixer", "other"})
        categories.push_back(Json{{"id", category}, {"name", category}});
    return deskForm(QStringLiteral("Configure drink"), QStringLiteral("items"),
                    {ActionField::productSelect(QStringLiteral("product"), QStringLiteral("Product"), products),
                     ActionField::select(QStringLiteral("category"), QStringLiteral("Category"), categories, Json("spirits")),
                     ActionField::text(QStringLiteral("brand"), QStringLiteral("Brand")),
                     ActionField::number(QStringLiteral("volume_ml"), QStringLiteral("Bottle/can size (ml)"), Json("750")),
                     ActionField::boolean(QStringLiteral("alcoholic"), QStringLiteral("Alcoholic drink"), Json(true))},
                    QStringLiteral("Different bottle sizes remain separate products. Age checks apply only to drinks marked alcoholic."),
                    branch);
}

BusinessAction pack(const CompactList &products, const QString &branch)
{
    // The factor counts base units in one pack, so a crate of 24 bottles has factor 24. That is
    // only the starting value of the field and can be changed for each pack.
    return deskForm(QStringLiteral("Bottle / pack / crate barcode"), QStringLiteral("packs"),
                    {ActionField::productSelect(QStringLiteral("product"), QStringLiteral("Product"), products),
                     ActionField::text(QStringLiteral("label"), QStringLiteral("Pack name (e.g. Crate of 24)")),
                     ActionField::number(QStringLiteral("factor"), QStringLiteral("Bottles/units per pack"), Json("24")),
                     ActionField::text(QStringLiteral("barcode"), QStringLiteral("Pack barcode"))},
                    QStringLiteral("Use a distinct pack barcode. One scan adds this many base bottles. Approved quantity "
                                   "prices are managed in Approved prices."),
                    branch);
}

BusinessAction receive(const Json &suppliers, const Json &packs, const QString &branch)
{
    // Quantity and cost are both per pack, not per bottle, and are posted as entered; no
    // conversion to base bottles happens here. The cost has no starting value, so it has to be
    // typed, while the quantity starts at one.
    return deskForm(QStringLiteral("Receive packs from supplier"), QStringLiteral("receive"),
                    {ActionField::select(QStringLiteral("supplier"), QStringLiteral("Supplier"), choicesOf(suppliers)),
                     ActionField::select(QStringLiteral("pack"), QStringLiteral("Pack"), choicesOf(packs)),
                     ActionField::number(QStringLiteral("quantity"), QStringLiteral("Number of packs"), Json("1")),
                     ActionField::number(QStringLiteral("pack_cost"), QStringLiteral("Buying cost per pack")),
                     ActionField::text(QStringLiteral("batch_number"), QStringLiteral("Batch number (if tracked)")),
                     ActionField::text(QStringLiteral("expires_on"), QStringLiteral("Expiry YYYY-MM-DD (if tracked)"))},
                    QStringLiteral("Adds real stock and a purchase receipt. Do not receive the same delivery again in "
                                   "Purchases. Buying cost is allocated per base bottle to four decimals."),
                    branch);
}

BusinessAction loss(const CompactList &products, const Json &lots, const QString &branch)
{
    // The first choice has an empty id, which the starting value Json("") below selects. It is
    // present even when the branch has no batches, so the form can still record a loss for an
    // untracked product.
    Json choices = Json::array({Json{{"id", ""}, {"name", "Not batch tracked"}}});
    for (const Json &lot : choicesOf(lots))
        choices.push_back(lot);
    return deskForm(QStringLiteral("Record breakage / loss"), QStringLiteral("loss"),
                    {ActionField::productSelect(QStringLiteral("product"), QStringLiteral("Product"), products),
                     ActionField::select(QStringLiteral("lot"), QStringLiteral("Batch (only for tracked products)"), choices, Json("")),
                     ActionField::number(QStringLiteral("quantity"), QStringLiteral("Base bottles/units lost")),
                     ActionField::text(QStringLiteral("reason"), QStringLiteral("Reason"))},
                    QStringLiteral("Deducts stock immediately with an audit trail. Available stock reservations are protected."),
                    branch);
}

Json policyValues(const Json &values, const Json &loaded)
{
    Json body = Json::object();
    // These three keys exist only to drive the form; they are left out of the body and expressed
    // through "hours" instead.
    for (auto entry = values.begin(); entry != values.end(); ++entry) {
        if (entry.key() != "set_hours" && entry.key() != "opens" && entry.key() != "closes")
            body[entry.key()] = entry.value();
    }
    // Only a real boolean true replaces the schedule; a missing value or the text "true" counts as
    // no.
    if (json::at(values, "set_hours") == Json(true)) {
        Json hours = Json::object();
        // With 17:00 and 20:30 entered, every key from "0" to "6" gets ["17:00", "20:30"], so any
        // differences between days in the loaded schedule are lost.
        for (int day = 0; day < 7; ++day)
            hours[std::to_string(day)] = Json::array({json::at(values, "opens"), json::at(values, "closes")});
        body["hours"] = std::move(hours);
    } else {
        // The loaded hours are sent back so that saving another field, such as the licence
        // reference, does not post an empty schedule over the existing one.
        const Json &hours = json::at(loaded, "hours");
        body["hours"] = hours.is_object() ? hours : Json::object();
    }
    return body;
}

BusinessAction policy(const Json &loaded, const QString &branch)
{
    // Kept as Json so that a missing age can be told from a loaded one: null starts the field at
    // "18", while a loaded 21 starts it at "21".
    const Json age = json::at(loaded, "minimum_age");
    // The two checkboxes treat a missing value differently: age_check starts ticked unless the
    // server sent something other than true, whereas bar_mode starts unticked unless it is exactly
    // true. The opening and closing times start from fixed examples, not from the loaded schedule,
    // which is why set_hours starts off. The transform holds its own copy of the loaded policy, so
    // the hours it retains are those known when the form was opened.
    return deskForm(
        QStringLiteral("Branch alcohol policy"), QStringLiteral("policy"),
        {ActionField::boolean(QStringLiteral("age_check"), QStringLiteral("Require cashier ID/age confirmation"),
                              Json(json::at(loaded, "age_check").is_null() || json::at(loaded, "age_check") == Json(true))),
         ActionField::number(QStringLiteral("minimum_age"), QStringLiteral("Minimum legal age"),
                             Json(age.is_null() ? std::string("18") : json::toStd(json::text(age)))),
         ActionField::text(QStringLiteral("licence_reference"), QStringLiteral("Licence reference"),
                           initialOr(loaded, "licence_reference", Json(""))),
         ActionField::text(QStringLiteral("licence_expires"), QStringLiteral("Licence expiry YYYY-MM-DD"),
                           initialOr(loaded, "licence_expires", Json(""))),
         ActionField::boolean(QStringLiteral("bar_mode"), QStringLiteral("This branch also serves drinks"),
                              Json(json::at(loaded, "bar_mode") == Json(true))),
         ActionField::boolean(QStringLiteral("set_hours"), QStringLiteral("Replace schedule with these same daily hours"), Json(false)),
         ActionField::text(QStringLiteral("opens"), QStringLiteral("Opens HH:MM"), Json("17:00")),
         ActionField::text(QStringLiteral("closes"), QStringLiteral("Closes HH:MM"), Json("20:30"))},
        QStringLiteral("Set rules from the actual branch licence and applicable law. These hours are examples, not legal "
                       "advice. Saving without replacing hours retains the existing weekday schedule."),
        branch, Json::object(), [loaded](const Json &values) { return policyValues(values, loaded); });
}

BusinessAction startCount(const Json &staff, const QString &branch)
{
    Json counters = Json::array();
    if (staff.is_array()) {
        for (const Json &member : staff) {
            // The label is user_name, else name, else "Staff". Two members without a name look
            // alike in the list but still post different ids.
            QString name = json::textAt(member, "user_name");
            if (name.isEmpty())
                name = json::textAt(member, "name");
            if (name.isEmpty())
                name = QStringLiteral("Staff");
            counters.push_back(Json{{"id", json::toStd(json::textAt(member, "id"))}, {"name", json::toStd(name)}});
        }
    }
    return deskForm(QStringLiteral("Start blind stock count"), QStringLiteral("start-count"),
                    {ActionField::select(QStringLiteral("counter"), QStringLiteral("Counter (staff account)"), counters)},
                    QStringLiteral("Pause stock movements while counting. Covers ordinary goods and all existing batches in "
                                   "this branch; serial-tracked stock uses its own workflow. Expected balances remain "
                                   "hidden until submission."),
                    branch);
}

namespace {

BusinessAction review(const QString &title, const QString &segment, const Json &count, const QString &branch)
{
    // The count's id travels in extra rather than in a field, so the user sees only the reason.
    // Approval and cancellation differ just in title and segment.
    return deskForm(title, segment,
                    {ActionField::text(QStringLiteral("reason"), QStringLiteral("Approval / cancellation reason"))},
                    VarianceNote, branch, Json{{"count", json::toStd(json::textAt(count, "id"))}});
}

}  // namespace

BusinessAction approveCount(const Json &count, const QString &branch)
{
    return review(QStringLiteral("Approve stock variance"), QStringLiteral("approve-count"), count, branch);
}

BusinessAction cancelCount(const Json &count, const QString &branch)
{
    return review(QStringLiteral("Cancel stock count"), QStringLiteral("cancel-count"), count, branch);
}

QString lineLabel(const Json &line)
{
    const QString lot = json::textAt(line, "lot");
    // Used for the entry fields and for the pack size refusal, so the message names the line as
    // the form shows it.
    return json::textAt(line, "name") + (lot.isEmpty() ? QString() : QStringLiteral(" · ") + lot);
}

Json entryBody(const QString &id, const Json &lines, const Json &values)
{
    Json entered = Json::array();
    // Lines are matched to fields by position: the first line reads "packs0" and "loose0".
    // enterCount() numbers its fields the same way over the same rows, so the naming and the order
    // must change in both places together.
    int index = 0;
    for (const Json &line : lines) {
        const std::string number = std::to_string(index++);
        const std::optional<Decimal> packs = exact_decimal::read(json::textAt(values, ("packs" + number).c_str()));
        const std::optional<Decimal> loose = exact_decimal::read(json::textAt(values, ("loose" + number).c_str()));
        // The missing values are tested first, since the later tests dereference them. Only packs
        // must be whole: 2.5 packs is refused, 0.5 loose units is accepted. Throwing here drops
        // the whole count, so no partial body is ever returned.
        if (!packs || !loose || packs->isNegative() || loose->isNegative()
            || exact_decimal::plain(*packs).contains(QLatin1Char('.')))
            throw AppError(CountRefusal);
        // The pack size may come as a number or as text; null, a boolean or a nested value leaves
        // the factor unset and is refused below.
        const Json &factorValue = json::at(line, "pack_factor");
        const std::optional<Decimal> factor = factorValue.is_string() || factorValue.is_number()
                                                  ? exact_decimal::read(json::text(factorValue))
                                                  : std::nullopt;
        if (!factor)
            throw AppError(lineLabel(line) + QStringLiteral(": pack size is not a number."));
        // Two full packs of 24 and 5 loose units give 2 × 24 + 5 = 53. The sum is done on exact
        // decimals and sent as text, so no binary rounding gets into the quantity.
        entered.push_back(Json{{"id", json::at(line, "id")},
                               {"quantity", json::toStd(exact_decimal::plain(*packs * *factor + *loose))}});
    }
    return Json{{"id", json::toStd(id)}, {"lines", std::move(entered)}};
}

BusinessAction enterCount(const Json &count)
{
    const Json &lines = json::at(count, "lines");
    QList<ActionField> fields;
    int index = 0;
    for (const Json &line : lines.is_array() ? lines : Json::array()) {
        const QString number = QString::number(index++);
        const QString label = lineLabel(line);
        // An earlier result returns as loose units with packs at zero: a counted 53 with packs of
        // 24 starts as 0 and 53, and submitting it untouched gives 0 × 24 + 53 = 53 again. A line
        // not yet counted starts with a blank loose field, which entryBody() refuses, so an empty
        // shelf has to be entered as 0 and cannot be skipped by accident.
        const Json &counted = json::at(line, "counted");
        fields.append(ActionField::number(QStringLiteral("packs") + number,
                                          label + QStringLiteral(" — full packs of ") + json::text(json::at(line, "pack_factor")),
                                          Json("0")));
        fields.append(ActionField::number(QStringLiteral("loose") + number, label + QStringLiteral(" — loose base units"),
                                          Json(counted.is_null() ? std::string() : json::toStd(json::text(counted)))));
    }
    const QString id = newId();
    BusinessAction action;
    action.title = QStringLiteral("Blind physical count");
    // Here the count's id is part of the path, unlike approval and cancellation, which carry it in
    // the body.
    action.endpoint = http::apiPath({QStringLiteral("industry"), QStringLiteral("liquor"), QStringLiteral("counts"),
                                     json::textAt(count, "id"), QStringLiteral("enter")});
    action.fields = std::move(fields);
    action.explanation = QStringLiteral("Enter every physical quantity. Full packs are converted to base bottles; leave full "
                                        "packs at zero to count everything as loose units. Submission locks the count for review.");
    // lines is a reference into count, but capturing it by value copies the rows, so the form does
    // not depend on count staying alive. A refusal thrown by entryBody() passes out of build to
    // whoever called it.
    action.build = [id, lines](const Json &values) { return entryBody(id, lines, values); };
    return action;
}

}  // namespace liquor_forms
