/*
 * Serves the production desk: reads and writes recipes, records production runs and prints a run
 * as a PDF. createRecipe stores a finished product with its raw materials, and record later scales
 * that recipe, checks the branch's stock, moves it and costs the result. The recipes, runs,
 * products, branches and stock rows live in the shared RecordStore, so a run sees stock as earlier
 * runs left it. A recipe must exist before a run can name it, and in both writing methods the
 * refusals come before any stock is touched.
 */
#include "production_endpoints.h"

#include <QSet>
#include <QUuid>

#include "common/error_texts.h"
#include "common/http_error.h"
#include "common/simple_pdf.h"
#include "platform/hospitality/desk_request.h"
#include "platform/rentals/desk_rules.h"
#include "platform/sale_amount.h"

using namespace desk_request;
using desk_rules::textAt;

namespace {

const QString Module = QStringLiteral("production");

std::string s(const QString &text)
{
    return text.toStdString();
}

// A missing or unreadable amount counts as zero here instead of being refused. A product without a
// cost price therefore adds nothing to the material cost, and a stock row without a quantity holds
// nothing.
SaleAmount amountAt(const Json &record, const char *key)
{
    return SaleAmount::from(record.value(key, Json("0"))).value_or(SaleAmount());
}

// The stock row of the product in the branch; a new, empty one when the branch holds none yet.
Json stockRow(const RecordStore &records, const QString &business, const Json &product, const Json &branch)
{
    const QList<Json> rows = records.list(business, QStringLiteral("stock"),
                                          {{QStringLiteral("branch"), textAt(branch, "id")},
                                           {QStringLiteral("product"), textAt(product, "id")}},
                                          0, 1);
    if (!rows.isEmpty())
        return rows.first();
    Json row = Json::object();
    // The new row exists only in memory until saveStock writes it, so looking up stock for a run
    // that is then refused leaves no empty row behind.
    row["id"] = s(QUuid::createUuid().toString(QUuid::WithoutBraces));
    row["product"] = product.value("id", Json());
    row["product_name"] = product.value("name", Json(""));
    row["branch"] = branch.value("id", Json());
    row["branch_name"] = branch.value("name", Json(""));
    row["quantity"] = "0.000";
    row["reorder_level"] = "0.000";
    // Starts at 0 because saveStock adds one before writing, which gives a first stored revision
    // of 1.
    row["revision"] = 0;
    return row;
}

// Takes rows from stockRow whether they were read or freshly made: the lookup by id decides
// between replacing and inserting. The caller sets the new quantity first, and the revision is
// raised on the row as it was passed in, so a row read at revision 4 is stored as 5.
void saveStock(RecordStore &records, const QString &business, Json row)
{
    const QString id = json_value::stringAt(row, "id");
    row["revision"] = row.value("revision", 0LL) + 1;
    if (records.find(business, QStringLiteral("stock"), id))
        records.replace(business, QStringLiteral("stock"), id, row);
    else
        records.insert(business, QStringLiteral("stock"), id, row);
}

}  // namespace

ProductionEndpoints::ProductionEndpoints(DeskContext desk) : m_desk(std::move(desk))
{
}

// The handlers capture this, so the endpoints object must stay at the same address for as long as
// the router can call them.
void ProductionEndpoints::install()
{
    HttpRouter &router = m_desk.server.router();
    const QString base = QStringLiteral("/api/industry/production/");
    router.add({"GET"}, base + QStringLiteral("recipes/"), [this](const HttpRequest &r) { return listRecipes(r); });
    router.add({"POST"}, base + QStringLiteral("recipes/"), [this](const HttpRequest &r) { return createRecipe(r); });
    router.add({"GET"}, base + QStringLiteral("runs/"), [this](const HttpRequest &r) { return listRuns(r); });
    router.add({"POST"}, base + QStringLiteral("runs/"), [this](const HttpRequest &r) { return createRun(r); });
    router.add({"GET"}, base + QStringLiteral("runs/{id}/document/"), [this](const HttpRequest &r) { return document(r); });
}

HttpReply ProductionEndpoints::listRecipes(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    desk_rules::requireNotEmployee(scope);
    return m_desk.page(m_desk.records.list(scope.business, QString::fromLatin1(Recipes), {}, 0, -1), request);
}

