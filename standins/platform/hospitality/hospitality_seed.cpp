/*
 * Builds a connected set of sample records for one branch: dining orders, room stays and thirty
 * baking runs, with the products, stock and sales they refer to. addTo() packs the business and
 * branch into a Place and hands it to three steps, which share the one RecordStore. Catalogue
 * products are looked up by name and customers by position, so both have to be stored before
 * addTo() runs. Billed orders and paid stays go through addSale(), which links the sale back to
 * its order or stay. Dates are counted from the moment of seeding.
 */
#include "hospitality_seed.h"

#include <QDate>
#include <QDateTime>

#include "platform/hospitality/accommodation_endpoints.h"
#include "platform/hospitality/dining_endpoints.h"
#include "platform/hospitality/production_endpoints.h"
#include "platform/sale_amount.h"
#include "platform/sample_seed.h"

namespace {

// Json takes std::string rather than QString. The conversion is UTF-8, which keeps the middle dots
// of the stay descriptions intact.
std::string s(const QString &text)
{
    return text.toStdString();
}

// Names carry a kind prefix such as "table/" or "waiter/" so that records of different kinds never
// ask for an id under the same name. Neither the business nor the branch is part of the name.
QString id(const QString &name)
{
    return SampleSeed::idFor(QStringLiteral("cafe/") + name);
}

// Quantities are decimal text, as they are stored in the order, and are parsed only to work out
// what has been paid.
struct OrderLine {
    const char *product;
    const char *quantity;
    // The part of the quantity not yet billed; quantity minus this is what goes on a sale. A
    // cancelled order also has 0 here, without a sale.
    const char *remaining;
    const char *instructions;
};

// One row of the order list in addDining(). Tables count from 1, while waiter and customer are
// list positions counting from 0.
struct SeedOrder {
    const char *status;
    const char *mode;
    int table;  // 0 for takeaway
    int waiter;
    int customer;  // -1 for a walk-in
    QList<OrderLine> lines;
};

}  // namespace

HospitalitySeed::HospitalitySeed(SqliteDatabase &db, RecordStore &records) : m_db(db), m_records(records)
{
}

// The record is taken by value, so a revision added here reaches the store but not the caller's
// own copy.
void HospitalitySeed::insert(const Place &place, const char *kind, Json record)
{
    if (!record.contains("revision"))
        record["revision"] = 1;
    m_records.insert(place.business, QString::fromLatin1(kind), json_value::stringAt(record, "id"), record);
}

// The branch is kept as a small object of id and name because most records repeat both, and the
// steps copy them straight from it.
void HospitalitySeed::addTo(const QString &business, const QString &branchId, const QString &branchName)
{
    Place place;
    place.business = business;
    place.branch = Json::object();
    place.branch["id"] = s(branchId);
    place.branch["name"] = s(branchName);
    addDining(place);
    addRooms(place);
    addProduction(place);
}

// Reads the product list anew on each call and returns a copy of the first record with exactly
// this name. Changing the copy does not change the store; addProduction() has to call replace()
// for that.
Json HospitalitySeed::product(const Place &place, const QString &name) const
{
    for (Json &record : m_records.list(place.business, QStringLiteral("products"), {}, 0, -1)) {
        if (json_value::stringAt(record, "name") == name)
            return record;
    }
    // An empty object rather than null lets callers go on using value() with a default, so an
    // unknown name gives null fields in an order line.
    return Json::object();
}

