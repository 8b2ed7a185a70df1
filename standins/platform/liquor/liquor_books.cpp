/*
 * Keeps a drinks seller's books: the drink details of products, packs with their own barcodes,
 * deliveries, losses and the selling policy of each branch. Each writing method checks its request
 * body field by field, and the first bad field ends it through refuse. A pack made by addPack is
 * what receive later turns into base units, and recordLoss takes such units out again; both move
 * stock through StockLedger. The methods share the record store, the business and actor in the
 * scope, and one time text for the records they stamp. Checks come before the related writes, and
 * that order must be kept.
 */
#include "platform/liquor/liquor_books.h"

#include <QDate>
#include <QRegularExpression>

#include "common/error_texts.h"
#include "common/http_error.h"
#include "platform/liquor/liquor_rules.h"
#include "platform/records/stock_ledger.h"
#include "platform/sale_amount.h"

using liquor_rules::refuse;
using liquor_rules::s;
using liquor_rules::textAt;
using liquor_rules::trimmedAt;

namespace {

// A number field sent as text or a number; refuses the field when unreadable or out of range.
SaleAmount number(const Json &body, const char *field, bool positive, bool whole)
{
    // Missing, null and blank text are all reported as required, before parsing, so only text with
    // something in it can be called an invalid number. The lines below each test rely on refuse
    // not returning.
    const auto found = body.find(field);
    if (found == body.end() || found->is_null() || (found->is_string() && json_value::text(*found).trimmed().isEmpty()))
        refuse(field, QString::fromLatin1(error_texts::required));
    const std::optional<SaleAmount> value = SaleAmount::from(*found);
    if (!value)
        refuse(field, QString::fromLatin1(error_texts::validNumber));
    if (whole && !value->isWhole())
        refuse(field, QString::fromLatin1(error_texts::validInteger));
    // With positive set, zero is refused as well; without it, zero passes, which lets a delivery
    // have a pack cost of 0.
    if (positive ? value->sign() <= 0 : value->sign() < 0)
        refuse(field, QStringLiteral("Ensure this value is greater than %1.").arg(positive ? 0 : -1));
    return *value;
}

// Accepts only a real JSON boolean. The text "true", the number 1 and a missing field are all
// refused, so a setting is never switched by a default.
bool flag(const Json &body, const char *field)
{
    const auto found = body.find(field);
    if (found == body.end() || !found->is_boolean())
        refuse(field, QStringLiteral("Must be a valid boolean."));
    return found->get<bool>();
}

// Hours need two digits and run from 00 to 23: "09:30" and "23:59" pass, while "9:30" and "24:00"
// do not.
bool isTime(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
    return pattern.match(text).hasMatch();
}

}  // namespace

// Shared by the methods whose body names a product directly. A product without "item_kind" is
// treated as goods, and one without "archived" as active.
Json LiquorBooks::product(const Json &body) const
{
    const QString id = textAt(body, "product");
    if (id.isEmpty())
        refuse("product", QStringLiteral("Choose a product."));
    const std::optional<Json> found = m_records.find(m_scope.business, QStringLiteral("products"), id);
    if (!found || found->value("archived", Json(false)) == Json(true))
        refuse("product", QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(id));
    if (found->value("item_kind", Json("goods")) == Json("service"))
        refuse("product", QStringLiteral("Services hold no stock; choose a drink."));
    return *found;
}

// Keeps one item per product. A second save for the same product updates the first item: it keeps
// that item's id, ignores the one in the body and raises the revision.
Json LiquorBooks::saveItem(const Json &body)
{
    // The branch is not stored on the item, as items belong to the whole business; the call
    // matters only for what it refuses.
    liquor_rules::branchOf(m_records, m_scope.business, body);
    const Json drink = product(body);
    const QString category = textAt(body, "category");
    if (!std::count(std::begin(Categories), std::end(Categories), category.toStdString()))
        refuse("category", QStringLiteral("\"%1\" is not a valid choice.").arg(category));
    const SaleAmount volume = number(body, "volume_ml", true, true);
    const bool alcoholic = flag(body, "alcoholic");
    const QString productId = json_value::stringAt(drink, "id");
    const QList<Json> earlier = m_records.list(m_scope.business, QString::fromLatin1(Items),
                                               {{QStringLiteral("product"), productId}}, 0, 1);
    Json item = earlier.isEmpty() ? Json::object() : earlier.first();
    if (earlier.isEmpty())
        item["id"] = s(textAt(body, "id"));
    item["product"] = s(productId);
    item["name"] = drink.value("name", Json(""));
    item["brand"] = s(trimmedAt(body, "brand"));
    item["category"] = s(category);
    item["volume_ml"] = s(volume.text());
    item["alcoholic"] = alcoholic;
    // A new item has no revision yet, so it starts from 0 and is stored as 1.
    item["revision"] = item.value("revision", 0LL) + 1;
    const QString id = json_value::stringAt(item, "id");
    if (earlier.isEmpty())
        m_records.insert(m_scope.business, QString::fromLatin1(Items), id, item);
    else
        m_records.replace(m_scope.business, QString::fromLatin1(Items), id, item);
    return item;
}

