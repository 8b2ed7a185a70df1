/*
 * Fills the record store with sample till data for two businesses, building on records that are
 * already there. The shop part reads products, branches, devices and customers, and the cafe part
 * reads branches, so those must be inserted first. Record ids are derived from the caller's prefix
 * plus a path for each record, which lets one record refer to another. Times are counted back from
 * the single moment given to the constructor, so they keep their distances from one another.
 */
#include "platform/till/till_seed.h"

#include "platform/checkout_sale.h"
#include "platform/rentals/desk_rules.h"
#include "platform/sale_amount.h"
#include "platform/sample_seed.h"
#include "platform/till/customer_credit_endpoints.h"
#include "platform/till/daraja_endpoints.h"

namespace {

using desk_rules::s;

QString text(const Json &record, const char *key)
{
    return desk_rules::textAt(record, key);
}

// A missing or unreadable amount counts as zero here, so callers need no check of their own before
// calculating with it.
SaleAmount amountAt(const Json &record, const char *key)
{
    return SaleAmount::from(record.value(key, Json())).value_or(SaleAmount());
}

}  // namespace

// Takes the record by value because it sets the revision to 1, replacing any the caller gave. The
// store key is the record's own "id", so that field must be filled in before the call.
void TillSeed::insert(const QString &business, const QString &kind, Json record)
{
    record["revision"] = 1;
    m_records.insert(business, kind, text(record, "id"), record);
}

QString TillSeed::at(int minutesAgo) const
{
    // The 64-bit factor keeps the multiplication out of int range. at(95) is 5700 seconds before
    // m_now, and a larger argument gives an earlier time.
    return m_now.addSecs(-60LL * minutesAgo).toString(Qt::ISODateWithMs);
}

void TillSeed::addToShop(const QString &business, const QString &prefix)
{
    Json configuration = DarajaEndpoints::storedConfiguration(QStringLiteral("live"), QStringLiteral("174379"),
                                                              QStringLiteral("174379"), true);
    // Written straight to the store, unlike the sales and attempts, so the configuration keeps the
    // revision it was built with.
    m_records.insert(business, QStringLiteral("daraja_configurations"), text(configuration, "id"), configuration);
    addAttempts(business, prefix);
    addStatements(business, prefix);
}

// Builds the sale first and its payment second, because the paid amount comes from the calculated
// line total. The product must have "id" and "selling_price", since at() throws when a key is
// absent. The finished sale is returned so the paid attempt can copy its id and amount. The
// returned copy lacks the revision, which insert() sets on its own copy.
Json TillSeed::addSale(const QString &business, const QString &prefix, const Json &product, const QString &phone)
{
    // One branch and one till are enough for a single sale. When the business has none, the field
    // is null and the sale is still written.
    const QList<Json> branches = m_records.list(business, QStringLiteral("branches"), {}, 0, 1);
    const QList<Json> tills = m_records.list(business, QStringLiteral("devices"), {}, 0, 1);
    const QString id = SampleSeed::idFor(prefix + QStringLiteral("/mpesa-sale"));
    Json lines = Json::array({Json{{"product", product.at("id")}, {"quantity", "1"}, {"unit_price", product.at("selling_price")}}});
    Json sale{{"id", s(id)},
              {"branch", branches.isEmpty() ? Json() : branches.first().at("id")},
              {"device", tills.isEmpty() ? Json() : tills.first().at("id")},
              {"shift", nullptr},
              {"receipt", "TV-MPESA-0001"},
              {"occurred_at", s(at(95))},
              {"lines", lines},
              {"customer", nullptr},
              {"payments", Json::array()},
              {"user", nullptr},
              {"recorded_at", s(at(95))}};
    // The amounts are worked out for a quantity of 1, matching the "1" in the sale line. The
    // payment then covers exactly the line total, which leaves nothing owing on the sale.
    const checkout_sale::LineAmounts amounts = checkout_sale::lineAmounts(SaleAmount(1), amountAt(product, "selling_price"), product);
    sale["payments"] = Json::array({Json{{"method", "mpesa"}, {"amount", s(amounts.total.fixed2())}, {"reference", s(phone)}}});
    insert(business, QStringLiteral("sales"), sale);
    return sale;
}

