/*
 * Fills a business with sample bar data dated back from one given moment. Products, packs, people
 * and sales are inserted as finished records, while stock, policy, counts and losses go through
 * the same ledger, books and counts classes that hold their rules. The order matters: the business
 * and branch are set first, then the people, whose ids the sales and counts use, then the drinks,
 * which the sales, counts and losses refer to. Ids are derived from names, so the same sample gets
 * the same ids each time.
 */
#include "platform/liquor/liquor_seed.h"

#include <QUuid>

#include "platform/checkout_sale.h"
#include "platform/liquor/liquor_books.h"
#include "platform/liquor/liquor_counts.h"
#include "platform/liquor/liquor_rules.h"
#include "platform/records/record_action_endpoints.h"
#include "platform/records/stock_ledger.h"

using liquor_rules::s;

namespace {

// Namespace of the name-based ids; changing it changes every id that idFor returns.
const QUuid SeedNamespace(QStringLiteral("{0c9e4f5b-3d1a-4a7e-b2c8-5e6f7a8b9c0d}"));

QString utc(const QDateTime &moment)
{
    // Converting to UTC first makes the text end in "Z" whatever time zone the moment was given
    // in.
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

// One row of the sample: volume is in millilitres, price and cost are whole currency units that
// addDrinks writes with ".00", and stock is the number of bottles received.
struct Drink {
    const char *name;
    const char *category;
    int volume;
    bool alcoholic;
    int price;
    int cost;
    int stock;
    const char *brand;
};

// The order is relied on: addDrinks returns the products in this order, and the packs, counts and
// losses pick them by index (0 lager, 1 wine, 2 gin). The position also sets the SKU and barcode.
const Drink Drinks[] = {
    {"Lake Lager 500 ml", "beer", 500, true, 300, 180, 96, "Lakeside Brewing"},
    {"House Red 750 ml", "wine", 750, true, 1800, 1100, 30, "Rift Valley Cellars"},
    {"Dry Gin 750 ml", "spirits", 750, true, 2500, 1600, 18, "Naivasha Distillers"},
    {"Tonic Water 300 ml", "mixer", 300, false, 120, 60, 60, "Coast Mixers"},
};

}  // namespace

// A version 5 UUID is a hash of namespace and name, so equal names give equal ids. Callers prefix
// the kind, which keeps "product/Dry Gin 750 ml" and "item/Dry Gin 750 ml" apart.
QString LiquorSeed::idFor(const QString &name) const
{
    return QUuid::createUuidV5(SeedNamespace, QStringLiteral("liquor/") + name).toString(QUuid::WithoutBraces);
}

// The record must already hold its "id", which is also the storage key. A revision the caller has
// set is kept.
void LiquorSeed::insert(const QString &kind, Json record)
{
    if (!record.contains("revision"))
        record["revision"] = 1;
    m_records.insert(m_business, kind, json_value::text(record.at("id")), record);
}

// Creates a product and a linked drink item for each row, receives its stock, then adds the packs.
// The returned array holds the product records, not the items, because sales and losses need
// product ids and prices.
Json LiquorSeed::addDrinks()
{
    StockLedger ledger(m_records, m_business);
    Json drinks = Json::array();
    int index = 0;
    for (const Drink &drink : Drinks) {
        ++index;
        Json product = Json::object();
        product["id"] = s(idFor(QStringLiteral("product/") + QLatin1String(drink.name)));
        product["name"] = drink.name;
        product["display_name"] = drink.name;
        // Padded to four digits: the first drink becomes "LQ-0001".
        product["sku"] = s(QStringLiteral("LQ-%1").arg(index, 4, 10, QLatin1Char('0')));
        // The index times 1111, padded to five digits, completes a 13-digit code: 1 gives
        // "6164001001111", 2 gives "6164001002222".
        product["barcode"] = s(QStringLiteral("61640010%1").arg(index * 1111, 5, 10, QLatin1Char('0')));
        product["category"] = "Bar";
        product["item_kind"] = "goods";
        product["unit"] = "bottle";
        product["selling_price"] = s(QStringLiteral("%1.00").arg(drink.price));
        product["cost_price"] = s(QStringLiteral("%1.00").arg(drink.cost));
        product["buying_price"] = s(QStringLiteral("%1.00").arg(drink.cost));
        product["bargainable"] = false;
        product["tax_rate"] = "16.00";
        product["tax_inclusive"] = true;
        product["sale_units"] = Json::array();
        product["serial_tracking"] = false;
        // Only the wine row is batch tracked, so House Red is the one product that gets a batch
        // below.
        product["batch_tracking"] = QLatin1String(drink.category) == QLatin1String("wine");
        product["commission_staff_enabled"] = false;
        product["reorder_level"] = "12";
        product["archived"] = false;
        insert(QStringLiteral("products"), product);
        // Opening stock is booked through the ledger; the product record itself carries no
        // quantity.
        ledger.receive(product, m_branch, SaleAmount(drink.stock), SaleAmount(drink.cost));
        // The batch takes the same quantity as the receipt above, 30 for House Red, so batch and
        // branch figures agree.
        if (product.at("batch_tracking") == Json(true))
            ledger.receiveBatch(product, m_branch, QStringLiteral("HR-2406"), Json("2028-06-30"), SaleAmount(drink.stock));

        Json item = Json::object();
        item["id"] = s(idFor(QStringLiteral("item/") + QLatin1String(drink.name)));
        item["product"] = product.at("id");
        item["name"] = drink.name;
        item["brand"] = drink.brand;
        item["category"] = drink.category;
        item["volume_ml"] = s(QString::number(drink.volume));
        item["alcoholic"] = drink.alcoholic;
        insert(QString::fromLatin1(LiquorBooks::Items), item);
        drinks.push_back(product);
    }
    // The pack's name feeds its id, so two packs need different names. The product's name is
    // copied into the record.
    const auto pack = [&](const Json &product, const char *name, const char *factor, const char *barcode) {
        Json record = Json::object();
        record["id"] = s(idFor(QStringLiteral("pack/") + QLatin1String(name)));
        record["product"] = product.at("id");
        record["product_name"] = product.at("name");
        record["name"] = name;
        record["factor"] = factor;
        record["barcode"] = barcode;
        insert(QString::fromLatin1(LiquorBooks::Packs), record);
    };
    pack(drinks[0], "Crate of 24", "24", "7000000240015");
    pack(drinks[1], "Case of 12", "12", "7000000120018");
    return drinks;
}

// Must run before addSales and before addTo builds its scope, since both read m_admin or
// m_cashier. An account that does not exist is skipped and its member stays null.
void LiquorSeed::addPeople(const QString &now)
{
    const std::optional<PlatformUser> admin = m_accounts.userByName(QStringLiteral("admin"));
    const std::optional<PlatformUser> cashier = m_accounts.userByName(QStringLiteral("cashier"));
    const Json branches = Json::array({m_branch.at("id")});
    const Json names = Json::array({m_branch.at("name")});
    if (admin) {
        m_admin = Json{{"id", admin->id}, {"username", s(admin->username)}, {"role", "administrator"}};
        insert(QStringLiteral("staff"), RecordActionEndpoints::staffRecord(idFor(QStringLiteral("staff/admin")), *admin,
                                                                            QStringLiteral("administrator"), branches, names, true, now));
    }
    if (cashier) {
        m_accounts.addMember(m_business, cashier->id, QStringLiteral("employee"));
        m_cashier = Json{{"id", cashier->id}, {"username", s(cashier->username)}, {"role", "employee"}};
        // This is the id of the staff record, not of the user account; counts name their counter
        // by it, while sales store the account id.
        m_cashierStaff = idFor(QStringLiteral("staff/cashier"));
        insert(QStringLiteral("staff"), RecordActionEndpoints::staffRecord(m_cashierStaff, *cashier, QStringLiteral("employee"),
                                                                            branches, names, true, now));
    }
    Json supplier = Json::object();
    supplier["id"] = s(idFor(QStringLiteral("supplier/Coast Beverages")));
    supplier["name"] = "Coast Beverages";
    supplier["phone"] = "+254741500600";
    supplier["email"] = "orders@coastbeverages.example.com";
    insert(QStringLiteral("suppliers"), supplier);
}

// Writes sales from six days ago up to today, numbered from 1 across all days. Everything varies
// by arithmetic on day and n instead of random numbers, so a given moment yields the same sales.
void LiquorSeed::addSales(const QList<Json> &drinks, const QDateTime &now)
{
    int number = 0;
    for (int day = 6; day >= 0; --day) {
        // Four to six sales a day: day 6 has 4, day 5 has 6, day 4 has 5, which makes 34 over the
        // week.
        const int count = 4 + day % 3;
        for (int n = 0; n < count; ++n) {
            ++number;
            // Evening sales (17:00 onwards in East Africa Time); today's lie before now.
            QDateTime at = QDateTime(now.toUTC().date().addDays(-day), QTime(14 + n % 6, (n * 17 + day * 7) % 60), Qt::UTC);
            // Only today's sales can lie ahead of now. They are moved back in quarter hours: with
            // today's 4 sales, n = 0 lands 60 minutes ago and n = 3 lands 15 minutes ago.
            if (at >= now)
                at = now.addSecs(-900LL * (count - n));
            Json lines = Json::array();
            SaleAmount total;
            for (int l = 0; l < 1 + (n + day) % 3; ++l) {
                // Stepping by 3 through four drinks keeps the lines of one sale distinct. For day
                // 6 and n = 2 there are three lines, with indexes 0, 3 and 2 and quantities 3, 1
                // and 2.
                const Json &product = drinks.at((n + l * 3 + day) % drinks.size());
                const SaleAmount quantity(1 + (n + l) % 3);
                const SaleAmount price = *SaleAmount::from(product.at("selling_price"));
                // The payment is the sum of the checkout's own line totals, so it matches what the
                // lines come to under that calculation.
                total += checkout_sale::lineAmounts(quantity, price, product).total;
                lines.push_back(Json{{"product", product.at("id")}, {"quantity", s(quantity.text())},
                                     {"unit_price", product.at("selling_price")}});
            }
            // Methods rotate with n: 0 cash, 1 mpesa, 2 card, 3 cash again. Only mpesa payments
            // get a reference.
            const char *method = n % 3 == 1 ? "mpesa" : (n % 3 == 2 ? "card" : "cash");
            Json payment = Json{{"method", method}, {"amount", s(total.fixed2())}};
            if (QLatin1String(method) == QLatin1String("mpesa"))
                payment["reference"] = s(QStringLiteral("LQB%1").arg(number, 7, 10, QLatin1Char('0')));
            Json sale = Json::object();
            sale["id"] = s(idFor(QStringLiteral("sale/%1").arg(number)));
            sale["branch"] = m_branch.at("id");
            sale["receipt"] = s(QStringLiteral("LB-%1").arg(number, 6, 10, QLatin1Char('0')));
            sale["occurred_at"] = s(utc(at));
            sale["lines"] = std::move(lines);
            sale["payments"] = Json::array({payment});
            // The administrator stands as the seller when there is no cashier account.
            sale["user"] = m_cashier.is_null() ? m_admin.value("id", Json()) : m_cashier.at("id");
            sale["recorded_at"] = s(utc(at.addSecs(2)));
            insert(QStringLiteral("sales"), sale);
        }
    }
}

// Uses only the first branch of the business and adds nothing when there is none. The books and
// counts take their time as a constructor argument, so a new object is built for each moment in
// the sample's past.
void LiquorSeed::addTo(const QString &business, const QDateTime &now)
{
    m_business = business;
    const QList<Json> branches = m_records.list(business, QStringLiteral("branches"), {}, 0, 1);
    if (branches.isEmpty())
        return;
    m_branch = branches.first();
    addPeople(utc(now.addDays(-30)));
    const Json drinks = addDrinks();
    addSales(QList<Json>(drinks.begin(), drinks.end()), now);

    const RequestScope scope{business, m_admin};
    const QString branch = json_value::stringAt(m_branch, "id");
    Json policy = Json::object();
    // Days 0 to 4 get 17:00 to 23:00, days 5 and 6 get 12:00 to 23:30. The object holds just the
    // hours and goes into the policy below.
    for (int day = 0; day < 7; ++day)
        policy[s(QString::number(day))] = day >= 5 ? Json::array({"12:00", "23:30"}) : Json::array({"17:00", "23:00"});
    LiquorBooks(m_records, scope, utc(now.addDays(-20)))
        .savePolicy(Json{{"id", s(idFor(QStringLiteral("policy")))}, {"branch", s(branch)}, {"age_check", true},
                         {"minimum_age", "18"}, {"licence_reference", "NVS/LQ/2026/0147"},
                         {"licence_expires", s(now.date().addYears(1).toString(Qt::ISODate))}, {"bar_mode", true},
                         {"hours", policy}});

    // Last week's count, entered and waiting for review (one crate short of lager); today's,
    // waiting for the cashier.
    LiquorCounts earlier(m_records, scope, utc(now.addDays(-3)));
    // The returned count supplies the line ids and expected balances from which the entered
    // quantities are made up.
    const Json submitted = earlier.start(Json{{"branch", s(branch)}, {"counter", s(m_cashierStaff)}});
    Json entered = Json::array();
    for (const Json &line : submitted.at("lines")) {
        // Every line is entered as expected except lager, which is entered 2 lower: an expected 96
        // becomes 94.
        SaleAmount counted = *SaleAmount::from(line.at("expected"));
        if (line.at("product") == drinks[0].at("id"))
            counted = counted - SaleAmount(2);
        entered.push_back(Json{{"id", line.at("id")}, {"quantity", s(counted.text())}});
    }
    // Entered one hour after the count was started.
    LiquorCounts(m_records, scope, utc(now.addDays(-3).addSecs(3600)))
        .enter(json_value::stringAt(submitted, "id"), Json{{"lines", entered}});

    // Recorded after the count above has returned its expected balances, so these losses are not
    // part of the figures entered there.
    LiquorBooks losses(m_records, scope, utc(now.addDays(-2)));
    losses.recordLoss(Json{{"id", s(idFor(QStringLiteral("loss/1")))}, {"branch", s(branch)}, {"product", drinks[0].at("id")},
                           {"lot", ""}, {"quantity", "2"}, {"reason", "Crate dropped during delivery"}});
    losses.recordLoss(Json{{"id", s(idFor(QStringLiteral("loss/2")))}, {"branch", s(branch)}, {"product", drinks[2].at("id")},
                           {"lot", ""}, {"quantity", "1"}, {"reason", "Bottle broken at the bar"}});

    // Started an hour ago and left without an enter call, which keeps it running.
    LiquorCounts(m_records, scope, utc(now.addSecs(-3600))).start(Json{{"branch", s(branch)}, {"counter", s(m_cashierStaff)}});
}