namespace {

// A catalogue product with the sample's usual fields, keys in the order the sample writes them.
Json productRecord(const QString &key, const QString &name, const char *category, const char *kind,
                   const QString &unit, const QString &price, const char *taxRate)
{
    Json record = Json::object();
    record["id"] = s(id(key + name));
    record["name"] = s(name);
    record["display_name"] = s(name);
    // Built from the first four letters, so "Wheat flour" becomes LC-WHEA and "Room night"
    // LC-ROOM. Two names that begin with the same four letters would share a code.
    record["sku"] = s(QStringLiteral("LC-") + name.left(4).toUpper());
    record["category"] = category;
    record["item_kind"] = kind;
    record["unit"] = s(unit);
    record["selling_price"] = s(price);
    record["bargainable"] = false;
    record["tax_rate"] = taxRate;
    record["tax_inclusive"] = true;
    record["sale_units"] = Json::array();
    record["serial_tracking"] = false;
    record["commission_staff_enabled"] = false;
    record["archived"] = false;
    return record;
}

}  // namespace

// Writes two records, the product and its stock row in the branch, tied together by the product
// id. The product is returned so that recipes can refer to it.
Json HospitalitySeed::addGoods(const Place &place, const QString &name, const QString &unit, const QString &price,
                               const QString &cost, const QString &stock)
{
    Json record = productRecord(QStringLiteral("raw/"), name, "Kitchen supplies", "goods", unit, price, "0.00");
    record["cost_price"] = s(cost);
    insert(place, "products", record);

    Json row = Json::object();
    row["id"] = s(id(QStringLiteral("raw-stock/") + name));
    row["product"] = record["id"];
    row["product_name"] = s(name);
    row["branch"] = place.branch["id"];
    row["branch_name"] = place.branch["name"];
    row["quantity"] = s(stock);
    row["reorder_level"] = "10.000";
    insert(place, "stock", row);
    return record;
}

// Unlike goods, a service gets no cost price and no stock row. The price is only the catalogue
// price; a stay is charged at the rate of its room.
Json HospitalitySeed::addService(const Place &place, const QString &name, const QString &price)
{
    const Json record =
        productRecord(QStringLiteral("service/"), name, "Accommodation", "service", QStringLiteral("night"), price, "16.00");
    insert(place, "products", record);
    return record;
}

// Stores a cash sale paid in full and returns its id for the caller to keep. The number feeds both
// the id and the receipt, so it must be unique across all callers: dining counts up from 1 and
// stays use 100 plus their own number.
QString HospitalitySeed::addSale(const Place &place, int number, const Json &lines, const char *linkKey,
                                 const QString &linkId, const QString &at)
{
    SaleAmount total;
    // Quantity and unit_price of each line must parse as amounts, since the results are used
    // without a check. cents() is applied to each line before adding, so the payment is the sum of
    // the line amounts.
    for (const Json &line : lines)
        total += (*SaleAmount::from(line.at("quantity")) * *SaleAmount::from(line.at("unit_price"))).cents();
    Json payment = Json::object();
    payment["method"] = "cash";
    payment["amount"] = s(total.fixed2());
    Json sale = Json::object();
    sale["id"] = s(id(QStringLiteral("sale/%1").arg(number)));
    sale["branch"] = place.branch["id"];
    sale["device"] = nullptr;
    sale["shift"] = nullptr;
    sale["receipt"] = s(QStringLiteral("LKS-%1").arg(number, 5, 10, QLatin1Char('0')));
    sale["occurred_at"] = s(at);
    sale["lines"] = lines;
    sale["customer"] = nullptr;
    // The back reference: "dining_order" for an order, "accommodation_stay" for a stay.
    sale[linkKey] = s(linkId);
    sale["payments"] = Json::array({payment});
    sale["user"] = nullptr;
    sale["recorded_at"] = s(at);
    insert(place, "sales", sale);
    return json_value::stringAt(sale, "id");
}

