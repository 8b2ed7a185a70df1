/*
 * Fills the database with sample businesses: seedSample makes a shop and a cafe, seedLarge a bulk
 * trader of a requested size. Each works inside one transaction and does nothing when its check
 * finds the data already there. Branches come first and goods second, because the stock rows are
 * built from the lists those steps return. Ids are derived from names and positions, so they come
 * out the same on each run, while prices, quantities and balances are drawn from one shared random
 * generator, which makes the order of the calls part of the result.
 */
#include "sample_seed.h"

#include <QUuid>

#include "catalogue/catalogue_seed.h"
#include "catalogue/batch_seed.h"
#include "hospitality/hospitality_seed.h"
#include "management/management_seed.h"
#include "records/records_seed.h"
#include "rentals/rental_seed.h"
#include "serial_unit_seed.h"
#include "service/service_seed.h"
#include "memberships/membership_seed.h"
#include "documents/document_seed.h"
#include "till/till_seed.h"
#include "pricing/pricing_seed.h"
#include "liquor/liquor_seed.h"

namespace {

// Hashed together with the name in idFor, so another value here would change each id made there.
const QUuid idNamespace(QStringLiteral("{6f0c3c52-3d64-4b8e-9a57-2a0d4c1b7e10}"));

// One row stands for a family of products: addProducts repeats it with different brands and sizes,
// and draws each price between the two bounds, both included.
struct GoodsLine {
    const char *name;
    const char *category;
    const char *unit;
    int minPrice;  // whole shillings
    int maxPrice;
    bool zeroRated;
    // All four must be filled, since addProducts picks one by a remainder of 4 and turns it into
    // text without a check.
    const char *sizes[4];
    const char *packLabel;  // a larger selling unit, or nullptr
    // Pieces in one pack; read only when packLabel is set, so rows without a pack carry 0.
    int packFactor;
    // Copied to the product's serial_tracking.
    bool serials;
};

// Basic foods are zero-rated; everything else carries the standard 16 %.
const GoodsLine goodsLines[] = {
    {"Maize Flour", "Groceries", "pcs", 120, 260, true, {"1kg", "2kg", "500g", "5kg"}, "Bale of 12", 12, false},
    {"Wheat Flour", "Groceries", "pcs", 110, 250, true, {"1kg", "2kg", "500g", "5kg"}, "Bale of 12", 12, false},
    {"Pishori Rice", "Groceries", "pcs", 180, 420, true, {"1kg", "2kg", "500g", "5kg"}, nullptr, 0, false},
    {"Sugar", "Groceries", "pcs", 150, 330, false, {"1kg", "2kg", "500g", "250g"}, "Bale of 10", 10, false},
    {"Cooking Oil", "Groceries", "pcs", 250, 900, false, {"1L", "2L", "500ml", "5L"}, nullptr, 0, false},
    {"Tea Leaves", "Groceries", "pcs", 60, 320, false, {"100g", "250g", "500g", "50g"}, nullptr, 0, false},
    {"Long Life Milk", "Groceries", "pcs", 60, 140, true, {"500ml", "1L", "250ml", "300ml"}, "Tray of 12", 12, false},
    {"White Bread", "Groceries", "pcs", 55, 120, true, {"400g", "600g", "800g", "1.5kg"}, nullptr, 0, false},
    {"Spaghetti", "Groceries", "pcs", 90, 220, false, {"400g", "500g", "1kg", "250g"}, nullptr, 0, false},
    {"Green Grams", "Groceries", "pcs", 140, 300, true, {"1kg", "500g", "2kg", "250g"}, nullptr, 0, false},
    {"Cola Soda", "Beverages", "pcs", 50, 230, false, {"300ml", "500ml", "1L", "2L"}, "Crate of 24", 24, false},
    {"Orange Soda", "Beverages", "pcs", 50, 230, false, {"300ml", "500ml", "1L", "2L"}, "Crate of 24", 24, false},
    {"Mineral Water", "Beverages", "pcs", 30, 180, false, {"500ml", "1L", "1.5L", "5L"}, "Pack of 12", 12, false},
    {"Mango Juice", "Beverages", "pcs", 60, 320, false, {"250ml", "500ml", "1L", "2L"}, nullptr, 0, false},
    {"Energy Drink", "Beverages", "pcs", 80, 250, false, {"250ml", "330ml", "500ml", "1L"}, "Tray of 24", 24, false},
    {"Instant Coffee", "Beverages", "pcs", 150, 900, false, {"50g", "100g", "200g", "25g"}, nullptr, 0, false},
    {"Bar Soap", "Household", "pcs", 45, 250, false, {"175g", "800g", "1kg", "250g"}, "Carton of 24", 24, false},
    {"Washing Powder", "Household", "pcs", 70, 700, false, {"500g", "1kg", "200g", "3kg"}, nullptr, 0, false},
    {"Toilet Paper", "Household", "pcs", 40, 600, false, {"1 roll", "4 rolls", "10 rolls", "2 rolls"}, "Bale of 10", 10, false},
    {"Dish Liquid", "Household", "pcs", 90, 450, false, {"400ml", "750ml", "1L", "2L"}, nullptr, 0, false},
    {"Bleach", "Household", "pcs", 80, 420, false, {"500ml", "750ml", "1.5L", "2L"}, nullptr, 0, false},
    {"Candles", "Household", "pcs", 20, 250, false, {"single", "pack of 6", "pack of 12", "pack of 3"}, nullptr, 0, false},
    {"Toothpaste", "Personal care", "pcs", 70, 350, false, {"50ml", "100ml", "140g", "75ml"}, nullptr, 0, false},
    {"Body Lotion", "Personal care", "pcs", 150, 950, false, {"200ml", "400ml", "100ml", "750ml"}, nullptr, 0, false},
    {"Shampoo", "Personal care", "pcs", 120, 850, false, {"200ml", "400ml", "100ml", "1L"}, nullptr, 0, false},
    {"Petroleum Jelly", "Personal care", "pcs", 60, 400, false, {"50g", "100g", "250g", "500g"}, nullptr, 0, false},
    {"Roll-on Deodorant", "Personal care", "pcs", 180, 500, false, {"50ml", "25ml", "75ml", "100ml"}, nullptr, 0, false},
    {"Exercise Book", "Stationery", "pcs", 30, 150, false, {"48 pages", "96 pages", "200 pages", "32 pages"}, "Dozen", 12, false},
    {"Ballpoint Pen", "Stationery", "pcs", 15, 80, false, {"blue", "black", "red", "green"}, "Box of 50", 50, false},
    {"A4 Paper Ream", "Stationery", "pcs", 550, 900, false, {"80gsm", "70gsm", "100gsm", "75gsm"}, "Box of 5", 5, false},
    {"Envelopes", "Stationery", "pcs", 50, 450, false, {"A4", "A5", "DL", "C5"}, nullptr, 0, false},
    {"Feature Phone", "Electronics", "pcs", 1200, 4500, false, {"black", "blue", "red", "grey"}, nullptr, 0, true},
    {"Smartphone", "Electronics", "pcs", 8500, 35000, false, {"32GB", "64GB", "128GB", "256GB"}, nullptr, 0, true},
    {"Power Bank", "Electronics", "pcs", 900, 4200, false, {"5000mAh", "10000mAh", "20000mAh", "30000mAh"}, nullptr, 0, false},
    {"USB Charger", "Electronics", "pcs", 250, 1500, false, {"1A", "2A", "fast 18W", "fast 25W"}, nullptr, 0, false},
    {"Earphones", "Electronics", "pcs", 150, 3500, false, {"wired", "wireless", "sport", "kids"}, nullptr, 0, false},
    {"Memory Card", "Electronics", "pcs", 450, 2800, false, {"16GB", "32GB", "64GB", "128GB"}, nullptr, 0, false},
    {"LED Bulb", "Electronics", "pcs", 90, 450, false, {"9W", "12W", "5W", "15W"}, "Box of 10", 10, false},
    {"Extension Cable", "Electronics", "pcs", 450, 1800, false, {"3-way", "4-way", "6-way", "2-way"}, nullptr, 0, false},
    {"Solar Lamp", "Electronics", "pcs", 800, 4500, false, {"small", "medium", "large", "with radio"}, nullptr, 0, true},
};

// The number of brands decides when a brand comes round again in addProducts. Ids there depend on
// the product's position alone, so a change to this list gives existing ids other names.
const char *brands[] = {"Jogoo", "Pembe", "Soko", "Kifaru", "Tausi", "Nyota", "Simba", "Baraka"};

// Prices are whole shillings here too; addProducts multiplies them by 100 to get cents.
struct ServiceLine {
    const char *name;
    const char *category;
    int minPrice;
    int maxPrice;
    bool zeroRated;
};

const ServiceLine serviceLines[] = {
    {"Phone Repair", "Repairs", 500, 3000, false},
    {"Screen Replacement", "Repairs", 1500, 9000, false},
    {"Battery Replacement", "Repairs", 800, 3500, false},
    {"Software Installation", "Repairs", 300, 1500, false},
    {"Photocopy A4", "Printing", 5, 20, false},
    {"Colour Printing A4", "Printing", 20, 60, false},
    {"Lamination", "Printing", 50, 200, false},
    {"Binding", "Printing", 100, 400, false},
    {"Typing", "Printing", 50, 150, false},
    {"Delivery Within Town", "Delivery", 100, 300, true},
    {"Delivery Outside Town", "Delivery", 300, 1200, true},
    {"Gift Wrapping", "Other services", 50, 250, false},
};

// The first pass over the service lines uses the plain names; the tiers tell the following four
// passes apart.
const char *serviceTiers[] = {"Express", "Standard", "Premium", "Basic"};

const char *firstNames[] = {"Amina", "Brian", "Caroline", "David", "Esther", "Felix", "Grace", "Hassan",
                            "Irene", "James", "Kevin", "Lucy", "Mercy", "Njeri", "Otieno", "Peter",
                            "Rose", "Samuel", "Tabitha", "Wanjiku"};
const char *lastNames[] = {"Achieng", "Barasa", "Chebet", "Kamau", "Kariuki", "Mutua", "Njoroge",
                           "Ochieng", "Odhiambo", "Wafula", "Wambui", "Mwangi"};

// Splits cents with a quotient and a remainder padded to two digits, so 1205 becomes "12.05". The
// amount must be zero or more, because a negative one would put a sign into both parts.
QString money(qint64 cents)
{
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// Stock quantities are text with three decimals, so 10 becomes "10.000".
QString quantity(qint64 whole)
{
    return QStringLiteral("%1.000").arg(whole);
}

// EAN-13 with the Kenyan prefix and a valid check digit, so scanning tests can use it.
QString barcodeFor(qint64 number)
{
    // The remainder keeps the number within nine digits, which with the prefix makes the twelve
    // that the check digit is worked out from. Numbers that differ by 1000000000 would share a
    // barcode.
    QString digits = QStringLiteral("616") + QStringLiteral("%1").arg(number % 1000000000, 9, 10, QLatin1Char('0'));
    // Weights alternate 1 and 3 from the left. For number 1 the digits 616000000001 give 6 + 3 + 6
    // + 3 = 18, so the check digit is 2.
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += digits.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
    return digits + QString::number((10 - sum % 10) % 10);
}

// Gives the records UTF-8 text, which keeps characters such as the middle dot in the till names.
std::string s(const QString &text)
{
    return text.toStdString();
}

}  // namespace

SampleSeed::SampleSeed(SqliteDatabase &db, AccountStore &accounts, RecordStore &records)
    : m_db(db), m_accounts(accounts), m_records(records)
{
}

// The same name gives the same id on each run, so a seed can refer to a record by rebuilding its
// name. Callers put a business prefix and a kind in front, as in "sample/product/0", to keep equal
// positions in different businesses apart.
QString SampleSeed::idFor(const QString &name)
{
    return QUuid::createUuidV5(idNamespace, name).toString(QUuid::WithoutBraces);
}

// Takes the record by value so that it can stamp the first revision on it. The record must already
// hold its id, which also becomes its key in the store.
void SampleSeed::insert(const QString &business, const QString &kind, Json record)
{
    record["revision"] = 1;
    m_records.insert(business, kind, json_value::text(record.at("id")), record);
}

// Creates just the accounts that are missing, so seedLarge can run after seedSample and share its
// users. A password is used only when its account is created; an existing account is left as it
// is.
void SampleSeed::ensureUsers(const QHash<QString, QString> &passwords)
{
    if (!m_accounts.userByName(QStringLiteral("admin")))
        m_accounts.createUser(QStringLiteral("admin"), QStringLiteral("admin@sampleshop.example"),
                              passwords.value(QStringLiteral("admin")));
    if (!m_accounts.userByName(QStringLiteral("cashier")))
        m_accounts.createUser(QStringLiteral("cashier"), QStringLiteral("cashier@sampleshop.example"),
                              passwords.value(QStringLiteral("cashier")));
}

// Returns the branches in the order of the names, which addStock relies on when it fills them one
// after another. A branch's id comes from its name, so the names in one call must differ and a
// renamed branch gets a new id.
QList<SampleSeed::Branch> SampleSeed::addBranches(const QString &business, const QString &prefix,
                                                  const QStringList &names, int tillsPerBranch)
{
    QList<Branch> branches;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const Branch branch{idFor(prefix + QStringLiteral("/branch/") + names.at(i)), names.at(i)};
        Json record = Json::object();
        record["id"] = s(branch.id);
        record["name"] = s(branch.name);
        record["code"] = s(QStringLiteral("BR%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        record["address"] = s(branch.name + QStringLiteral(", Nairobi"));
        // Starting at 10 keeps the ending at two digits, and so the number at one length, for up
        // to 90 branches.
        record["phone"] = s(QStringLiteral("+2547200000%1").arg(i + 10));
        record["is_active"] = true;
        insert(business, QStringLiteral("branches"), std::move(record));
        branches.append(branch);
    }
    // Runs after the loop above, so the branches a till points to are already stored.
    for (const Branch &branch : branches) {
        for (int till = 1; till <= tillsPerBranch; ++till) {
            // The id is made from this name, and the branch in it keeps the first till of one
            // branch apart from the first till of another.
            const QString name = QStringLiteral("Till %1 · %2").arg(till).arg(branch.name);
            Json device = Json::object();
            device["id"] = s(idFor(prefix + QStringLiteral("/device/") + name));
            device["name"] = s(name);
            device["branch"] = s(branch.id);
            device["branch_name"] = s(branch.name);
            device["kind"] = "till";
            device["is_active"] = true;
            insert(business, QStringLiteral("devices"), std::move(device));
        }
    }
    return branches;
}

// Of count products the last services are services and the rest goods: 300 with 40 makes 260 goods
// and 40 services. Only the goods are returned, because the result feeds addStock and services get
// no stock rows.
QList<QPair<QString, QString>> SampleSeed::addProducts(const QString &business, const QString &prefix,
                                                       qint64 count, qint64 services)
{
    const qint64 lineCount = static_cast<qint64>(std::size(goodsLines));
    const qint64 brandCount = static_cast<qint64>(std::size(brands));
    QList<QPair<QString, QString>> goods;
    for (qint64 i = 0; i < count - services; ++i) {
        const GoodsLine &line = goodsLines[i % lineCount];
        const qint64 round = i / lineCount;
        // The brand changes with each round. Adding round / brandCount shifts the size whenever
        // the brands start again: rounds 0 and 8 share a brand but take sizes 0 and 1. With the
        // round alone both would take size 0, as 8 is a multiple of 4, and the names would repeat.
        QString name = QStringLiteral("%1 %2 %3")
                           .arg(QLatin1String(brands[round % brandCount]), QLatin1String(line.name),
                                QLatin1String(line.sizes[(round / brandCount + round) % 4]));
        // With 8 brands and 4 sizes the pairs are used up after 32 rounds, which is from product
        // 1280 on, so the round number has to tell the names apart.
        if (round >= brandCount * 4)
            name += QStringLiteral(" No. %1").arg(round);
        const qint64 shillings = std::uniform_int_distribution<qint64>(line.minPrice, line.maxPrice)(m_random);
        const qint64 price = shillings * 100;
        const bool bargainable = i % 3 == 0;
        // Built from the position and not from the name, so a changed name or price leaves the id
        // alone.
        const QString id = idFor(prefix + QStringLiteral("/product/") + QString::number(i));

        Json record = Json::object();
        record["id"] = s(id);
        record["name"] = s(name);
        record["display_name"] = s(name);
        record["sku"] = s(QStringLiteral("%1-%2").arg(prefix.left(2).toUpper()).arg(i + 1, 6, 10, QLatin1Char('0')));
        // The prefix length moves each business to its own range: "sample" starts at 6000019 and
        // "bulk" at 4000013. Two prefixes of the same length would produce the same barcodes.
        record["barcode"] = s(barcodeFor(i + 1 + (prefix.size() * 1000003LL)));
        record["category"] = line.category;
        record["item_kind"] = "goods";
        record["unit"] = line.unit;
        record["selling_price"] = s(money(price));
        // Cost is 72 % of the price and the lowest bargained price 90 %, so bargaining stays above
        // cost. At 150 shillings they are 108.00 and 135.00. Prices are whole shillings, so both
        // divisions are exact.
        record["cost_price"] = s(money(price * 72 / 100));
        if (bargainable)
            record["minimum_price"] = s(money(price * 90 / 100));
        record["bargainable"] = bargainable;
        record["tax_rate"] = line.zeroRated ? "0.00" : "16.00";
        // Set only for goods that carry tax, and there for positions divisible by 5.
        record["tax_inclusive"] = !line.zeroRated && i % 5 == 0;
        // Stays an empty array, not a missing field, when the line has no pack.
        Json units = Json::array();
        if (line.packLabel) {
            Json unit = Json::object();
            // Derived from the product's id, which is enough because a product gets one pack at
            // most.
            unit["id"] = s(id + QStringLiteral("-pack"));
            unit["label"] = line.packLabel;
            unit["factor"] = s(QString::number(line.packFactor));
            units.push_back(std::move(unit));
        }
        record["sale_units"] = std::move(units);
        record["serial_tracking"] = line.serials;
        record["commission_staff_enabled"] = false;
        // A few archived products for the lists to deal with; among the shop's 260 goods these are
        // positions 97 and 194. They are still returned, so they get stock as well.
        record["archived"] = i > 0 && i % 97 == 0;
        insert(business, QStringLiteral("products"), std::move(record));
        goods.append({id, name});
    }
    const qint64 serviceCount = static_cast<qint64>(std::size(serviceLines));
    for (qint64 i = 0; i < services; ++i) {
        const ServiceLine &line = serviceLines[i % serviceCount];
        // 40 services over 12 lines make three full rounds and four services of a further one.
        const qint64 round = i / serviceCount;
        QString name = QString::fromLatin1(line.name);
        // Round 1 is "Express" and round 4 "Basic". Round 5 comes back to "Express", which is why
        // the number is added from there on.
        if (round > 0)
            name += QStringLiteral(" (%1)").arg(QLatin1String(serviceTiers[(round - 1) % 4]));
        if (round > 4)
            name += QStringLiteral(" No. %1").arg(round);
        const qint64 price = std::uniform_int_distribution<qint64>(line.minPrice, line.maxPrice)(m_random) * 100;
        // Continues the numbering where the goods stopped, because both kinds share the
        // "/product/" names: with 260 goods the first service is number 260. Starting at 0 would
        // give it the id of the first product.
        const qint64 number = count - services + i;

        Json record = Json::object();
        record["id"] = s(idFor(prefix + QStringLiteral("/product/") + QString::number(number)));
        record["name"] = s(name);
        record["display_name"] = s(name);
        // The S sets this series apart from the goods' numbers, as both start at 1: "SA-S00001"
        // beside "SA-000001".
        record["sku"] = s(QStringLiteral("%1-S%2").arg(prefix.left(2).toUpper()).arg(i + 1, 5, 10, QLatin1Char('0')));
        record["category"] = line.category;
        record["item_kind"] = "service";
        record["unit"] = "service";
        record["selling_price"] = s(money(price));
        record["bargainable"] = false;
        record["tax_rate"] = line.zeroRated ? "0.00" : "16.00";
        record["tax_inclusive"] = false;
        record["sale_units"] = Json::array();
        record["serial_tracking"] = false;
        record["commission_staff_enabled"] = true;
        record["archived"] = false;
        insert(business, QStringLiteral("products"), std::move(record));
    }
    return goods;
}

// Writes one row per product and branch, going through all goods for the first branch before the
// next one begins. A smaller row count therefore leaves the later branches with fewer products or
// none.
void SampleSeed::addStock(const QString &business, const QString &prefix,
                          const QList<QPair<QString, QString>> &goods, const QList<Branch> &branches,
                          qint64 rows)
{
    const qint64 goodsCount = goods.size();
    // Without goods the remainder and the division below would divide by zero.
    if (goodsCount == 0 || branches.isEmpty())
        return;
    // Keeps the branch index within the list. 260 goods in 2 branches allow 520 rows, and row 260
    // is the first product in the second branch.
    rows = qMin(rows, goodsCount * branches.size());
    for (qint64 row = 0; row < rows; ++row) {
        const auto &[productId, productName] = goods.at(row % goodsCount);
        const Branch &branch = branches.at(row / goodsCount);
        Json record = Json::object();
        record["id"] = s(idFor(prefix + QStringLiteral("/stock/") + productId + QLatin1Char('/') + branch.id));
        record["product"] = s(productId);
        record["product_name"] = s(productName);
        record["branch"] = s(branch.id);
        record["branch_name"] = s(branch.name);
        // Drawn from 0 to 240 against a reorder level of 10, so rows can come out empty or due for
        // reorder.
        record["quantity"] = s(quantity(std::uniform_int_distribution<qint64>(0, 240)(m_random)));
        record["reorder_level"] = s(quantity(10));
        insert(business, QStringLiteral("stock"), std::move(record));
    }
}

void SampleSeed::addCustomers(const QString &business, const QString &prefix, qint64 count)
{
    const qint64 firstCount = static_cast<qint64>(std::size(firstNames));
    const qint64 lastCount = static_cast<qint64>(std::size(lastNames));
    for (qint64 i = 0; i < count; ++i) {
        const QString first = QString::fromLatin1(firstNames[i % firstCount]);
        // Adding i / firstCount gives a first name another last name when it comes round again:
        // customer 0 is Amina Achieng and customer 20 Amina Wafula.
        const QString last = QString::fromLatin1(lastNames[(i / firstCount + i) % lastCount]);
        QString name = first + QLatin1Char(' ') + last;
        // From customer 240 on, the product of 20 first and 12 last names, a number is added,
        // starting with 2.
        if (i >= firstCount * lastCount)
            name += QStringLiteral(" %1").arg(i / (firstCount * lastCount) + 1);
        // One customer in four owes money, in steps of 25 shillings from 25.00 to 10000.00. Those
        // customers get the 20000.00 credit limit below, so the debt is at most half of it.
        const qint64 owed = i % 4 == 0 ? std::uniform_int_distribution<qint64>(1, 400)(m_random) * 2500 : 0;

        Json record = Json::object();
        record["id"] = s(idFor(prefix + QStringLiteral("/customer/") + QString::number(i)));
        record["name"] = s(name);
        // The offset keeps the part after the 7 at eight digits: customer 0 gets +254710000000.
        record["phone"] = s(QStringLiteral("+2547%1").arg(10000000 + i, 8, 10, QLatin1Char('0')));
        // The number at the end keeps the addresses different even for customers who share a name.
        record["email"] = s(QStringLiteral("%1.%2.%3@example.com").arg(first.toLower(), last.toLower()).arg(i + 1));
        record["balance"] = s(money(owed));
        record["credit_limit"] = s(money(i % 4 == 0 ? 2000000 : 500000));
        record["loyalty_points"] = static_cast<qint64>(std::uniform_int_distribution<int>(0, 800)(m_random));
        record["is_active"] = true;
        insert(business, QStringLiteral("customers"), std::move(record));
    }
}

// Uses a fixed menu instead of addProducts, so the cafe's products and prices are the same on each
// run; its stock and customers still come from the shared steps and the random generator.
void SampleSeed::addCafe(const QString &business)
{
    const QList<Branch> branches = addBranches(business, QStringLiteral("cafe"), {QStringLiteral("Lakeside")}, 1);
    struct MenuItem {
        const char *name;
        const char *category;
        int price;
    };
    const MenuItem menu[] = {{"Espresso", "Drinks", 180}, {"Cappuccino", "Drinks", 250},
                             {"Cafe Latte", "Drinks", 260}, {"Masala Tea", "Drinks", 150},
                             {"Fresh Passion Juice", "Drinks", 220}, {"Mandazi", "Bakery", 40},
                             {"Beef Samosa", "Bakery", 80}, {"Chapati", "Bakery", 50},
                             {"Chicken Burger", "Kitchen", 650}, {"Chips", "Kitchen", 250},
                             {"Beef Stew with Rice", "Kitchen", 550}, {"Vegetable Wrap", "Kitchen", 450}};
    QList<QPair<QString, QString>> goods;
    int index = 0;
    for (const MenuItem &item : menu) {
        // The id takes the position from 0, and the increment then makes the article number and
        // barcode below count from 1: Espresso is "cafe/product/0" and "LC-0001".
        const QString id = idFor(QStringLiteral("cafe/product/") + QString::number(index++));
        Json record = Json::object();
        record["id"] = s(id);
        record["name"] = item.name;
        record["display_name"] = item.name;
        record["sku"] = s(QStringLiteral("LC-%1").arg(index, 4, 10, QLatin1Char('0')));
        // A range far above the one addProducts starts from. It is needed because "cafe" is as
        // long as "bulk" and would get the same numbers from the prefix length.
        record["barcode"] = s(barcodeFor(900000000 + index));
        record["category"] = item.category;
        record["item_kind"] = "goods";
        record["unit"] = "pcs";
        record["selling_price"] = s(money(item.price * 100LL));
        // Shillings times 45 are 45 % of the price in cents: 180 shillings give 8100, which is
        // 81.00.
        record["cost_price"] = s(money(item.price * 45LL));
        record["bargainable"] = false;
        record["tax_rate"] = "16.00";
        record["tax_inclusive"] = true;
        record["sale_units"] = Json::array();
        record["serial_tracking"] = false;
        record["commission_staff_enabled"] = false;
        record["archived"] = false;
        insert(business, QStringLiteral("products"), std::move(record));
        goods.append({id, QString::fromLatin1(item.name)});
    }
    // One branch, so as many rows as goods gives each item its stock.
    addStock(business, QStringLiteral("cafe"), goods, branches, goods.size());
    addCustomers(business, QStringLiteral("cafe"), 5);
    HospitalitySeed(m_db, m_records).addTo(business, branches.first().id, branches.first().name);
}

void SampleSeed::seedSample(const QHash<QString, QString> &passwords)
{
    // Stops at the presence of any business, not just the shop. To have both sets of data,
    // seedSample has to run before seedLarge.
    if (m_accounts.hasAnyBusiness())
        return;
    // Covers the shop, the cafe and all the seeds below, with the commit as the last step; a
    // return in between would leave the work uncommitted.
    SqliteTransaction transaction(m_db);
    ensureUsers(passwords);
    // ensureUsers must have run by now, since the looked-up users are used without a check.
    const qint64 admin = m_accounts.userByName(QStringLiteral("admin"))->id;
    const qint64 cashier = m_accounts.userByName(QStringLiteral("cashier"))->id;

    const QString shop = idFor(QStringLiteral("business/sample-shop"));
    m_accounts.createBusiness(shop, QString::fromLatin1(sampleShopName), QStringLiteral("KES"));
    m_accounts.addMember(shop, admin, QStringLiteral("administrator"));
    m_accounts.addMember(shop, cashier, QStringLiteral("employee"));
    const QList<Branch> branches = addBranches(shop, QStringLiteral("sample"),
                                               {QStringLiteral("Main Street"), QStringLiteral("Airport Road")}, 2);
    const auto goods = addProducts(shop, QStringLiteral("sample"), 300, 40);
    // Goods times branches asks for the full set, 260 * 2 = 520 rows, so each product is stocked
    // in both branches.
    addStock(shop, QStringLiteral("sample"), goods, branches, goods.size() * branches.size());
    addCustomers(shop, QStringLiteral("sample"), 40);
    SerialUnitSeed(m_records).addTo(shop, QStringLiteral("sample"));
    RentalSeed(m_records).addTo(shop, QStringLiteral("sample"), admin);
    ServiceSeed(m_records).addTo(shop, QStringLiteral("sample"));
    MembershipSeed(m_accounts, m_records, QDateTime::currentDateTimeUtc()).addTo(shop, passwords);
    RecordsSeed(m_accounts, m_records).addTo(shop, QStringLiteral("sample"), passwords);
    DocumentSeed(m_records).addTo(shop, QStringLiteral("sample"));
    TillSeed(m_records, QDateTime::currentDateTimeUtc()).addToShop(shop, QStringLiteral("sample"));
    PricingSeed(m_records, QDateTime::currentDateTimeUtc()).addTo(shop, QStringLiteral("sample"));

    const QString cafe = idFor(QStringLiteral("business/lakeside-cafe"));
    m_accounts.createBusiness(cafe, QString::fromLatin1(cafeName), QStringLiteral("KES"));
    // Only the administrator is added to the cafe here, whereas the shop above also gets the
    // cashier.
    m_accounts.addMember(cafe, admin, QStringLiteral("administrator"));
    addCafe(cafe);
    LiquorSeed(m_accounts, m_records).addTo(cafe);
    ManagementSeed(m_accounts, m_records).addTo(shop, QStringLiteral("sample"));
    CatalogueSeed(m_records).addTo(shop);
    BatchSeed(m_records, QDate::currentDate()).addTo(shop, QStringLiteral("sample"));
    TillSeed(m_records, QDateTime::currentDateTimeUtc()).addToCafe(cafe, QStringLiteral("cafe"));
    transaction.commit();
}

void SampleSeed::seedLarge(const SeedSize &size, const QHash<QString, QString> &passwords)
{
    const QString business = idFor(QStringLiteral("business/bulk-traders"));
    // Looks for this one business, unlike seedSample, so the bulk data can be added to a database
    // that already holds the sample.
    if (m_accounts.hasBusiness(business))
        return;
    SqliteTransaction transaction(m_db);
    ensureUsers(passwords);
    m_accounts.createBusiness(business, QString::fromLatin1(largeBusinessName), QStringLiteral("KES"));
    m_accounts.addMember(business, m_accounts.userByName(QStringLiteral("admin"))->id,
                         QStringLiteral("administrator"));
    m_accounts.addMember(business, m_accounts.userByName(QStringLiteral("cashier"))->id,
                         QStringLiteral("employee"));
    const QList<Branch> branches = addBranches(
        business, QStringLiteral("bulk"),
        {QStringLiteral("Industrial Area"), QStringLiteral("Westlands"), QStringLiteral("Mombasa Road"),
         QStringLiteral("Thika Road")},
        1);
    // An eighth of the products are services: 8000 would make 7000 goods and 1000 services.
    const auto goods = addProducts(business, QStringLiteral("bulk"), size.products, size.products / 8);
    // The requested size is an upper limit, as addStock stops at four rows per product, one for
    // each branch.
    addStock(business, QStringLiteral("bulk"), goods, branches, size.stock);
    addCustomers(business, QStringLiteral("bulk"), size.customers);
    ManagementSeed(m_accounts, m_records).addYearOfSales(business, QStringLiteral("bulk"), size.sales);
    // Has to come before the checkpoint, which SQLite refuses while the same connection still has
    // a write transaction open.
    transaction.commit();
    // The seed went to the write-ahead log; copied into the database file now, the lists are
    // read from there (mapped) instead of page by page from the log.
    m_db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}
