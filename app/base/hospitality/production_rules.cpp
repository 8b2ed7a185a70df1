/*
 * Formats recipes and production runs as text for display and builds the bodies that create them.
 * Quantities and costs are handled as exact decimals or passed on as text, never as floating
 * point. recipeBody() and runBody() throw a FormatError when a required choice is missing, before
 * anything is built, so callers must be ready to show that message.
 */
#include "base/hospitality/production_rules.h"

#include "base/records/exact_decimal.h"
#include "base/util/local_time_text.h"
#include "base/util/format_error.h"

QString productionNumber(const Json &value, int places)
{
    const QString text = json::text(value);
    const std::optional<Decimal> number = exact_decimal::read(text);
    // Text that does not read as a number is shown unchanged rather than hidden or turned into
    // zero.
    if (!number)
        return text;
    const Decimal rounded = number->rounded(places);
    // A value that rounds to zero is swapped for a plain zero so that no minus sign is left:
    // "-0.004" at 2 places gives "0.00".
    return (rounded.isZero() ? Decimal(0) : rounded).toFixed(places);
}

namespace production_rules {

std::optional<QString> plannedQuantity(const QString &yield, const QString &multiplier)
{
    const std::optional<Decimal> base = exact_decimal::read(yield);
    const std::optional<Decimal> times = exact_decimal::read(multiplier);
    if (!base || !times)
        return std::nullopt;
    // A yield of "2.5" with a multiplier of "3" gives 7.5. If either text does not read as a
    // number there is no result, which lets the caller tell an unfinished entry from a quantity of
    // zero.
    return exact_decimal::plain(*base * *times);
}

QString recipeLine(const Json &recipe)
{
    return QStringLiteral("Revision ") + json::textAt(recipe, "revision") + QStringLiteral(" · Produces ")
           + json::textAt(recipe, "yield_quantity") + QLatin1Char(' ') + json::textAt(recipe, "output_unit")
           + QStringLiteral(" of ") + json::textAt(recipe, "output_name");
}

QStringList ingredientLines(const Json &recipe)
{
    QStringList lines;
    for (const Json &ingredient : json::at(recipe, "ingredients"))
        lines.append(json::textAt(ingredient, "quantity") + QLatin1Char(' ') + json::textAt(ingredient, "unit")
                     + QStringLiteral(" · ") + json::textAt(ingredient, "name"));
    return lines;
}

QString runReference(const Json &run)
{
    return json::textAt(run, "reference") + QStringLiteral(" · ") + json::textAt(run, "branch_name")
           + QStringLiteral(" · ") + local_time_text::fromServer(json::at(run, "created_at"));
}

QString runQuantities(const Json &run)
{
    return QStringLiteral("Recipe revision ") + json::textAt(run, "recipe_revision") + QStringLiteral(" · Planned ")
           + json::textAt(run, "planned_quantity") + QStringLiteral(" · Actual ") + json::textAt(run, "output_quantity");
}

QString runCosts(const Json &run)
{
    return QStringLiteral("Materials: ") + productionNumber(json::at(run, "material_cost"))
           + QStringLiteral(" · Other direct costs: ") + productionNumber(json::at(run, "additional_cost"));
}

QString runTotals(const Json &run)
{
    // The unit cost asks for 4 places, so a value of "2.5" shows as "2.5000" and small costs per
    // unit are not rounded away.
    return QStringLiteral("Total cost: ") + productionNumber(json::at(run, "total_cost"))
           + QStringLiteral(" · Cost per finished unit: ") + productionNumber(json::at(run, "unit_cost"), 4);
}

QString runBatch(const Json &run)
{
    // A null batch gives empty text, so a run without one has no batch line, whatever its expiry
    // says.
    if (json::at(run, "output_batch").is_null())
        return QString();
    const Json &expiry = json::at(run, "output_expiry");
    return QStringLiteral("Batch ") + json::textAt(run, "output_batch") + QStringLiteral(" · Expiry ")
           + (expiry.is_null() ? QStringLiteral("not specified") : json::text(expiry));
}

Json recipeBody(const QString &id, const QString &name, const QString &output, const QString &yield,
                const QList<std::pair<QString, QString>> &ingredients)
{
    // Checks only that the choices were made. The name, yield and quantities are trimmed but not
    // parsed, so a mistyped number goes into the body as it stands.
    if (output.isEmpty() || ingredients.isEmpty())
        throw FormatError(QStringLiteral("Choose a finished product and at least one raw material."));
    Json lines = Json::array();
    for (const auto &[product, quantity] : ingredients) {
        Json line = Json::object();
        line["product"] = json::toStd(product);
        // Stays text, so the digits typed are the digits sent: " 0.10 " becomes "0.10".
        line["quantity"] = json::toStd(quantity.trimmed());
        lines.push_back(std::move(line));
    }
    Json body = Json::object();
    body["id"] = json::toStd(id);
    body["name"] = json::toStd(name.trimmed());
    body["output"] = json::toStd(output);
    body["yield_quantity"] = json::toStd(yield.trimmed());
    body["ingredients"] = std::move(lines);
    return body;
}

Json runBody(const QString &id, const Json &recipe, const RunInputs &inputs)
{
    if (inputs.branch.isEmpty())
        throw FormatError(QStringLiteral("Choose the production branch."));
    Json body = Json::object();
    body["id"] = json::toStd(id);
    // The recipe goes in by its id alone; its ingredients and yield are not copied into the run.
    body["recipe"] = json::at(recipe, "id");
    body["branch"] = json::toStd(inputs.branch);
    body["scale"] = json::toStd(inputs.scale.trimmed());
    body["output_quantity"] = json::toStd(inputs.output.trimmed());
    body["additional_cost"] = json::toStd(inputs.additional.trimmed());
    body["notes"] = json::toStd(inputs.notes.trimmed());
    // Must be exactly true; a missing value counts as not tracked.
    const bool tracked = json::at(recipe, "batch_tracking") == Json(true);
    body["batch_number"] = json::toStd(tracked ? inputs.batch.trimmed() : QString());
    // Both batch keys are present in every body. Without tracking, a batch number or expiry left
    // in the inputs is dropped, giving empty text and null. With tracking, the expiry is sent in
    // ISO form, year first, or as null when none was chosen.
    body["expires_on"] = tracked && inputs.expiry ? Json(json::toStd(inputs.expiry->toString(Qt::ISODate))) : Json();
    return body;
}

}  // namespace production_rules
