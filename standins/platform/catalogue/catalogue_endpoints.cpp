/*
 * Serves the catalogue set-up requests: consumables of services, selling units, photographs, extra
 * fields and their values per item. install binds the paths to the handlers, which resolve the
 * business from the request and demand an administrator before they read a body. Helpers and
 * handlers refuse bad input before anything is stored. Photograph changes end with syncThumbnail,
 * and the writes that carry an operation id or a client-chosen field id run inside writeOnce. The
 * handlers keep no state between requests; it lives in m_desk.records.
 */
#include "platform/catalogue/catalogue_endpoints.h"

#include <QDate>
#include <QSet>
#include <QUuid>

#include "common/error_texts.h"
#include "common/http_error.h"
#include "platform/catalogue/catalogue_store.h"
#include "platform/rentals/desk_rules.h"
#include "platform/sale_amount.h"

using desk_rules::refuse;
using desk_rules::refuseDetail;
using desk_rules::s;
using desk_rules::textAt;

namespace {

const QString Base = QStringLiteral("/api/industry/");
const QString Products = QStringLiteral("products");
// checkedField accepts these kinds, and checkedValue has a branch for all but text, which gets
// just the general string checks. A kind added here without a branch there would be treated like
// text.
const QStringList FieldKinds = {QStringLiteral("text"), QStringLiteral("number"), QStringLiteral("date"),
                                QStringLiteral("choice"), QStringLiteral("boolean")};

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Gives the product of this business or refuses with 404; the dereference below counts on
// refuseDetail not returning. The archived flag is not looked at here, so a caller that cares must
// test it.
Json requireProduct(const RecordStore &records, const QString &business, const QString &id)
{
    std::optional<Json> product = records.find(business, Products, id);
    if (!product)
        refuseDetail(404, QStringLiteral("Not found."));
    return *product;
}

bool isService(const Json &product)
{
    return json_value::stringAt(product, "item_kind") == QLatin1String("service");
}

// An empty list passes, and since the callers replace the whole set, it clears what was stored.
Json requireArray(const HttpRequest &request)
{
    Json body = request.jsonBody();
    if (!body.is_array())
        refuse("non_field_errors", QStringLiteral("Send a list."));
    return body;
}

// A positive decimal written as text (a JSON number is taken too); nothing otherwise.
std::optional<SaleAmount> positiveDecimal(const Json &value)
{
    // Booleans, null, lists and objects stop here, and so does a missing key, which the callers
    // turn into null.
    if (!value.is_string() && !value.is_number())
        return std::nullopt;
    std::optional<SaleAmount> amount = SaleAmount::from(value);
    // Zero is not enough: "0" and "-1" both give nothing, while "0.002" passes.
    if (!amount || amount->sign() <= 0)
        return std::nullopt;
    return amount;
}

// The picture's bytes when the Base64 text holds a JPEG, PNG or WebP file of at most the limit.
QByteArray checkedImage(const Json &body)
{
    const Json &text = body.value("image_base64", Json());
    if (!text.is_string() || text.get_ref<const std::string &>().empty())
        refuse("image_base64", QString::fromLatin1(error_texts::required));
    // Without the abort option Qt skips characters outside the Base64 alphabet and would hand back
    // bytes from a damaged text.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text.get<std::string>()),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        refuse("image_base64", QStringLiteral("Upload a valid image."));
    const QByteArray &bytes = *decoded;
    // The limit applies to the decoded bytes, 2 * 1024 * 1024 = 2,097,152, and a file of exactly
    // that size passes. The Base64 text in the body is about a third longer.
    if (bytes.size() > CatalogueEndpoints::PhotoLimit)
        refuse("image_base64", QStringLiteral("Choose an image smaller than 2 MB."));
    // The format is judged by the leading bytes, not by anything the client declares. The picture
    // itself isn't decoded.
    const bool jpeg = bytes.startsWith("\xFF\xD8\xFF");
    const bool png = bytes.startsWith("\x89PNG\r\n\x1A\n");
    // A WebP file starts with RIFF, then four bytes of length, then WEBP at offset 8, so the four
    // in between are skipped.
    const bool webp = bytes.size() > 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP";
    if (!jpeg && !png && !webp)
        refuse("image_base64", QStringLiteral("Upload a JPEG, PNG or WebP image."));
    return bytes;
}

// Short prefixes are enough here because checkedImage has already narrowed the bytes to three
// formats. WebP is the fall-through answer, so bytes that haven't been checked would be labelled
// WebP too.
QString contentTypeOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xD8"))
        return QStringLiteral("image/jpeg");
    if (bytes.startsWith("\x89PNG"))
        return QStringLiteral("image/png");
    return QStringLiteral("image/webp");
}