Json LiquorBooks::addPack(const Json &body)
{
    liquor_rules::branchOf(m_records, m_scope.business, body);
    const Json drink = product(body);
    const QString label = trimmedAt(body, "label");
    if (label.isEmpty())
        refuse("label", QString::fromLatin1(error_texts::blank));
    const SaleAmount factor = number(body, "factor", true, true);
    // Fractions are already refused by number, so this only rules out 1, which would make the pack
    // the same as a single base unit.
    if (factor < SaleAmount(2))
        refuse("factor", QStringLiteral("A pack holds at least 2 base units."));
    const QString barcode = trimmedAt(body, "barcode");
    if (barcode.isEmpty())
        refuse("barcode", QString::fromLatin1(error_texts::blank));
    // Packs and products share one set of barcodes within the business, so a scanned code cannot
    // stand for both a single drink and a pack. Both kinds have to be searched.
    const bool taken = !m_records.list(m_scope.business, QString::fromLatin1(Packs), {{QStringLiteral("barcode"), barcode}}, 0, 1).isEmpty()
                       || !m_records.list(m_scope.business, QStringLiteral("products"), {{QStringLiteral("barcode"), barcode}}, 0, 1).isEmpty();
    if (taken)
        refuse("barcode", QStringLiteral("This barcode is already used by a product or a pack."));
    Json pack = Json::object();
    pack["id"] = s(textAt(body, "id"));
    pack["product"] = drink.value("id", Json());
    pack["product_name"] = drink.value("name", Json(""));
    pack["name"] = s(label);
    pack["factor"] = s(factor.text());
    pack["barcode"] = s(barcode);
    pack["revision"] = 1;
    m_records.insert(m_scope.business, QString::fromLatin1(Packs), json_value::stringAt(pack, "id"), pack);
    return pack;
}

// Turns packs into base units, adds them to the branch's stock and stores the delivery as a
// purchase already in the received state. Every check on the body runs before the ledger is
// changed.
Json LiquorBooks::receive(const Json &body)
{
    const Json branch = liquor_rules::branchOf(m_records, m_scope.business, body);
    const QString supplierId = textAt(body, "supplier");
    const std::optional<Json> supplier =
        supplierId.isEmpty() ? std::nullopt : m_records.find(m_scope.business, QStringLiteral("suppliers"), supplierId);
    if (!supplier)
        refuse("supplier", supplierId.isEmpty() ? QStringLiteral("Choose a supplier.")
                                                : QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(supplierId));
    const QString packId = textAt(body, "pack");
    const std::optional<Json> pack = packId.isEmpty() ? std::nullopt : m_records.find(m_scope.business, QString::fromLatin1(Packs), packId);
    if (!pack)
        refuse("pack", packId.isEmpty() ? QStringLiteral("Choose a pack.")
                                        : QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(packId));
    const SaleAmount packs = number(body, "quantity", true, true);
    const SaleAmount packCost = number(body, "pack_cost", false, false);
    StockLedger ledger(m_records, m_scope.business);
    // The product comes from the pack, not from the body, so a delivery cannot pair a pack with a
    // different drink. Problems with it are reported under the "pack" field.
    const Json drink = ledger.product(json_value::stringAt(*pack, "product"), "pack");
    const SaleAmount factor = SaleAmount::from(pack->value("factor", Json("1"))).value_or(SaleAmount(1));
    // Stock is kept in base units: 3 packs with a factor of 24 add 72.
    const SaleAmount units = packs * factor;
    // The pack's cost shared over its base units, kept to four places.
    const SaleAmount unitCost = (packCost * SaleAmount(100)).dividedToCents(factor) * *SaleAmount::from(Json("0.01"));
    const QString batchNumber = trimmedAt(body, "batch_number");
    const QString expires = trimmedAt(body, "expires_on");
    if (!expires.isEmpty() && !QDate::fromString(expires, Qt::ISODate).isValid())
        refuse("expires_on", QStringLiteral("Enter the expiry date as YYYY-MM-DD."));
    if (drink.value("batch_tracking", Json(false)) == Json(true) && batchNumber.isEmpty())
        refuse("batch_number", QStringLiteral("This product is batch tracked: enter the batch number."));
    ledger.receive(drink, branch, units, unitCost);
    // A batch is recorded whenever a number is given, even for a product that does not require
    // one. It receives the same base units as the stock above, not the number of packs.
    if (!batchNumber.isEmpty())
        ledger.receiveBatch(drink, branch, batchNumber, expires.isEmpty() ? Json() : Json(s(expires)), units);

    const QString id = textAt(body, "id");
    // Worked out from the pack cost, not the shortened unit cost: 3 packs at 50.00 make 150.00,
    // whereas 72 units at 2.0833 would make 149.9976.
    const SaleAmount total = (packs * packCost).cents();
    Json line = Json::object();
    line["product"] = drink.value("id", Json());
    line["product_name"] = drink.value("name", Json(""));
    line["quantity"] = s(units.text());
    line["unit_cost"] = s(unitCost.text());
    line["pack"] = pack->value("id", Json());
    line["packs"] = s(packs.text());
    line["pack_cost"] = s(packCost.text());
    if (!batchNumber.isEmpty()) {
        line["batch_number"] = s(batchNumber);
        line["expires_on"] = expires.isEmpty() ? Json() : Json(s(expires));
    }
    Json purchase = Json::object();
    purchase["id"] = s(id);
    // The reference is the first eight characters of the id in capitals, so an id starting
    // "3f2a9c10" gives "PO-3F2A9C10".
    purchase["reference"] = s(QStringLiteral("PO-") + id.left(8).toUpper());
    purchase["branch"] = branch.value("id", Json());
    purchase["branch_name"] = branch.value("name", Json());
    purchase["supplier"] = supplier->value("id", Json());
    purchase["supplier_name"] = supplier->value("name", Json());
    purchase["status"] = "received";
    purchase["total"] = s(total.fixed2());
    purchase["lines"] = Json::array({line});
    purchase["created_at"] = s(m_now);
    purchase["received_at"] = s(m_now);
    purchase["revision"] = 1;
    m_records.insert(m_scope.business, QStringLiteral("purchases"), id, purchase);
    return purchase;
}