void HospitalitySeed::addDining(const Place &place)
{
    const QStringList waiterNames = {QStringLiteral("Achieng Otieno"), QStringLiteral("Brian Kamau")};
    QList<Json> waiters;
    for (const QString &name : waiterNames) {
        Json waiter = Json::object();
        waiter["id"] = s(id(QStringLiteral("waiter/") + name));
        waiter["name"] = s(name);
        waiter["branch"] = place.branch["id"];
        waiter["branch_name"] = place.branch["name"];
        insert(place, DiningEndpoints::Waiters, waiter);
        waiters.append(waiter);
    }
    QList<Json> tables;
    for (int number = 1; number <= 10; ++number) {
        Json table = Json::object();
        table["id"] = s(id(QStringLiteral("table/%1").arg(number)));
        table["name"] = s(QStringLiteral("Table %1").arg(number));
        table["branch"] = place.branch["id"];
        table["branch_name"] = place.branch["name"];
        // Tables 1 to 4 seat two, 5 to 8 seat four, 9 and 10 seat six.
        table["seats"] = number <= 4 ? 2 : number <= 8 ? 4 : 6;
        table["active"] = number != 10;  // closed for repairs
        table["open_orders"] = 0;
        insert(place, DiningEndpoints::Tables, table);
        tables.append(table);
    }

    const Json burger = product(place, QStringLiteral("Chicken Burger"));
    // A null extra means the choice is only a wording, such as "Hot". Otherwise the choice names a
    // product of its own by id and name.
    const auto option = [](const QString &label, const Json &extra) {
        Json out = Json::object();
        out["id"] = s(id(QStringLiteral("choice/") + label));
        out["label"] = s(label);
        out["extra_product"] = extra.is_null() ? Json() : extra.value("id", Json());
        out["extra_product_name"] = extra.is_null() ? Json() : extra.value("name", Json());
        out["quantity"] = "1";
        return out;
    };
    // Attaches each group to the burger. Minimum and maximum bound how many options may be picked:
    // 1 and 1 force a single choice, 0 and 1 make it optional.
    const auto group = [&](const QString &name, int minimum, int maximum, bool active, Json options) {
        Json out = Json::object();
        out["id"] = s(id(QStringLiteral("choice-group/") + name));
        out["product"] = burger.value("id", Json());
        out["product_name"] = burger.value("name", Json());
        out["name"] = s(name);
        out["minimum"] = minimum;
        out["maximum"] = maximum;
        out["active"] = active;
        out["options"] = std::move(options);
        insert(place, DiningEndpoints::Groups, out);
    };
    group(QStringLiteral("Spice level"), 1, 1, true,
          Json::array({option(QStringLiteral("Mild"), Json()), option(QStringLiteral("Medium"), Json()),
                       option(QStringLiteral("Hot"), Json())}));
    group(QStringLiteral("Add a side"), 0, 1, true,
          Json::array({option(QStringLiteral("Chips"), product(place, QStringLiteral("Chips")))}));
    // Stored inactive, so that listing the groups with and without ?all=true gives different
    // results.
    group(QStringLiteral("Bun choice"), 0, 1, false,
          Json::array({option(QStringLiteral("Brown bun"), Json()), option(QStringLiteral("Lettuce wrap"), Json())}));

    const QList<Json> customers = m_records.list(place.business, QStringLiteral("customers"), {}, 0, 5);
    // The fourth order has Chapati twice with different instructions, so a line cannot be told
    // apart by its product alone. The served order is partly paid, the billed one fully.
    const QList<SeedOrder> orders = {
        {"kitchen", "dine_in", 1, 0, -1, {{"Chicken Burger", "1", "1", "Spice level: Hot"}, {"Masala Tea", "2", "2", ""}}},
        {"kitchen", "takeaway", 0, 1, 0, {{"Beef Samosa", "4", "4", ""}}},
        {"preparing", "dine_in", 2, 1, -1, {{"Beef Stew with Rice", "2", "2", "No onions"}, {"Cappuccino", "2", "2", ""}}},
        {"ready", "dine_in", 3, 0, 1, {{"Chapati", "2", "2", ""}, {"Beef Stew with Rice", "1", "1", ""},
                                       {"Chapati", "1", "1", "Extra crispy"}}},
        {"ready", "takeaway", 0, 0, -1, {{"Vegetable Wrap", "1", "1", ""}, {"Fresh Passion Juice", "1", "1", ""}}},
        {"served", "dine_in", 4, 1, -1, {{"Cafe Latte", "2", "1", ""}, {"Mandazi", "4", "4", ""}}},
        {"billed", "dine_in", 5, 0, -1, {{"Espresso", "1", "0", ""}, {"Mandazi", "2", "0", ""}}},
        {"cancelled", "dine_in", 6, 1, -1, {{"Chips", "1", "0", ""}}},
    };
    const QDateTime today = QDateTime::currentDateTimeUtc();
    int number = 0;
    int sales = 0;
    for (const SeedOrder &seed : orders) {
        ++number;
        const QString orderId = id(QStringLiteral("order/%1").arg(number));
        // Orders are spaced a minute apart, starting an hour back: the first is 59 minutes old and
        // the eighth 52, so creation order follows the numbering.
        const QString at = today.addSecs(-3600 + number * 60).toString(Qt::ISODateWithMs);
        Json lines = Json::array();
        // Kept apart from the order's lines because the sale lists only the paid part, with fewer
        // fields.
        Json billedLines = Json::array();
        for (const OrderLine &entry : seed.lines) {
            const Json item = product(place, QString::fromLatin1(entry.product));
            Json line = Json::object();
            line["product"] = item.value("id", Json());
            line["description"] = item.value("name", Json());
            line["quantity"] = entry.quantity;
            line["remaining_quantity"] = entry.remaining;
            line["unit_price"] = item.value("selling_price", Json());
            line["tax_rate"] = item.value("tax_rate", Json());
            line["tax_inclusive"] = item.value("tax_inclusive", Json());
            line["instructions"] = entry.instructions;
            lines.push_back(line);
            // For the served order, 2 lattes with 1 remaining give 1 paid, while 4 mandazi with 4
            // remaining give 0 and stay off the sale.
            const SaleAmount paid = *SaleAmount::from(Json(entry.quantity)) - *SaleAmount::from(Json(entry.remaining));
            // The cancelled order's chips also come out as 1 minus 0, but they were dropped rather
            // than sold, so the status has to be tested too.
            if (paid.sign() > 0 && QByteArray(seed.status) != "cancelled") {
                Json billed = Json::object();
                billed["product"] = line["product"];
                billed["quantity"] = s(paid.text());
                billed["unit_price"] = line["unit_price"];
                billedLines.push_back(std::move(billed));
            }
        }
        Json bills = Json::array();
        // An order with nothing paid gets no sale and uses up no sale number. Here only the served
        // and billed orders do, as sales 1 and 2.
        if (!billedLines.empty()) {
            ++sales;
            Json bill = Json::object();
            bill["sale"] = s(addSale(place, sales, billedLines, "dining_order", orderId, at));
            // Must use the same number and padding as addSale(), or the bill would show a receipt
            // that differs from the one on its sale.
            bill["receipt"] = s(QStringLiteral("LKS-%1").arg(sales, 5, 10, QLatin1Char('0')));
            bills.push_back(std::move(bill));
        }
        // Table numbers start at 1 and list positions at 0, hence the minus one. Takeaway leaves
        // this null, which the fields below turn into a null id and the name "Takeaway".
        const Json table = seed.table > 0 ? tables.at(seed.table - 1) : Json();
        // The position is checked against the list, so a business with fewer customers gets a
        // walk-in order instead.
        const Json customer = seed.customer >= 0 && seed.customer < customers.size() ? customers.at(seed.customer) : Json();
        Json order = Json::object();
        order["id"] = s(orderId);
        order["reference"] = s(QStringLiteral("DO-%1").arg(number, 4, 10, QLatin1Char('0')));
        order["status"] = seed.status;
        // Left empty in the store because the answer depends on the role of whoever asks.
        order["allowed_states"] = Json::array();
        order["mode"] = seed.mode;
        order["branch"] = place.branch["id"];
        order["branch_name"] = place.branch["name"];
        order["table"] = table.is_null() ? Json() : table["id"];
        order["table_name"] = table.is_null() ? Json("Takeaway") : table["name"];
        order["waiter"] = waiters.at(seed.waiter)["id"];
        order["waiter_name"] = waiters.at(seed.waiter)["name"];
        order["customer"] = customer.is_null() ? Json() : customer["id"];
        order["customer_name"] = customer.is_null() ? Json("Walk-in") : customer["name"];
        order["notes"] = "";
        order["lines"] = std::move(lines);
        order["bills"] = std::move(bills);
        order["created_at"] = s(at);
        insert(place, DiningEndpoints::Orders, order);
    }
}