// Keeps the Base64 text exactly as it was sent, while size counts the decoded bytes. Id, item,
// position and revision are left alone, so the same call serves a new photograph and a
// replacement.
void storeImage(Json &photo, const Json &body, const QByteArray &bytes)
{
    photo["thumbnail_base64"] = body.at("image_base64");
    photo["content_type"] = s(contentTypeOf(bytes));
    photo["size"] = qint64(bytes.size());
}

// A field body's label, kind, active flag and choices, checked.
Json checkedField(const Json &body)
{
    const QString label = desk_rules::trimmedAt(body, "label");
    if (label.isEmpty())
        refuse("label", QString::fromLatin1(error_texts::required));
    // The length is taken after trimming, so surrounding spaces don't count towards the 80.
    if (label.size() > 80)
        refuse("label", QStringLiteral("Use at most 80 characters."));
    const QString kind = json_value::stringAt(body, "kind");
    if (!FieldKinds.contains(kind))
        refuse("kind", QStringLiteral("Choose text, number, date, choice or boolean."));
    Json choices = body.value("choices", Json::array());
    if (!choices.is_array())
        refuse("choices", QStringLiteral("Send the choices as a list."));
    // Choices are compared in lower case, so "Red" and "red" clash, but they are stored with the
    // spelling that was sent.
    QSet<QString> seen;
    for (const Json &choice : choices) {
        if (!choice.is_string() || json_value::text(choice).trimmed().isEmpty())
            refuse("choices", QStringLiteral("Every choice needs a label."));
        if (seen.contains(json_value::text(choice).toLower()))
            refuse("choices", QStringLiteral("Each choice may appear once."));
        seen.insert(json_value::text(choice).toLower());
    }
    if (kind == QLatin1String("choice") && choices.empty())
        refuse("choices", QStringLiteral("A choice field needs at least one choice."));
    // Choices sent for another kind still have to pass the checks above; then they are dropped.
    if (kind != QLatin1String("choice"))
        choices = Json::array();
    // Leaving the flag out means true, on an update as well, so a client that edits an archived
    // field must send false to keep it archived.
    const Json active = body.value("active", Json(true));
    if (!active.is_boolean())
        refuse("active", QStringLiteral("Must be true or false."));
    // The result has no id or revision, so the callers can merge it into a record without touching
    // those two.
    Json field = Json::object();
    field["label"] = s(label);
    field["kind"] = s(kind);
    field["active"] = active;
    field["choices"] = choices;
    return field;
}

// No filter on the active flag is applied here, so callers must not take the list for active
// fields alone.
QList<Json> liveFields(const RecordStore &records, const QString &business)
{
    return catalogue_store::all(records, business, catalogue_store::Fields);
}

// Joins two sources: the business's field definitions and the item's own stored record. An item
// without a record reads as empty values at revision 1, and details() checks a first write against
// that 1.
Json detailsOf(const RecordStore &records, const QString &business, const QString &item)
{
    std::optional<Json> stored = records.find(business, catalogue_store::Details, item);
    Json fields = Json::array();
    for (const Json &field : liveFields(records, business))
        fields.push_back(field);
    Json details = Json::object();
    details["item"] = s(item);
    details["fields"] = std::move(fields);
    details["values"] = stored ? stored->value("values", Json::object()) : Json::object();
    details["revision"] = stored ? stored->value("revision", 1LL) : 1LL;
    return details;
}