// Takes broken, spilt or otherwise lost units out of a branch's stock and keeps their cost with
// the reason. The quantity may be a fraction, unlike a delivery's number of packs.
Json LiquorBooks::recordLoss(const Json &body)
{
    const Json branch = liquor_rules::branchOf(m_records, m_scope.business, body);
    const Json drink = product(body);
    const SaleAmount quantity = number(body, "quantity", true, false);
    const QString reason = trimmedAt(body, "reason");
    if (reason.isEmpty())
        refuse("reason", QString::fromLatin1(error_texts::blank));
    const QString productId = json_value::stringAt(drink, "id");
    const QString branchId = json_value::stringAt(branch, "id");
    StockLedger ledger(m_records, m_scope.business);
    const std::optional<Json> stock = ledger.row(productId, branchId);
    // No stock row counts as zero held. As the quantity is above zero, the next test then always
    // refuses, and that is what allows stock to be dereferenced further down.
    const SaleAmount held = stock ? SaleAmount::from(stock->value("quantity", Json("0"))).value_or(SaleAmount()) : SaleAmount();
    if (held < quantity)
        refuse("quantity", QStringLiteral("Only %1 in stock at this branch.").arg(held.text()));

    const QString lotId = textAt(body, "lot");
    std::optional<Json> lot;
    if (!lotId.isEmpty()) {
        lot = m_records.find(m_scope.business, QStringLiteral("stock_batches"), lotId);
        // The batch must match both product and branch; otherwise the loss would lower one
        // product's batch and another's stock.
        if (!lot || json_value::stringAt(*lot, "product") != productId || json_value::stringAt(*lot, "branch") != branchId)
            refuse("lot", QStringLiteral("Choose a batch of this product in this branch."));
        const SaleAmount inLot = SaleAmount::from(lot->value("quantity", Json("0"))).value_or(SaleAmount());
        // The branch total is not enough on its own: with 10 held in the branch but 4 in the
        // chosen batch, a loss of 5 is refused.
        if (inLot < quantity)
            refuse("quantity", QStringLiteral("Only %1 in this batch.").arg(inLot.text()));
        (*lot)["quantity"] = s((inLot - quantity).text());
        (*lot)["revision"] = lot->value("revision", 0LL) + 1;
        m_records.replace(m_scope.business, QStringLiteral("stock_batches"), lotId, *lot);
    } else if (drink.value("batch_tracking", Json(false)) == Json(true)) {
        refuse("lot", QStringLiteral("This product is batch tracked: choose the batch."));
    }
    ledger.release(productId, branchId, quantity);
    // Uses the average cost from the row read before the release, and the product's cost price
    // only when the row has no average. Losing 3 units at 2.50 is recorded as 7.50.
    const SaleAmount unitCost = SaleAmount::from(stock->value("average_cost", drink.value("cost_price", Json("0"))))
                                    .value_or(SaleAmount());

    Json loss = Json::object();
    loss["id"] = s(textAt(body, "id"));
    loss["branch"] = branch.value("id", Json());
    loss["product"] = s(productId);
    loss["name"] = drink.value("name", Json(""));
    loss["lot"] = s(lotId);
    loss["lot_name"] = lot ? lot->value("batch_number", Json("")) : Json("");
    loss["quantity"] = s(quantity.text());
    loss["cost"] = s((quantity * unitCost).cents().fixed2());
    loss["reason"] = s(reason);
    loss["recorded_by"] = m_scope.actor.value("username", Json(""));
    loss["created_at"] = s(m_now);
    loss["revision"] = 1;
    m_records.insert(m_scope.business, QString::fromLatin1(Losses), json_value::stringAt(loss, "id"), loss);
    return loss;
}