// Goes through requireAdministrator, whereas listing recipes and recording runs go through
// requireNotEmployee. Problems are gathered per field so that one refusal can name several of
// them, and the values are used only after refuseIfAny.
HttpReply ProductionEndpoints::createRecipe(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    desk_rules::requireAdministrator(scope);
    return createOnce(m_desk, scope, request, QString::fromLatin1(Recipes), [&](const Json &body) {
        const QString key = textAt(body, "id");
        Json errors = Json::object();
        const QString name = requiredText(body, "name", errors, 160);
        const Json output = desk_rules::requireRecord(m_desk.records, scope.business, QStringLiteral("products"), body, "output");
        const std::optional<SaleAmount> yield = quantity(body, "yield_quantity", errors, false);
        // Only a literal true counts as archived; a product without the field passes. A null
        // output is skipped here because it has no fields to judge.
        if (!output.is_null() && (json_value::stringAt(output, "item_kind") == QLatin1String("service")
                                  || output.value("archived", Json()) == Json(true)))
            addError(errors, "output", QStringLiteral("Choose a stock product that is not archived."));
        Json ingredients = Json::array();
        const Json &given = body.value("ingredients", Json());
        if (!given.is_array() || given.empty()) {
            addError(errors, "ingredients", QStringLiteral("Add at least one raw material."));
        } else {
            // Positions in the messages count from 1. If entries 1 and 2 name the same product,
            // the second is refused as "Raw material 2: is the finished product or listed twice."
            // The record method depends on this rule, because it works out each ingredient's
            // remaining stock separately.
            QSet<QString> seen;
            int number = 0;
            for (const Json &entry : given) {
                ++number;
                const QString prefix = QStringLiteral("Raw material %1: ").arg(number);
                const QString productId = entry.is_object() ? textAt(entry, "product") : QString();
                const std::optional<Json> product = m_desk.records.find(scope.business, QStringLiteral("products"), productId);
                const std::optional<SaleAmount> quantity =
                    entry.is_object() ? SaleAmount::from(entry.value("quantity", Json())) : std::nullopt;
                if (!product || json_value::stringAt(*product, "item_kind") == QLatin1String("service"))
                    addError(errors, "ingredients", prefix + QStringLiteral("choose a stock product."));
                else if (productId == textAt(output, "id") || seen.contains(productId))
                    addError(errors, "ingredients", prefix + QStringLiteral("is the finished product or listed twice."));
                // A separate test, not an else, so an entry with both a wrong product and a bad
                // quantity gets both messages.
                if (!quantity || quantity->sign() <= 0)
                    addError(errors, "ingredients", prefix + QStringLiteral("enter a quantity above zero."));
                seen.insert(productId);
                // Guards the dereferences below. An entry refused for another reason may still be
                // appended, which does no harm because refuseIfAny then stops the whole recipe.
                if (!product || !quantity)
                    continue;
                // Name and unit are copied as they are now, but no cost is: a run prices the
                // material from the product's cost price at the time of the run.
                Json ingredient = Json::object();
                ingredient["product"] = product->value("id", Json());
                ingredient["name"] = product->value("name", Json(""));
                ingredient["unit"] = product->value("unit", Json(""));
                ingredient["quantity"] = s(quantity->text());
                ingredients.push_back(std::move(ingredient));
            }
        }
        refuseIfAny(errors);
        // The number counts the stored recipes for the same finished product, whatever their
        // names: with two already there, this one becomes revision 3.
        const qint64 revision = m_desk.records.count(scope.business, QString::fromLatin1(Recipes),
                                                {{QStringLiteral("output"), textAt(output, "id")}})
                                + 1;
        Json recipe = Json::object();
        recipe["id"] = s(key);
        recipe["name"] = s(name);
        recipe["revision"] = revision;
        recipe["output"] = output.value("id", Json());
        recipe["output_name"] = output.value("name", Json(""));
        recipe["output_unit"] = output.value("unit", Json(""));
        recipe["yield_quantity"] = s(yield->text());
        // Copied from the product, and record reads this copy. Changing the product's setting
        // later does not alter whether runs of this recipe ask for a batch number.
        recipe["batch_tracking"] = output.value("batch_tracking", Json(false)) == Json(true);
        recipe["ingredients"] = std::move(ingredients);
        recipe["created_at"] = s(m_desk.server.clock().nowText());
        return recipe;
    });
}