// One value of an item's details, checked against its field; null clears it.
Json checkedValue(const Json &field, const Json &value, const Json &stored)
{
    const QString label = json_value::stringAt(field, "label");
    const QString kind = json_value::stringAt(field, "kind");
    const auto refuseValue = [&](const QString &text) { refuse("values", label + QStringLiteral(": ") + text); };
    // Null is tested first because it is valid for any kind; details() then erases the value.
    if (value.is_null())
        return Json();
    // A boolean is stored as a JSON boolean, and false is a value of its own, not a cleared one.
    // The remaining kinds are stored as text.
    if (kind == QLatin1String("boolean")) {
        if (!value.is_boolean())
            refuseValue(QStringLiteral("Choose yes or no."));
        return value;
    }
    if (!value.is_string())
        refuseValue(QStringLiteral("Send the value as text."));
    const QString text = json_value::text(value);
    // Empty text clears the value just as null does, so a client can send an emptied input as it
    // is.
    if (text.isEmpty())
        return Json();
    if (text.size() > 500)
        refuseValue(QStringLiteral("Use at most 500 characters."));
    // Parsing serves as the check alone. The string is stored as sent, so "12.0" stays "12.0".
    if (kind == QLatin1String("number") && !SaleAmount::from(value))
        refuseValue(QStringLiteral("Enter a number."));
    // QDate also rejects days that don't exist, so 2027-02-30 is refused although its shape is
    // right.
    if (kind == QLatin1String("date") && !QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid())
        refuseValue(QStringLiteral("Enter a date as YYYY-MM-DD."));
    // The comparison is exact, case included. With choices Black, Blue and Red and "Silver"
    // stored, "Silver" may be sent again, but "Green" or "red" is refused.
    if (kind == QLatin1String("choice")) {
        bool offered = value == stored;  // a stored value outside the choices may be kept as it is
        for (const Json &choice : field.value("choices", Json::array()))
            offered = offered || choice == value;
        if (!offered)
            refuseValue(QStringLiteral("Choose one of the field's choices."));
    }
    return value;
}

}  // namespace

CatalogueEndpoints::CatalogueEndpoints(DeskContext context) : m_desk(std::move(context)) {}

void CatalogueEndpoints::install()
{
    HttpRouter &router = m_desk.server.router();
    // The lambda copies handler but holds a bare this pointer, so this object must stay alive and
    // in place for as long as the router can call it.
    const auto route = [&](const QList<QByteArray> &methods, const QString &path,
                           HttpReply (CatalogueEndpoints::*handler)(const HttpRequest &)) {
        router.add(methods, Base + path, [this, handler](const HttpRequest &request) { return (this->*handler)(request); });
    };
    // The handlers read the {id} part with request.param("id"), so the name has to be the same in
    // both places.
    route({"GET", "PUT"}, QStringLiteral("services/{id}/consumables/"), &CatalogueEndpoints::consumables);
    route({"GET", "PUT"}, QStringLiteral("items/{id}/units/"), &CatalogueEndpoints::units);
    route({"GET", "POST", "PUT"}, QStringLiteral("items/{id}/photos/"), &CatalogueEndpoints::itemPhotos);
    route({"PUT", "DELETE"}, QStringLiteral("photos/{id}/"), &CatalogueEndpoints::photo);
    route({"GET", "POST", "PUT"}, QStringLiteral("catalogue-fields/"), &CatalogueEndpoints::fields);
    route({"GET", "PUT"}, QStringLiteral("items/{id}/details/"), &CatalogueEndpoints::details);
}

HttpReply CatalogueEndpoints::consumables(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const QString id = request.param(QStringLiteral("id"));
    const Json service = requireProduct(m_desk.records, scope.business, id);
    if (!isService(service))
        refuseDetail(404, QStringLiteral("Not found."));
    if (request.method() == "GET") {
        // A service without a record has an empty list, not a 404. GET returns the bare list,
        // whereas PUT wraps it in an object with the service's id.
        const std::optional<Json> stored = m_desk.records.find(scope.business, catalogue_store::Consumables, id);
        return HttpReply::json(200, stored ? stored->value("items", Json::array()) : Json::array());
    }
    desk_rules::requireAdministrator(scope);
    const Json body = requireArray(request);
    Json items = Json::array();
    QSet<QString> seen;
    for (const Json &entry : body) {
        const QString materialId = entry.is_object() ? textAt(entry, "material") : QString();
        const std::optional<Json> material = m_desk.records.find(scope.business, Products, materialId);
        if (!material || isService(*material) || material->value("archived", false) == Json(true))
            refuse("material", QStringLiteral("Choose a stock product that is in use."));
        const QString name = json_value::stringAt(*material, "name");
        if (seen.contains(materialId))
            refuse("material", name + QStringLiteral(" is listed twice."));
        seen.insert(materialId);
        if (!positiveDecimal(entry.value("quantity", Json())))
            refuse("quantity", name + QStringLiteral(": enter a quantity above zero."));
        // Name and unit are copies taken now. GET returns them as stored, so a later rename of the
        // material shows up after the next PUT.
        Json item = Json::object();
        item["material_id"] = s(materialId);
        item["material_name"] = s(name);
        item["unit"] = material->value("unit", Json());
        item["quantity"] = s(json_value::text(entry.at("quantity")));
        items.push_back(std::move(item));
    }
    // All entries have been checked by now, so one bad entry leaves the former set untouched. The
    // new list replaces the old one whole; an entry that wasn't sent is gone.
    SqliteTransaction transaction(m_desk.db);
    Json stored = Json::object();
    stored["id"] = s(id);
    stored["items"] = items;
    if (m_desk.records.find(scope.business, catalogue_store::Consumables, id))
        m_desk.records.replace(scope.business, catalogue_store::Consumables, id, stored);
    else
        m_desk.records.insert(scope.business, catalogue_store::Consumables, id, stored);
    transaction.commit();
    Json reply = Json::object();
    reply["service"] = s(id);
    reply["consumables"] = std::move(items);
    return HttpReply::json(200, reply);
}

