/*
 * Fills one business with sample batches, working on products and stock rows that are already
 * stored. addTo picks up to two products, then setBalance rewrites their balances in the first two
 * branches and addBatch adds batch records for the milk. Balances and batch quantities are
 * separate literals that must add up to the same figure in each branch. With fewer than two
 * branches nothing is written, and a product that isn't found leaves out its half.
 */
#include "platform/catalogue/batch_seed.h"

#include "platform/catalogue/batch_endpoints.h"
#include "platform/sample_seed.h"

namespace {

std::string s(const QString &text)
{
    return text.toStdString();
}

bool nameHas(const Json &product, const char *part)
{
    return json_value::stringAt(product, "name").contains(QLatin1String(part));
}

// Narrows the search to unarchived goods without serial tracking; a record that lacks either flag
// counts as false.
bool plainGoods(const Json &product)
{
    return json_value::stringAt(product, "item_kind") == QLatin1String("goods") && !product.value("archived", false)
           && !product.value("serial_tracking", false);
}

}  // namespace

void BatchSeed::addTo(const QString &business, const QString &prefix)
{
    const QList<Json> branches = m_records.list(business, QStringLiteral("branches"), {}, 0, -1);
    if (branches.size() < 2)
        return;
    std::optional<Json> milk;
    std::optional<Json> grams;
    for (const Json &product : m_records.list(business, QStringLiteral("products"), {}, 0, -1)) {
        if (!plainGoods(product))
            continue;
        // The first match in list order wins, whatever its name, because later matches find milk
        // already set.
        if (!milk && product.value("batch_tracking", false))
            milk = product;
        if (!grams && nameHas(product, "Green Grams") && !product.value("batch_tracking", false))
            grams = product;
    }
    if (milk) {
        setBalance(business, json_value::stringAt(*milk, "id"), json_value::stringAt(branches.at(0), "id"), "24.000");
        setBalance(business, json_value::stringAt(*milk, "id"), json_value::stringAt(branches.at(1), "id"), "12.000");
        // The first branch's batches make 6 + 18 = 24 and the second's 12, equal to the balances
        // above. The first batch expired five days before m_today, and the last is the held one.
        addBatch(business, prefix, *milk, branches.at(0), "MLK-A101", "6.000", -5, false);
        addBatch(business, prefix, *milk, branches.at(0), "MLK-A102", "18.000", 20, false);
        addBatch(business, prefix, *milk, branches.at(1), "MLK-B201", "12.000", 15, true);
    }
    if (grams) {
        Json loose = *grams;
        loose["name"] = "Loose Green Grams";
        loose["display_name"] = "Loose Green Grams";
        loose["unit"] = "kg";
        // A selling unit's factor counts base units, so the former factors would not fit once the
        // base unit is kg.
        loose["sale_units"] = Json::array();
        loose["revision"] = loose.value("revision", 0LL) + 1;
        const QString id = json_value::stringAt(loose, "id");
        m_records.replace(business, QStringLiteral("products"), id, loose);
        // Stock rows carry their own copy of the product name, so the rename has to be passed on
        // to them.
        setBalance(business, id, json_value::stringAt(branches.at(0), "id"), "10.000", QStringLiteral("Loose Green Grams"));
        setBalance(business, id, json_value::stringAt(branches.at(1), "id"), "0.000", QStringLiteral("Loose Green Grams"));
    }
}

void BatchSeed::setBalance(const QString &business, const QString &product, const QString &branch,
                           const char *quantity, const QString &productName)
{
    const QList<Json> rows = m_records.list(
        business, QStringLiteral("stock"), {{QStringLiteral("product"), product}, {QStringLiteral("branch"), branch}}, 0, 1);
    // A balance is changed but not created: without a stock row for this product and branch the
    // call does nothing.
    if (rows.isEmpty())
        return;
    Json row = rows.first();
    row["quantity"] = quantity;
    if (!productName.isEmpty())
        row["product_name"] = s(productName);
    row["revision"] = row.value("revision", 0LL) + 1;
    m_records.replace(business, QStringLiteral("stock"), json_value::stringAt(row, "id"), row);
}

void BatchSeed::addBatch(const QString &business, const QString &prefix, const Json &product, const Json &branch,
                         const char *number, const char *quantity, int expiresInDays, bool held)
{
    // The id comes from prefix and batch number alone, so two batches under one prefix need
    // different numbers, even in different branches.
    const QString id = SampleSeed::idFor(prefix + QStringLiteral("/batches/") + QLatin1String(number));
    Json batch = Json::object();
    batch["id"] = s(id);
    batch["product"] = product.at("id");
    batch["product_name"] = product.value("display_name", product.value("name", Json()));
    batch["branch"] = branch.at("id");
    batch["branch_name"] = branch.value("name", Json());
    batch["branch__name"] = branch.value("name", Json());
    batch["batch_number"] = number;
    batch["expires_on"] = s(m_today.addDays(expiresInDays).toString(Qt::ISODate));
    batch["quantity"] = quantity;
    batch["quarantined"] = held;
    batch["updated_at"] = s(m_today.startOfDay(Qt::UTC).toString(Qt::ISODateWithMs));
    batch["revision"] = 1;
    m_records.insert(business, QString::fromLatin1(BatchEndpoints::Kind), id, batch);
}
