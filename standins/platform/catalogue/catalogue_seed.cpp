/*
 * Stores the sample catalogue of one business straight into the record store: field definitions,
 * item details, photographs and consumables. Products must be there already, since they are found
 * by part of their name and a name without a match is skipped. Fields come first because the
 * details refer to their ids, and pictures that products already have become photographs before
 * the sample ones are added. These writes don't pass through the endpoints' checks, so the
 * literals have to keep to the same rules themselves.
 */
#include "platform/catalogue/catalogue_seed.h"

#include <QHash>
#include <QUuid>

#include "platform/catalogue/catalogue_store.h"

namespace {

// Ids made here are version 5 UUIDs, computed from this namespace and a name, so the same name
// gives the same id on each run. Another namespace would change the ids of the sample fields and
// photographs.
const QUuid seedNamespace(QStringLiteral("{0d6a4f2e-8c1b-4e57-9b3a-5f7e2c1d9a40}"));

std::string idFor(const QString &name)
{
    return QUuid::createUuidV5(seedNamespace, name).toString(QUuid::WithoutBraces).toStdString();
}

// Small PNG squares in five colours: the sample photographs.
const char *const samplePictures[] = {
    "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAIAAACQkWg2AAAAFklEQVR4nGN41iNHEmIY1TCqYfhqAABu+5AQNmHhsgAAAABJRU5ErkJggg==",
    "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAIAAACQkWg2AAAAFklEQVR4nGPQqDhBEmIY1TCqYfhqAADDSmgQBaIOewAAAABJRU5ErkJggg==",
    "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAIAAACQkWg2AAAAFklEQVR4nGM4oWFDEmIY1TCqYfhqAAAKBCwQTMifDwAAAABJRU5ErkJggg==",
    "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAIAAACQkWg2AAAAFklEQVR4nGOwWRBAEmIY1TCqYfhqAABp9SwQ+GV21wAAAABJRU5ErkJggg==",
    "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAIAAACQkWg2AAAAFklEQVR4nGOoCFhFEmIY1TCqYfhqAACCOnIQ50BaIwAAAABJRU5ErkJggg==",
};

struct SeedField {
    // Used to derive the field's id and to look that id up again; it isn't stored in the record.
    const char *key;
    const char *label;
    // Must be one of the kinds the field endpoint accepts, as nothing here checks it.
    const char *kind;
    bool active;
    QStringList choices;
};

// The first product (in list order, not archived) whose name contains the text.
std::optional<Json> productNamed(const QList<Json> &products, const QString &text)
{
    // The match is a case-sensitive substring, so list order decides when several names contain
    // the text.
    for (const Json &product : products) {
        if (json_value::stringAt(product, "name").contains(text) && product.value("archived", false) != Json(true))
            return product;
    }
    return std::nullopt;
}

}  // namespace