HttpReply CatalogueEndpoints::units(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const QString id = request.param(QStringLiteral("id"));
    Json product = requireProduct(m_desk.records, scope.business, id);
    if (isService(product))
        refuseDetail(404, QStringLiteral("Not found."));
    // Besides being the GET reply, the stored units are what a PUT compares its labels with.
    const Json existing = product.value("sale_units", Json::array());
    if (request.method() == "GET")
        return HttpReply::json(200, existing);
    desk_rules::requireAdministrator(scope);
    const Json body = requireArray(request);
    Json units = Json::array();
    QSet<QString> seen;
    for (const Json &entry : body) {
        const QString label = entry.is_object() ? desk_rules::trimmedAt(entry, "label") : QString();
        if (label.isEmpty())
            refuse("label", QStringLiteral("Every selling unit needs a name."));
        if (seen.contains(label.toLower()))
            refuse("label", label + QStringLiteral(" is listed twice."));
        seen.insert(label.toLower());
        const std::optional<SaleAmount> factor = positiveDecimal(entry.value("factor", Json()));
        if (!factor)
            refuse("factor", label + QStringLiteral(": enter how many base units it contains, above zero."));
        Json unit = Json::object();
        // A fresh id is assumed first and overwritten below if the label is already stored, so a
        // unit keeps its id from one save to the next.
        unit["id"] = s(id + QStringLiteral("-") + newId());
        for (const Json &old : existing) {
            // Labels match without regard to case. With a stored "Box" of factor 12, sending "box"
            // with 12 keeps the id and takes the new spelling, while "box" with 24 is refused.
            if (json_value::stringAt(old, "label").compare(label, Qt::CaseInsensitive) != 0)
                continue;
            if (SaleAmount::from(old.value("factor", Json())) != factor)
                refuse("factor", label + QStringLiteral(": existing conversion factors cannot change. Use a new name "
                                                        "for a different pack size."));
            unit["id"] = old.value("id", unit["id"]);
        }
        unit["label"] = s(label);
        unit["factor"] = s(factor->text());
        units.push_back(std::move(unit));
    }
    SqliteTransaction transaction(m_desk.db);
    // The units live inside the product record, so the whole product is stored again with the list
    // swapped.
    product["sale_units"] = units;
    desk_rules::store(m_desk.records, scope.business, Products, product);
    transaction.commit();
    Json reply = Json::object();
    reply["item"] = s(id);
    reply["units"] = std::move(units);
    return HttpReply::json(200, reply);
}