HttpReply ProductionEndpoints::listRuns(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    desk_rules::requireNotEmployee(scope);
    // Prepending reverses the order of the store, so records held as A, B, C are paged as C, B, A.
    // The reversal has to happen before the page is cut, which is why the whole list is read.
    QList<Json> runs;
    for (Json &run : m_desk.records.list(scope.business, QString::fromLatin1(Runs), {}, 0, -1))
        runs.prepend(std::move(run));
    return m_desk.page(std::move(runs), request);
}

// Works in stages: check the fields, check every ingredient against stock, move the stock, cost
// the run and store it. It is static and is handed its time, so it needs neither a request nor a
// clock. All refusals must stay ahead of the first saveStock.
Json ProductionEndpoints::record(RecordStore &records, const HireAgreements::BranchRuns &branchRuns, const QString &business,
                                 const Json &body, const QString &createdAt)
{
    Json errors = Json::object();
    const QString key = json_value::stringAt(body, "id");
    if (key.isEmpty())
        addError(errors, "id", QString::fromLatin1(error_texts::required));
    else if (records.find(business, QString::fromLatin1(Runs), key))
        addError(errors, "id", QStringLiteral("A run with this id already exists."));
    const Json recipe = desk_rules::requireRecord(records, business, QString::fromLatin1(Recipes), body, "recipe");
    const Json branch = desk_rules::requireRecord(records, business, QStringLiteral("branches"), body, "branch");
    // The scale multiplies the recipe's ingredients, while the output quantity is what was
    // actually made; neither is derived from the other.
    const std::optional<SaleAmount> scale = quantity(body, "scale", errors, false);
    const std::optional<SaleAmount> output = quantity(body, "output_quantity", errors, false);
    const std::optional<SaleAmount> additional = quantity(body, "additional_cost", errors, true);
    const QString notes = optionalText(body, "notes", errors, 1000);
    const QString batch = optionalText(body, "batch_number", errors, 100);
    const std::optional<QDate> expiry = date(body, "expires_on", errors, false);
    if (!branch.is_null() && !branchRuns(textAt(branch, "id"), Module))
        addError(errors, "branch", QStringLiteral("Production is not switched on in this branch."));
    if (!recipe.is_null() && recipe.value("batch_tracking", Json()) == Json(true) && batch.isEmpty())
        addError(errors, "batch_number", QStringLiteral("Give the batch number of the finished product."));
    refuseIfAny(errors);

    // Every raw material must be there before anything moves, so a refused run changes nothing.
    SaleAmount materials;
    // Holds each stock row as read, with the amount to take from it, so that writing can wait
    // until every ingredient has passed.
    QList<QPair<Json, SaleAmount>> used;
    for (const Json &ingredient : recipe.value("ingredients", Json::array())) {
        const std::optional<Json> product = records.find(business, QStringLiteral("products"),
                                                         textAt(ingredient, "product"));
        if (!product) {
            addError(errors, "recipe", QStringLiteral("%1 is no longer a product.").arg(json_value::stringAt(ingredient, "name")));
            continue;
        }
        // An ingredient of 2 at scale 1.5 needs 3. A branch holding 2.5 is refused, while one
        // holding exactly 3 passes and ends at zero.
        const SaleAmount needed = amountAt(ingredient, "quantity") * *scale;
        const Json row = stockRow(records, business, *product, branch);
        const SaleAmount held = amountAt(row, "quantity");
        if (held < needed)
            addError(errors, "non_field_errors", QStringLiteral("Not enough %1 at %2: %3 held, %4 needed.")
                                                     .arg(json_value::stringAt(*product, "name"),
                                                          json_value::stringAt(branch, "name"), held.text(),
                                                          needed.text()));
        // Each ingredient's cost is taken to cents before it is added, so the total is the sum of
        // the per-ingredient amounts.
        materials += (needed * amountAt(*product, "cost_price")).cents();
        used.append({row, needed});
    }
    refuseIfAny(errors);
    // Uses the rows read during the check. Two entries for one product would both subtract from
    // the same starting quantity, so this relies on createRecipe refusing duplicates.
    for (auto &[row, needed] : used) {
        row["quantity"] = s((amountAt(row, "quantity") - needed).text());
        saveStock(records, business, row);
    }
    const std::optional<Json> finished = records.find(business, QStringLiteral("products"), textAt(recipe, "output"));
    Json outputRow = stockRow(records, business, finished.value_or(Json::object()), branch);
    // Stock gains the actual output, not the planned quantity. With a yield of 20, a scale of 1.5
    // and an output of 28, the run records 30 as planned and 28 joins the stock.
    outputRow["quantity"] = s((amountAt(outputRow, "quantity") + *output).text());
    saveStock(records, business, outputRow);

    const SaleAmount total = materials + additional->cents();
    // Multiplying by 100 before the division to cents and by 0.01 after it keeps four decimal
    // places: 10.00 over 3 units becomes 1000 / 3 = 333.33, then 3.3333. The output must not be
    // zero here.
    const SaleAmount unitCost = (total * SaleAmount(100)).dividedToCents(*output) * *SaleAmount::from(Json("0.01"));
    const bool tracked = recipe.value("batch_tracking", Json()) == Json(true);
    Json run = Json::object();
    run["id"] = s(key);
    run["reference"] = s(desk_rules::nextReference(records, business, QString::fromLatin1(Runs), QStringLiteral("PR-")));
    // Names and the recipe revision are copied into the run, so its printed record does not depend
    // on the recipe or branch keeping them.
    run["recipe"] = recipe.value("id", Json());
    run["recipe_name"] = recipe.value("name", Json(""));
    run["recipe_revision"] = recipe.value("revision", Json());
    run["output"] = recipe.value("output", Json());
    run["output_name"] = recipe.value("output_name", Json(""));
    run["branch"] = branch.value("id", Json());
    run["branch_name"] = branch.value("name", Json(""));
    run["created_at"] = s(createdAt);
    run["scale"] = s(scale->text());
    run["planned_quantity"] = s((amountAt(recipe, "yield_quantity") * *scale).text());
    run["output_quantity"] = s(output->text());
    run["material_cost"] = s(materials.fixed2());
    run["additional_cost"] = s(additional->fixed2());
    run["total_cost"] = s(total.fixed2());
    run["unit_cost"] = s(unitCost.text());
    // A batch number or expiry sent for an untracked recipe is stored as null. For a tracked one
    // the batch was required above, but the expiry stays optional.
    run["output_batch"] = tracked ? Json(s(batch)) : Json();
    run["output_expiry"] = tracked && expiry ? Json(s(expiry->toString(Qt::ISODate))) : Json();
    run["notes"] = s(notes);
    run["revision"] = 1;
    records.insert(business, QString::fromLatin1(Runs), key, run);
    return run;
}

