/*
 * Converts between the inputs of the catalogue set-up dialogs and the JSON the platform exchanges,
 * for new services, the materials a service uses up and the selling units of an item. The
 * functions share no state: one group reads a reply into rows or a map, another builds a body, and
 * a third sends it. Materials and units are each written as one whole list, so a body has to hold
 * every entry that should be in the set. Failures while sending are left to the caller as
 * exceptions.
 */
#include "base/catalogue/catalogue_set_up.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "base/net/api.h"
#include "base/net/http_address.h"
#include "base/util/compact_list_builder.h"

namespace catalogue_set_up {

namespace {

// What the set-up replies are: the saved set as an object. Anything else leaves the outcome
// uncertain and fails the action.
QCoro::Task<> putSet(std::shared_ptr<Api> api, QString path, Json body)
{
    QCoro::Task<Json> writing = api->writeRecord("PUT", std::move(path), std::move(body), QString(),
                                                 Api::Confirmation::AnyObject);
    co_await std::move(writing);
}

}  // namespace

// Gives nothing when any of the three inputs is blank after trimming. The price is not parsed,
// only passed on as text.
std::optional<Json> newServiceBody(const QString &name, const QString &sku, const QString &price)
{
    const QString trimmedName = name.trimmed();
    const QString trimmedSku = sku.trimmed();
    const QString trimmedPrice = price.trimmed();
    if (trimmedName.isEmpty() || trimmedSku.isEmpty() || trimmedPrice.isEmpty())
        return std::nullopt;
    Json body = Json::object();
    body["name"] = json::toStd(trimmedName);
    body["sku"] = json::toStd(trimmedSku);
    body["selling_price"] = json::toStd(trimmedPrice);
    // Selling and minimum price are the same, in line with bargainable being false: " 500 " gives
    // "500" for both.
    body["minimum_price"] = json::toStd(trimmedPrice);
    body["buying_price"] = "0";
    // The same value that materialsOf() filters out, so a service made here is not offered as a
    // material.
    body["item_kind"] = "service";
    body["unit"] = "service";
    body["tax_rate"] = "0";
    body["tax_inclusive"] = true;
    body["bargainable"] = false;
    return body;
}

QCoro::Task<> createService(std::shared_ptr<Api> api, Json body)
{
    QCoro::Task<Json> posting = api->writeRecord("POST", http::apiPath({QStringLiteral("products")}), std::move(body));
    co_await std::move(posting);
}

QString consumablesPath(const QString &serviceId)
{
    return http::apiPath({QStringLiteral("industry"), QStringLiteral("services"), serviceId, QStringLiteral("consumables")});
}

QString unitsPath(const QString &itemId)
{
    return http::apiPath({QStringLiteral("industry"), QStringLiteral("items"), itemId, QStringLiteral("units")});
}

// Filters on a thread pool thread so that a long catalogue does not block the caller's thread. The
// list is captured by copy, so the worker does not rely on this coroutine's own parameter.
QCoro::Task<CompactList> materialsOf(CompactList items)
{
    QFuture<CompactList> sifting = QtConcurrent::run([items]() {
        return CompactListBuilder::kept(items, [](const CompactRecord &record) {
            return record.text("item_kind") != QLatin1String("service") && !record.isTrue("archived");
        });
    });
    co_return co_await sifting;
}

QHash<QString, QString> storedQuantities(const Json &entries)
{
    QHash<QString, QString> quantities;
    if (!entries.is_array())
        return quantities;
    for (const Json &entry : entries) {
        const QString material = json::textAt(entry, "material_id");
        // The first entry for a material wins: m1 with "2" followed by m1 with "5" gives "2".
        // Entries without an id are skipped.
        if (!material.isEmpty() && !quantities.contains(material))
            quantities.insert(material, json::textAt(entry, "quantity"));
    }
    return quantities;
}

// Follows the order of materials, not of the hash, which has none. A quantity whose id is not
// among materials is left out, as is a blank one: a with " 1.5 " and b with " " give a single
// entry, a with "1.5".
Json consumablesBody(const CompactList &materials, const QHash<QString, QString> &quantities)
{
    Json body = Json::array();
    if (quantities.isEmpty())
        return body;
    for (const CompactRecord material : materials) {
        const QString id = material.text("id");
        const auto quantity = quantities.constFind(id);
        if (quantity == quantities.cend() || quantity->trimmed().isEmpty())
            continue;
        Json entry = Json::object();
        // The key is "material" when writing, although storedQuantities() reads the same id from
        // "material_id".
        entry["material"] = json::toStd(id);
        entry["quantity"] = json::toStd(quantity->trimmed());
        body.push_back(std::move(entry));
    }
    return body;
}

QCoro::Task<> saveConsumables(std::shared_ptr<Api> api, QString serviceId, Json body)
{
    QCoro::Task<> saving = putSet(std::move(api), consumablesPath(serviceId), std::move(body));
    co_await std::move(saving);
}

QList<SellingUnitRow> sellingUnitRows(const Json &units)
{
    QList<SellingUnitRow> rows;
    if (!units.is_array())
        return rows;
    for (const Json &unit : units)
        rows.append({json::textAt(unit, "label"), json::textAt(unit, "factor")});
    return rows;
}

// A row counts only if it has a label: (" Box ", "12") and ("", "6") give one entry, "Box" with
// "12". A labelled row with no factor is still sent, with an empty factor.
Json sellingUnitsBody(const QList<SellingUnitRow> &rows)
{
    Json body = Json::array();
    for (const SellingUnitRow &row : rows) {
        if (row.label.trimmed().isEmpty())
            continue;
        Json entry = Json::object();
        entry["label"] = json::toStd(row.label.trimmed());
        entry["factor"] = json::toStd(row.factor.trimmed());
        body.push_back(std::move(entry));
    }
    return body;
}

// An empty array is sent like any other body, which is how a set with all its rows removed gets
// saved.
QCoro::Task<> saveSellingUnits(std::shared_ptr<Api> api, QString itemId, Json body)
{
    QCoro::Task<> saving = putSet(std::move(api), unitsPath(itemId), std::move(body));
    co_await std::move(saving);
}

}  // namespace catalogue_set_up