HttpReply CatalogueEndpoints::itemPhotos(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const QString id = request.param(QStringLiteral("id"));
    requireProduct(m_desk.records, scope.business, id);
    QList<Json> photos = catalogue_store::photosOf(m_desk.records, scope.business, id);
    const auto photoArray = [](const QList<Json> &list) {
        Json array = Json::array();
        for (const Json &photo : list)
            array.push_back(photo);
        return array;
    };
    if (request.method() == "GET")
        return HttpReply::json(200, photoArray(photos));
    desk_rules::requireAdministrator(scope);
    const Json body = request.jsonObjectBody();
    // One transaction spans the photographs and the thumbnail, so neither is committed without the
    // other. A refusal further down leaves before commit() is reached.
    SqliteTransaction transaction(m_desk.db);
    if (request.method() == "POST") {
        const QByteArray bytes = checkedImage(body);
        Json photo = Json::object();
        photo["id"] = s(newId());
        photo["item"] = s(id);
        // One past the last position, so gaps are not filled: after 1 and 3 comes 4. An item's
        // first photograph gets 1. This relies on photosOf listing by position.
        photo["position"] = photos.isEmpty() ? 1LL : photos.last().value("position", 0LL) + 1;
        storeImage(photo, body, bytes);
        photo["revision"] = 1;
        m_desk.records.insert(scope.business, catalogue_store::Photos, json_value::text(photo["id"]), photo);
        // syncThumbnail gets just the item's id and has to work from the stored photographs, so it
        // must follow the insert.
        catalogue_store::syncThumbnail(m_desk.records, scope.business, id);
        transaction.commit();
        return HttpReply::json(201, photo);
    }
    const Json order = body.value("order", Json());
    QStringList ids;
    for (const Json &photo : photos)
        ids.append(json_value::text(photo.at("id")));
    QStringList named;
    if (order.is_array()) {
        for (const Json &entry : order)
            named.append(json_value::text(entry));
    }
    // Comparing sorted copies shows that both lists hold the same ids, with none missing, foreign
    // or repeated, while named keeps the requested order. For photographs a, b, c the order c, a,
    // b passes, but c, a and c, a, a do not.
    QStringList sortedNamed = named;
    QStringList sortedIds = ids;
    sortedNamed.sort();
    sortedIds.sort();
    if (!order.is_array() || sortedNamed != sortedIds)
        refuse("order", QStringLiteral("Name each photograph of this item once."));
    QList<Json> ordered;
    for (qsizetype i = 0; i < named.size(); ++i) {
        // indexOf can't return -1 here, because the two lists were just found to hold the same
        // ids.
        Json photo = photos.at(ids.indexOf(named.at(i)));
        // Positions are renumbered from 1, so c, a, b become 1, 2, 3. A photograph already in its
        // place is not stored again.
        if (photo.value("position", 0LL) != i + 1) {
            photo["position"] = i + 1;
            desk_rules::store(m_desk.records, scope.business, catalogue_store::Photos, photo);
        }
        ordered.append(photo);
    }
    catalogue_store::syncThumbnail(m_desk.records, scope.business, id);
    transaction.commit();
    Json reply = Json::object();
    reply["item"] = s(id);
    reply["photos"] = photoArray(ordered);
    return HttpReply::json(200, reply);
}

HttpReply CatalogueEndpoints::photo(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    desk_rules::requireAdministrator(scope);
    const QString id = request.param(QStringLiteral("id"));
    std::optional<Json> stored = m_desk.records.find(scope.business, catalogue_store::Photos, id);
    if (!stored || stored->value("deleted", false) == Json(true))
        refuseDetail(404, QStringLiteral("Not found."));
    const QString item = json_value::stringAt(*stored, "item");
    if (request.method() == "DELETE") {
        // The record is marked as deleted rather than removed, and later requests for this id get
        // the 404 above.
        SqliteTransaction transaction(m_desk.db);
        (*stored)["deleted"] = true;
        desk_rules::store(m_desk.records, scope.business, catalogue_store::Photos, *stored);
        catalogue_store::syncThumbnail(m_desk.records, scope.business, item);
        transaction.commit();
        return HttpReply::empty(204);
    }
    const Json body = request.jsonObjectBody();
    return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "operation_id", [&] {
        // Reads the record again inside writeOnce, so that the revision is checked against the
        // state at the time of writing and not against the copy fetched for the 404 test.
        Json photo = *m_desk.records.find(scope.business, catalogue_store::Photos, id);
        desk_rules::checkRevision(body, photo);
        storeImage(photo, body, checkedImage(body));
        desk_rules::store(m_desk.records, scope.business, catalogue_store::Photos, photo);
        catalogue_store::syncThumbnail(m_desk.records, scope.business, item);
        return photo;
    });
}