void HospitalitySeed::addRooms(const Place &place)
{
    const Json service = addService(place, QStringLiteral("Room night"), QStringLiteral("4500.00"));
    struct SeedRoom {
        int capacity;
        const char *rate;
        bool ready;
    };
    // Room 2 is the one not ready; its stay below arrives only in three days, while room 1, due
    // today, is ready.
    const SeedRoom seeds[] = {{2, "4500.00", true}, {2, "4500.00", false}, {2, "5000.00", true},
                              {4, "6500.00", true}, {4, "6500.00", true},  {6, "9000.00", true}};
    QList<Json> rooms;
    int number = 0;
    for (const SeedRoom &seed : seeds) {
        ++number;
        Json room = Json::object();
        room["id"] = s(id(QStringLiteral("room/%1").arg(number)));
        room["name"] = s(QStringLiteral("Lake View %1").arg(number));
        room["branch"] = place.branch["id"];
        room["branch_name"] = place.branch["name"];
        room["service"] = service["id"];
        room["service_name"] = service["name"];
        room["capacity"] = seed.capacity;
        room["nightly_rate"] = seed.rate;
        room["active"] = true;
        room["ready"] = seed.ready;
        insert(place, AccommodationEndpoints::Rooms, room);
        rooms.append(room);
    }

    // Room and customer are list positions counting from 0. The departure day is not slept, so
    // from 0 to 2 is two nights.
    struct SeedStay {
        int room;
        int customer;
        int from;  // days from today
        int to;
        const char *status;
        bool paid;
    };
    // Offsets have to agree with the status: guests in house arrived before today and leave after
    // it, the checked-out stay lies wholly in the past, and reservations begin today or later.
    // Each stay has its own room, so none overlap.
    const SeedStay stays[] = {{0, 0, 0, 2, "reserved", false},  {1, 1, 3, 5, "reserved", true},
                              {2, 2, -1, 1, "in_house", false}, {3, 3, -2, 2, "in_house", true},
                              {4, 4, -5, -2, "checked_out", true}, {5, 0, 7, 9, "cancelled", false}};
    const QList<Json> customers = m_records.list(place.business, QStringLiteral("customers"), {}, 0, 5);
    const QDate today = QDate::currentDate();
    number = 0;
    for (const SeedStay &seed : stays) {
        ++number;
        const Json &room = rooms.at(seed.room);
        // The remainder reuses customers when there are fewer than the rows ask for; the list must
        // hold at least one.
        const Json &customer = customers.at(seed.customer % customers.size());
        const QDate arrival = today.addDays(seed.from);
        const QDate departure = today.addDays(seed.to);
        const qint64 nights = arrival.daysTo(departure);
        const SaleAmount rate = *SaleAmount::from(room.at("nightly_rate"));
        // Four nights in room 4 at 6500.00 give 26000.00. The rate comes from the room, not from
        // the service product.
        const QString total = (rate * SaleAmount(nights)).fixed2();
        const QString stayId = id(QStringLiteral("stay/%1").arg(number));

        // The line to be billed for the whole stay: nights as the quantity and the nightly rate as
        // the unit price, so it multiplies out to the total. Tax settings come from the service.
        Json charge = Json::object();
        charge["product"] = service["id"];
        charge["description"] = s(QStringLiteral("Room night · ") + json_value::stringAt(room, "name") + QStringLiteral(" · ")
                                  + arrival.toString(Qt::ISODate) + QStringLiteral(" to ") + departure.toString(Qt::ISODate));
        charge["quantity"] = s(QString::number(nights));
        charge["unit_price"] = s(rate.fixed2());
        charge["tax_rate"] = service["tax_rate"];
        charge["tax_inclusive"] = service["tax_inclusive"];

        // Stays null for an unpaid stay and is stored that way, together with a balance equal to
        // the full total.
        Json sale;
        if (seed.paid) {
            Json line = Json::object();
            line["product"] = charge["product"];
            line["quantity"] = charge["quantity"];
            line["unit_price"] = charge["unit_price"];
            // Stays 2, 4 and 5 are paid and take sale numbers 102, 104 and 105, clear of the
            // dining sales.
            sale = s(addSale(place, 100 + number, Json::array({line}), "accommodation_stay", stayId,
                             QDateTime(arrival.addDays(-1), QTime(12, 0), Qt::UTC).toString(Qt::ISODateWithMs)));
        }
        Json stay = Json::object();
        stay["id"] = s(stayId);
        stay["reference"] = s(QStringLiteral("ST-%1").arg(number, 4, 10, QLatin1Char('0')));
        stay["room"] = room["id"];
        stay["room_name"] = room["name"];
        stay["customer"] = customer["id"];
        stay["customer_name"] = customer["name"];
        stay["branch"] = place.branch["id"];
        stay["branch_name"] = place.branch["name"];
        stay["arrival"] = s(arrival.toString(Qt::ISODate));
        stay["departure"] = s(departure.toString(Qt::ISODate));
        stay["nights"] = nights;
        stay["guests"] = 1;
        stay["status"] = seed.status;
        stay["total"] = s(total);
        stay["balance"] = seed.paid ? "0.00" : s(total);
        stay["sale"] = sale;
        stay["charge_line"] = std::move(charge);
        stay["created_at"] = s(QDateTime(arrival.addDays(-3), QTime(9, 30), Qt::UTC).toString(Qt::ISODateWithMs));
        insert(place, AccommodationEndpoints::Stays, stay);
    }
}