void CatalogueSeed::addTo(const QString &business)
{
    const QList<SeedField> fields = {
        {"fabric", "Fabric", "text", true, {}},
        {"voltage", "Voltage", "number", true, {}},
        {"warranty", "Warranty ends", "date", true, {}},
        {"colour", "Colour", "choice", true, {QStringLiteral("Black"), QStringLiteral("Blue"), QStringLiteral("Red")}},
        {"imported", "Imported", "boolean", true, {}},
        {"shelf", "Old shelf code", "text", false, {}},
    };
    // Lets the details below name a field by its short key, although values are stored under the
    // field's id.
    QHash<QString, std::string> fieldIds;
    for (const SeedField &seed : fields) {
        Json field = Json::object();
        field["id"] = idFor(QStringLiteral("field/") + QLatin1String(seed.key));
        field["label"] = seed.label;
        field["kind"] = seed.kind;
        field["active"] = seed.active;
        Json choices = Json::array();
        for (const QString &choice : seed.choices)
            choices.push_back(choice.toStdString());
        field["choices"] = std::move(choices);
        field["revision"] = 1;
        fieldIds.insert(QLatin1String(seed.key), field["id"].get<std::string>());
        m_records.insert(business, catalogue_store::Fields, QString::fromStdString(field["id"]), field);
    }

    const QList<Json> products = catalogue_store::all(m_records, business, QStringLiteral("products"));
    // The record is keyed by the product's id, so two calls must not end up at the same product.
    const auto addDetails = [&](const QString &name, Json values) {
        const std::optional<Json> product = productNamed(products, name);
        if (!product)
            return;
        Json stored = Json::object();
        stored["id"] = product->at("id");
        stored["values"] = std::move(values);
        stored["revision"] = 1;
        m_records.insert(business, catalogue_store::Details, json_value::text(product->at("id")), stored);
    };
    const auto values = [&](const QList<QPair<const char *, Json>> &entries) {
        Json object = Json::object();
        // The key has to be one of the seeds above; another one would give an empty field id.
        for (const auto &[key, value] : entries)
            object[fieldIds.value(QLatin1String(key))] = value;
        return object;
    };
    // Numbers and dates are written as text and the boolean as a JSON boolean, the forms
    // checkedValue accepts. The shelf value belongs to an inactive field, where details() would
    // refuse a change.
    addDetails(QStringLiteral("Solar Lamp"), values({{"voltage", "12"},
                                                     {"colour", "Black"},
                                                     {"imported", true},
                                                     {"warranty", "2027-06-30"},
                                                     {"shelf", "E-14"}}));
    addDetails(QStringLiteral("Power Bank"), values({{"voltage", "5"}, {"colour", "Blue"}}));
    // A colour stored before the choices were narrowed: kept as it is until someone picks another.
    addDetails(QStringLiteral("Body Lotion"), values({{"imported", false}, {"colour", "Silver"}}));

    // Items pictured already (the dashboard's sample) get that picture as their one photograph,
    // so every thumbnail is the primary photograph's.
    for (const Json &product : products) {
        // The product list was read before any thumbnail was synced here, so these are the
        // pictures the items came with.
        const Json &thumbnail = product.value("thumbnail_base64", Json());
        if (!thumbnail.is_string())
            continue;
        const QString item = json_value::text(product.at("id"));
        Json photo = Json::object();
        photo["id"] = idFor(QStringLiteral("photo/%1/0").arg(item));
        photo["item"] = item.toStdString();
        // The samples start at position 1, so 0 keeps the item's own picture ahead of them.
        // Photograph ids are built from item and position, so they don't collide either.
        photo["position"] = 0;
        photo["thumbnail_base64"] = thumbnail;
        photo["content_type"] = "image/png";
        photo["size"] = qint64(QByteArray::fromBase64(QByteArray::fromStdString(thumbnail.get<std::string>())).size());
        photo["revision"] = 1;
        m_records.insert(business, catalogue_store::Photos, QString::fromStdString(photo["id"]), photo);
    }

    const QStringList photographed = {QStringLiteral("Solar Lamp"), QStringLiteral("Smartphone"),
                                      QStringLiteral("Cola Soda"), QStringLiteral("Maize Flour"),
                                      QStringLiteral("Phone Repair")};
    // Counts the products found, not the names tried, so a missing product moves the next one up
    // into its place.
    int picture = 0;
    for (const QString &name : photographed) {
        const std::optional<Json> product = productNamed(products, name);
        if (!product)
            continue;
        const QString item = json_value::text(product->at("id"));
        // The first two items get a second photograph, so reordering has something to show.
        for (int position = 1; position <= (picture < 2 ? 2 : 1); ++position) {
            Json photo = Json::object();
            photo["id"] = idFor(QStringLiteral("photo/%1/%2").arg(item).arg(position));
            photo["item"] = item.toStdString();
            photo["position"] = position;
            // Shifts the picture by item and position: the first item found gets entries 0 and 1,
            // the second 1 and 2, the third 2. The remainder keeps the index within the five
            // entries.
            photo["thumbnail_base64"] = samplePictures[(picture + position - 1) % 5];
            photo["content_type"] = "image/png";
            photo["size"] = 75;
            photo["revision"] = 1;
            m_records.insert(business, catalogue_store::Photos, QString::fromStdString(photo["id"]), photo);
        }
        // Has to follow the item's inserts, since it is given no picture and must find the
        // photographs in the store.
        catalogue_store::syncThumbnail(m_records, business, item);
        ++picture;
    }

    // Writes the same record shape as a PUT of consumables. If the service isn't found nothing is
    // stored; a material that isn't found is just left out of the list.
    const auto addConsumables = [&](const QString &service, const QList<QPair<QString, QString>> &uses) {
        const std::optional<Json> record = productNamed(products, service);
        if (!record)
            return;
        Json items = Json::array();
        for (const auto &[material, quantity] : uses) {
            const std::optional<Json> product = productNamed(products, material);
            if (!product)
                continue;
            items.push_back(Json{{"material_id", product->at("id")},
                                 {"material_name", product->at("name")},
                                 {"unit", product->value("unit", Json())},
                                 {"quantity", quantity.toStdString()}});
        }
        m_records.insert(business, catalogue_store::Consumables, json_value::text(record->at("id")),
                         Json{{"id", record->at("id")}, {"items", std::move(items)}});
    };
    // Quantities are in the material's own unit: with 500 sheets to a ream, 0.002 is one sheet and
    // the 0.01 for binding is five.
    addConsumables(QStringLiteral("Photocopy A4"), {{QStringLiteral("A4 Paper Ream"), QStringLiteral("0.002")}});
    addConsumables(QStringLiteral("Binding"), {{QStringLiteral("A4 Paper Ream"), QStringLiteral("0.01")},
                                               {QStringLiteral("Envelopes"), QStringLiteral("1")}});
}