HttpReply ProductionEndpoints::createRun(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    desk_rules::requireNotEmployee(scope);
    return createOnce(m_desk, scope, request, QString::fromLatin1(Runs), [&](const Json &body) {
        // Runs carry microseconds, as the platform's database keeps them.
        const QDateTime now = m_desk.server.clock().now();
        const QString createdAt = now.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))
                                  + QStringLiteral("%1Z").arg(now.time().msec() % 1000, 3, 10, QLatin1Char('0'));
        return record(m_desk.records, m_desk.branchRuns(scope.business), scope.business, body, createdAt);
    });
}

// Prints the figures stored on the run without recalculating them, so later changes to cost prices
// do not alter the document.
HttpReply ProductionEndpoints::document(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const Json run = found(m_desk.records, scope.business, QString::fromLatin1(Runs), request.param(QStringLiteral("id")));
    QStringList lines = {
        json_value::stringAt(run, "output_name") + QStringLiteral(" · ") + json_value::stringAt(run, "branch_name"),
        QStringLiteral("Recipe ") + json_value::stringAt(run, "recipe_name") + QStringLiteral(" revision ")
            + json_value::text(run.value("recipe_revision", Json())),
        QStringLiteral("Planned ") + json_value::stringAt(run, "planned_quantity") + QStringLiteral(" · Actual ")
            + json_value::stringAt(run, "output_quantity"),
        QStringLiteral("Materials ") + json_value::stringAt(run, "material_cost") + QStringLiteral(" · Other ")
            + json_value::stringAt(run, "additional_cost"),
        QStringLiteral("Total ") + json_value::stringAt(run, "total_cost") + QStringLiteral(" · Per unit ")
            + json_value::stringAt(run, "unit_cost"),
    };
    // The batch is null for runs of untracked recipes, and their document simply has no batch
    // line.
    if (!run.value("output_batch", Json()).is_null())
        lines.append(QStringLiteral("Batch ") + json_value::stringAt(run, "output_batch"));
    lines.prepend(QStringLiteral("Production record ") + json_value::stringAt(run, "reference"));
    return desk_rules::pdfReply(simple_pdf::document(lines), json_value::stringAt(run, "reference"));
}