// Writes one attempt for each row of the table below, all priced from the same product. Only the
// "paid" row also creates a sale; the others keep an empty sale_id.
void TillSeed::addAttempts(const QString &business, const QString &prefix)
{
    Json product;
    // Takes the first suitable product among at most 20. Serial-tracked goods are passed over
    // because the line addSale() writes names no serial, and a product without the
    // "serial_tracking" field counts as untracked.
    for (const Json &candidate : m_records.list(business, QStringLiteral("products"), {}, 0, 20)) {
        if (text(candidate, "item_kind") == QLatin1String("goods") && candidate.value("serial_tracking", false) != true) {
            product = candidate;
            break;
        }
    }
    // One row of sample history. The receipt flag decides whether the attempt gets a generated
    // receipt number or an empty one; it is set on the three rows where the prompt was paid.
    struct Past {
        const char *state;
        const char *environment;
        const char *phone;
        const char *message;
        bool receipt;
    };
    const Past past[] = {
        {"failed", "live", "0712000004", "The customer cancelled the payment prompt.", false},
        {"rejected", "live", "0712000019", "The payment provider declined the request: insufficient funds.", false},
        {"sandbox_paid", "sandbox", "0708000001", "Sandbox test succeeded. No money was collected and no sale was posted.", true},
        {"paid", "live", "0722000002", "Payment confirmed and the sale was posted.", true},
        {"paid_review", "live", "0733000008", "Money received. The sale needs an administrator's review before it is posted.", true},
        {"pending", "live", "0711000006", "Waiting for the customer to enter their M-Pesa PIN.", false},
    };
    // Each attempt is 17 minutes younger than the one before: 180, 163, 146, 129, 112 and 95
    // minutes ago. The pending attempt is last in the table and therefore the newest.
    int minutesAgo = 180;
    int n = 0;
    for (const Past &attempt : past) {
        const QString state = QString::fromLatin1(attempt.state);
        Json saleId = "";
        SaleAmount amount = amountAt(product, "selling_price");
        // The sale has to exist before the attempt's record is built, as the record carries its
        // id. The amount is read back from the sale's payment so the two agree even if the line
        // total differs from the selling price.
        if (state == QLatin1String("paid")) {
            const Json sale = addSale(business, prefix, product, QString::fromLatin1(attempt.phone));
            saleId = sale.at("id");
            amount = amountAt(sale["payments"][0], "amount");
        }
        // A braced list is evaluated from left to right, so the id uses n before the increment
        // while the receipt and _sale_key use it after. The paid row, fourth in the table, gets an
        // id path ending in 3 and the receipt SIMSEED004. Reordering these fields would change the
        // generated values. _looks is 3, beyond the two pending looks, and _outcome repeats the
        // state, so the stored attempts are already at their end.
        Json record{{"id", s(SampleSeed::idFor(prefix + QStringLiteral("/mpesa-attempt/") + QString::number(n++)))},
                    {"sale_id", saleId},
                    {"state", attempt.state},
                    {"message", attempt.message},
                    {"receipt", attempt.receipt ? s(QStringLiteral("SIMSEED%1").arg(n, 3, 10, QLatin1Char('0'))) : ""},
                    {"amount", s(amount.fixed2())},
                    {"phone", attempt.phone},
                    {"environment", attempt.environment},
                    {"created_at", s(at(minutesAgo))},
                    {"_sale_key", s(SampleSeed::idFor(prefix + QStringLiteral("/mpesa-attempt-sale/") + QString::number(n)))},
                    {"_request", Json::object()},
                    {"_looks", 3},
                    {"_outcome", state == QLatin1String("pending") ? "pending" : attempt.state}};
        // Points the paid attempt at the sale that addSale() wrote. The other attempts keep a
        // generated key with no sale behind it.
        if (state == QLatin1String("paid"))
            record["_sale_key"] = saleId;
        insert(business, QStringLiteral("daraja_attempts"), std::move(record));
        minutesAgo -= 17;
    }
}