// A policy is stored under its branch's id, so the branch id alone finds it. A branch without one
// gets an empty object, which callers must tell apart from a filled policy. The id and revision
// are removed from the returned copy only; the stored record keeps them.
Json LiquorBooks::policyOf(const RecordStore &records, const QString &business, const QString &branch)
{
    std::optional<Json> policy = records.find(business, QString::fromLatin1(Policies), branch);
    if (!policy)
        return Json::object();
    policy->erase("id");
    policy->erase("revision");
    return *policy;
}

// Replaces the whole policy of the branch instead of merging, so the body must carry every setting
// again. The minimum age is required even when the age check is off.
Json LiquorBooks::savePolicy(const Json &body)
{
    const Json branch = liquor_rules::branchOf(m_records, m_scope.business, body);
    const bool ageCheck = flag(body, "age_check");
    const SaleAmount age = number(body, "minimum_age", true, true);
    const QString expires = trimmedAt(body, "licence_expires");
    if (!expires.isEmpty() && !QDate::fromString(expires, Qt::ISODate).isValid())
        refuse("licence_expires", QStringLiteral("Enter the expiry date as YYYY-MM-DD."));
    const bool barMode = flag(body, "bar_mode");
    const Json &hours = body.value("hours", Json());
    if (!hours.is_object())
        refuse("hours", QStringLiteral("Send the weekday schedule as a map."));
    // Days may be left out, and an empty map passes. The two times are not compared, so "18:00" to
    // "02:00" is accepted.
    for (auto day = hours.begin(); day != hours.end(); ++day) {
        const QString key = QString::fromStdString(day.key());
        const bool weekday = key.size() == 1 && key.at(0) >= QLatin1Char('0') && key.at(0) <= QLatin1Char('6');
        const Json &times = day.value();
        if (!weekday || !times.is_array() || times.size() != 2 || !times[0].is_string() || !times[1].is_string()
            || !isTime(json_value::text(times[0])) || !isTime(json_value::text(times[1])))
            refuse("hours", QStringLiteral("Give each weekday 0-6 an opening and a closing time as HH:MM."));
    }
    const QString branchId = json_value::stringAt(branch, "id");
    const std::optional<Json> earlier = m_records.find(m_scope.business, QString::fromLatin1(Policies), branchId);
    Json policy = Json::object();
    policy["id"] = s(branchId);
    policy["branch"] = s(branchId);
    policy["age_check"] = ageCheck;
    policy["minimum_age"] = s(age.text());
    policy["licence_reference"] = s(trimmedAt(body, "licence_reference"));
    policy["licence_expires"] = expires.isEmpty() ? Json() : Json(s(expires));
    policy["bar_mode"] = barMode;
    policy["hours"] = hours;
    policy["updated_at"] = s(m_now);
    // The policy is built afresh, so the revision has to be carried over from the earlier record:
    // 3 becomes 4, and a first policy gets 1.
    policy["revision"] = earlier ? earlier->value("revision", 0LL) + 1 : 1;
    if (earlier)
        m_records.replace(m_scope.business, QString::fromLatin1(Policies), branchId, policy);
    else
        m_records.insert(m_scope.business, QString::fromLatin1(Policies), branchId, policy);
    // Read back through policyOf so that the reply to a save has the same shape as a later read.
    return policyOf(m_records, m_scope.business, branchId);
}