void HospitalitySeed::addProduction(const Place &place)
{
    const Json flour = addGoods(place, QStringLiteral("Wheat flour"), QStringLiteral("kg"), QStringLiteral("140.00"),
                                QStringLiteral("95.00"), QStringLiteral("400.000"));
    const Json sugar = addGoods(place, QStringLiteral("Sugar"), QStringLiteral("kg"), QStringLiteral("180.00"),
                                QStringLiteral("130.00"), QStringLiteral("60.000"));
    const Json oil = addGoods(place, QStringLiteral("Cooking oil"), QStringLiteral("L"), QStringLiteral("350.00"),
                              QStringLiteral("280.00"), QStringLiteral("120.000"));

    // Mandazi are made in batches that carry a batch number and may carry an expiry date.
    Json mandazi = product(place, QStringLiteral("Mandazi"));
    // Set before the recipe is built, because the recipe copies the flag from this object and the
    // runs then read it from the recipe.
    mandazi["batch_tracking"] = true;
    m_records.replace(place.business, QStringLiteral("products"), json_value::stringAt(mandazi, "id"), mandazi);
    const Json chapati = product(place, QStringLiteral("Chapati"));

    const auto ingredient = [](const Json &item, const char *quantity) {
        Json out = Json::object();
        out["product"] = item["id"];
        out["name"] = item["name"];
        out["unit"] = item["unit"];
        out["quantity"] = quantity;
        return out;
    };
    // Stores a recipe for one product and returns the record, whose id the runs need. The yield is
    // what one batch at scale 1 gives.
    const auto recipe = [&](const char *key, const Json &output, const char *yield, Json ingredients, int day) {
        Json out = Json::object();
        out["id"] = s(id(QStringLiteral("recipe/") + QString::fromLatin1(key)));
        out["name"] = output["name"];
        // Set here because this record goes to the store directly and not through insert(), which
        // would add it.
        out["revision"] = 1;
        out["output"] = output["id"];
        out["output_name"] = output["name"];
        out["output_unit"] = output["unit"];
        out["yield_quantity"] = yield;
        // Products without the field count as untracked; this is how chapati gets false.
        out["batch_tracking"] = output.value("batch_tracking", Json(false)) == Json(true);
        out["ingredients"] = std::move(ingredients);
        // Forty days back puts the recipes before the earliest run, which is about thirty days
        // old.
        out["created_at"] = s(QDateTime::currentDateTimeUtc().addDays(-day).toString(Qt::ISODateWithMs));
        m_records.insert(place.business, QString::fromLatin1(ProductionEndpoints::Recipes),
                         json_value::stringAt(out, "id"), out);
        return out;
    };
    // The positions matter: the run number modulo 2 picks the recipe, so even runs make mandazi
    // and odd runs chapati.
    const Json recipes[] = {
        recipe("mandazi", mandazi, "24",
               Json::array({ingredient(flour, "1"), ingredient(sugar, "0.2"), ingredient(oil, "0.5")}), 40),
        recipe("chapati", chapati, "12", Json::array({ingredient(flour, "1"), ingredient(oil, "0.25")}), 40),
    };

    // The cafe's one branch makes its own baking.
    const auto branchRuns = [](const QString &, const QString &) { return true; };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int run = 1; run <= 30; ++run) {
        const Json &used = recipes[run % 2];
        const bool tracked = used.value("batch_tracking", Json()) == Json(true);
        Json body = Json::object();
        body["id"] = s(id(QStringLiteral("run/%1").arg(run)));
        body["recipe"] = used["id"];
        body["branch"] = place.branch["id"];
        // Each third run is a batch and a half. Over all thirty, recipe quantity times scale comes
        // to 35 kg of flour, against 400 kg in stock.
        body["scale"] = run % 3 == 0 ? "1.5" : "1";
        // Some runs fall short of the recipe: run 6 should give 24 times 1.5, or 36 mandazi, and
        // records 35; run 1 records 11.5 of 12 chapati. Runs 2 and 3 meet it exactly with 24 and
        // 18.
        body["output_quantity"] = run % 3 == 0 ? (tracked ? "35" : "18") : (tracked ? "24" : "11.5");
        body["additional_cost"] = run % 4 == 0 ? "120.00" : "0";
        body["notes"] = run % 5 == 0 ? "Oven ran hot; a few pieces set aside." : "";
        // Numbered by run, so mandazi batches go MZ-0002, MZ-0004 and so on; chapati runs leave it
        // empty.
        body["batch_number"] = tracked ? s(QStringLiteral("MZ-%1").arg(run, 4, 10, QLatin1Char('0'))) : "";
        body["expires_on"] = tracked && run % 4 == 1 ? Json(s(now.date().addDays(3 - (30 - run)).toString(Qt::ISODate)))
                                                      : Json();
        // Older runs first, so the newest is the last stored; every third time carries microseconds.
        const QDateTime at = now.addSecs(-qint64(31 - run) * 86400 + run * 97);
        // Three more digits after the milliseconds, padded so that they keep their place: run 1
        // adds 567 and run 16 adds 072. The other runs keep three fraction digits, so readers meet
        // both lengths.
        const QString micros = run % 3 == 1 ? QStringLiteral("%1").arg(run * 4567 % 1000, 3, 10, QLatin1Char('0'))
                                            : QString();
        const QString createdAt = at.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + micros + QLatin1Char('Z');
        // Runs are recorded through the production desk's own function, with a body shaped like a
        // request, rather than being written as finished records here.
        ProductionEndpoints::record(m_records, branchRuns, place.business, body, createdAt);
    }
}