// Works backwards from the balance each customer already has, so the statement explains that
// balance without changing the customer. With a balance of 1200, the sale is 1700 and leaves 1700
// owing, then the repayment of 500 brings it down to 1200.
void TillSeed::addStatements(const QString &business, const QString &prefix)
{
    int n = 0;
    for (const Json &customer : m_records.list(business, QStringLiteral("customers"), {}, 0, -1)) {
        const SaleAmount balance = amountAt(customer, "balance");
        // Customers who owe nothing or are in credit get no statement, and they use up no number
        // either.
        if (balance.sign() <= 0)
            continue;
        const QString id = text(customer, "id");
        const SaleAmount repaid(500);
        // The increment happens here, so everything below sees the new n. The first owing customer
        // has a key ending in 0 but the references TV-CREDIT-0001 and QKB0001XY.
        const QString key = prefix + QStringLiteral("/credit/") + QString::number(n++);
        // The sale lies nine days back and the repayment two, which puts them in statement order.
        // Adding n gives each customer a separate minute: the first sale is 12961 minutes ago and
        // its repayment 2881.
        const Json sale = CustomerCreditEndpoints::entry(SampleSeed::idFor(key + QStringLiteral("/sale")), id,
                                                         QStringLiteral("Sale on credit"), balance + repaid,
                                                         at(60 * 24 * 9 + n), QStringLiteral("TV-CREDIT-%1").arg(n, 4, 10, QLatin1Char('0')),
                                                         QString(), QString(), balance + repaid);
        m_records.insert(business, QStringLiteral("credit_entries"), text(sale, "id"), sale);
        const Json repayment = CustomerCreditEndpoints::entry(SampleSeed::idFor(key + QStringLiteral("/repayment")), id,
                                                              QStringLiteral("Repayment received"), repaid,
                                                              at(60 * 24 * 2 + n), QString(), QStringLiteral("mpesa"),
                                                              QStringLiteral("QKB%1XY").arg(n, 4, 10, QLatin1Char('0')), balance);
        m_records.insert(business, QStringLiteral("credit_entries"), text(repayment, "id"), repayment);
    }
}

void TillSeed::addToCafe(const QString &business, const QString &prefix)
{
    const QList<Json> branches = m_records.list(business, QStringLiteral("branches"), {}, 0, 1);
    // Stock has to name a branch, so without one no drink, stock or pack is written at all.
    if (branches.isEmpty())
        return;
    const Json &branch = branches.first();
    // One drink with its opening stock and one pack. The pack has a barcode of its own, different
    // from the bottle's, and the factor is the number of bottles it holds.
    struct Drink {
        const char *name;
        const char *sku;
        const char *barcode;
        const char *price;
        const char *stock;
        const char *pack;
        const char *packBarcode;
        const char *factor;
    };
    const Drink drinks[] = {
        {"Lager 500ml", "LC-LAGER-500", "6161000000014", "250.00", "240.000", "Crate of 24", CrateBarcode, "24"},
        {"House Red 750ml", "LC-RED-750", "6161000000021", "1800.00", "60.000", "Case of 6", CaseBarcode, "6"},
    };
    for (const Drink &drink : drinks) {
        // The same id goes into the product, its stock row and its pack; that is what joins the
        // three records.
        const QString id = SampleSeed::idFor(prefix + QStringLiteral("/drink/") + QLatin1String(drink.sku));
        // The cost price is half the selling price, so 250.00 gives 125.00 and 1800.00 gives
        // 900.00. The price text is dereferenced without a fallback, so any drink added to the
        // table needs a price that parses as an amount.
        insert(business, QStringLiteral("products"),
               Json{{"id", s(id)},
                    {"name", drink.name},
                    {"display_name", drink.name},
                    {"sku", drink.sku},
                    {"barcode", drink.barcode},
                    {"category", "Wines & spirits"},
                    {"item_kind", "goods"},
                    {"unit", "bottle"},
                    {"selling_price", drink.price},
                    {"cost_price", s(SaleAmount::from(Json(drink.price))->dividedToCents(SaleAmount(2)).fixed2())},
                    {"bargainable", false},
                    {"tax_rate", "16.00"},
                    {"tax_inclusive", true},
                    {"sale_units", Json::array()},
                    {"serial_tracking", false},
                    {"commission_staff_enabled", false},
                    {"age_restricted", true},
                    {"archived", false}});
        // Quantities count single bottles, not packs: 240.000 lagers are ten crates of 24. Both
        // drinks start above the reorder level of 24.000.
        insert(business, QStringLiteral("stock"),
               Json{{"id", s(SampleSeed::idFor(prefix + QStringLiteral("/drink-stock/") + QLatin1String(drink.sku)))},
                    {"product", s(id)},
                    {"product_name", drink.name},
                    {"branch", branch.at("id")},
                    {"branch_name", branch.at("name")},
                    {"quantity", drink.stock},
                    {"reorder_level", "24.000"}});
        // This is the kind the barcode lookup searches. Scanning the crate's barcode finds the
        // lager's product id with factor "24", while the bottle's barcode is held on the product
        // alone.
        insert(business, QStringLiteral("liquor_packs"),
               Json{{"id", s(SampleSeed::idFor(prefix + QStringLiteral("/pack/") + QLatin1String(drink.packBarcode)))},
                    {"product", s(id)},
                    {"barcode", drink.packBarcode},
                    {"factor", drink.factor},
                    {"label", drink.pack}});
    }
}