HttpReply CatalogueEndpoints::fields(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    if (request.method() == "GET") {
        Json array = Json::array();
        for (const Json &field : liveFields(m_desk.records, scope.business))
            array.push_back(field);
        return HttpReply::json(200, array);
    }
    desk_rules::requireAdministrator(scope);
    const Json body = request.jsonObjectBody();
    if (request.method() == "POST") {
        // The client chooses the new field's id, and the same id is the key named to writeOnce in
        // place of an operation_id.
        return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "id", [&] {
            const QString id = textAt(body, "id");
            if (m_desk.records.find(scope.business, catalogue_store::Fields, id))
                refuse("id", QStringLiteral("A field with this id exists already."));
            Json field = Json::object();
            field["id"] = s(id);
            field.update(checkedField(body));
            field["revision"] = 1;
            m_desk.records.insert(scope.business, catalogue_store::Fields, id, field);
            return field;
        }, 201);
    }
    return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "operation_id", [&] {
        const QString id = textAt(body, "id");
        std::optional<Json> field = m_desk.records.find(scope.business, catalogue_store::Fields, id);
        if (!field)
            refuse("id", QStringLiteral("This field does not exist."));
        desk_rules::checkRevision(body, *field);
        const Json changed = checkedField(body);
        // Stored values were checked under the old kind, so a change of kind could leave values
        // that break the new one's rules.
        if (changed.at("kind") != field->at("kind"))
            refuse("kind", QStringLiteral("The value type of a field cannot change."));
        const Json kept = changed.at("choices");
        // A choice may go if no item uses it. Cutting Black, Blue, Red to Black, Blue is refused
        // as soon as one item's details hold "Red" under this field's id. The match is exact, so a
        // respelled choice counts as dropped. Details are searched just for choices that
        // disappear.
        for (const Json &old : field->value("choices", Json::array())) {
            if (std::find(kept.begin(), kept.end(), old) != kept.end())
                continue;
            for (const Json &details : catalogue_store::all(m_desk.records, scope.business, catalogue_store::Details)) {
                if (details.value("values", Json::object()).value(s(id), Json()) == old)
                    refuse("choices", QStringLiteral("Existing choice labels must be retained: %1 is in use.")
                                          .arg(json_value::text(old)));
            }
        }
        // Merging instead of replacing keeps the keys that checkedField doesn't return, such as
        // the id.
        field->update(changed);
        desk_rules::store(m_desk.records, scope.business, catalogue_store::Fields, *field);
        return *field;
    });
}

HttpReply CatalogueEndpoints::details(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const QString item = request.param(QStringLiteral("id"));
    requireProduct(m_desk.records, scope.business, item);
    if (request.method() == "GET")
        return HttpReply::json(200, detailsOf(m_desk.records, scope.business, item));
    desk_rules::requireAdministrator(scope);
    const Json body = request.jsonObjectBody();
    return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "operation_id", [&] {
        const Json current = detailsOf(m_desk.records, scope.business, item);
        desk_rules::checkRevision(body, current);
        const Json sent = body.value("values", Json());
        if (!sent.is_object())
            refuse("values", QStringLiteral("Send the values as an object."));
        // Starts from the stored values, so a PUT changes the fields it names and leaves the rest.
        // With two values stored, sending null for one removes that one and keeps the other.
        Json values = current.at("values");
        for (auto entry = sent.begin(); entry != sent.end(); ++entry) {
            const QString fieldId = QString::fromStdString(entry.key());
            const std::optional<Json> field = m_desk.records.find(scope.business, catalogue_store::Fields, fieldId);
            if (!field)
                refuse("values", QStringLiteral("Unknown field %1.").arg(fieldId));
            // An archived field takes no changes, not even a null to clear it. Leaving its key out
            // of the request keeps the old value.
            if (field->value("active", true) != Json(true))
                refuse("values", json_value::stringAt(*field, "label") + QStringLiteral(" is archived."));
            // The previous value goes along so that checkedValue can let a choice stand that is no
            // longer offered.
            const Json value = checkedValue(*field, entry.value(), values.value(entry.key(), Json()));
            if (value.is_null())
                values.erase(entry.key());
            else
                values[entry.key()] = value;
        }
        Json stored = Json::object();
        stored["id"] = s(item);
        stored["values"] = values;
        // Counts on from the revision read above, so an item's first write, checked against 1,
        // stores 2.
        stored["revision"] = current.at("revision").get<qint64>() + 1;
        if (m_desk.records.find(scope.business, catalogue_store::Details, item))
            m_desk.records.replace(scope.business, catalogue_store::Details, item, stored);
        else
            m_desk.records.insert(scope.business, catalogue_store::Details, item, stored);
        return detailsOf(m_desk.records, scope.business, item);
    });
}
