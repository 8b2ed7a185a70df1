/*
 * Fills a business with a sample supplier and up to 32 price rules made from its own products,
 * branches and customers. Those must already be in the record store, since without suitable goods
 * or a branch no rule is made. The records are inserted directly and don't pass through
 * PricingEndpoints::approve(), so the code keeps to the price floor itself.
 */
#include "platform/pricing/pricing_seed.h"

#include "platform/pricing/price_rules.h"
#include "platform/sample_seed.h"

namespace {

std::string s(const QString &text)
{
    return text.toStdString();
}

QString iso(const QDateTime &moment)
{
    // Converting to UTC makes the text end in "Z", which the start times below rely on when they
    // put more digits in front of it.
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

}  // namespace

void PricingSeed::addTo(const QString &business, const QString &prefix)
{
    const QString supplierId = SampleSeed::idFor(prefix + QStringLiteral("/supplier/Nairobi Wholesale"));
    m_records.insert(business, QStringLiteral("suppliers"), supplierId,
                     Json{{"id", s(supplierId)}, {"name", "Nairobi Wholesale"}, {"phone", "+254711300400"},
                          {"email", "orders@nairobi-wholesale.example"}, {"revision", 1}});

    // Goods from the middle of the catalogue: the till's own sample sales and quotes use the
    // first ones at catalogue prices.
    QList<Json> goods;
    qint64 seen = 0;
    for (const Json &product : m_records.list(business, QStringLiteral("products"), {}, 0, -1)) {
        if (product.value("item_kind", Json()) != Json("goods") || product.value("archived", false) == Json(true))
            continue;
        // Only goods that aren't archived are counted, so the 121st to the 136th are taken. A
        // catalogue with 120 or fewer yields none and gets no price rules.
        if (++seen > 120)
            goods.append(product);
        if (goods.size() == 16)
            break;
    }
    const QList<Json> branches = m_records.list(business, QStringLiteral("branches"), {}, 0, -1);
    if (goods.isEmpty() || branches.isEmpty())
        return;
    // For a business without customers value(0) gives a null Json, and the is_object() check below
    // then makes rule 1 a rule for all customers.
    const Json customer = m_records.list(business, QStringLiteral("customers"), {}, 0, 1).value(0);
    // 32 rules are more than one desk page of 25, so the list has a second page. Products and
    // branches are reused in turn: with 16 goods, rules 0 and 16 share a product.
    for (int i = 0; i < 32; ++i) {
        const Json &product = goods.at(i % goods.size());
        const Json &branch = branches.at(i % branches.size());
        // Odd rules are bulk tiers, 10% off from 12 units; even ones are promotions, 5% off from a
        // single unit. A product at 200.00 gets 180.00 or 190.00, and a minimum price of 185.00
        // lifts the bulk price to 185.00.
        const bool bulk = i % 2 == 1;
        const SaleAmount selling = SaleAmount::from(product.value("selling_price", Json("0"))).value_or(SaleAmount());
        const SaleAmount floor = SaleAmount::from(product.value("minimum_price", Json())).value_or(SaleAmount());
        SaleAmount price = (selling * *SaleAmount::from(Json(bulk ? "0.9" : "0.95"))).cents();
        if (price < floor)
            price = floor;
        const QString id = SampleSeed::idFor(prefix + QStringLiteral("/price-rule/") + QString::number(i));
        const bool forCustomer = i == 1 && customer.is_object();
        // The sample covers the special cases: rule 0 has no dates, rule 1 is for one customer and
        // rule 2 is stopped. Creation times run from 40 hours ago for rule 0 to 9 hours ago for
        // rule 31, which gives the newest-first list a definite order. In the start times, a
        // fraction of ".250Z" becomes ".250123Z".
        Json rule{{"id", s(id)},
                  {"name", s((bulk ? QStringLiteral("Bulk tier %1") : QStringLiteral("Promotion %1")).arg(i + 1))},
                  {"product", product.value("id", Json())},
                  {"product_name", product.value("name", Json())},
                  {"branch", branch.value("id", Json())},
                  {"branch_name", branch.value("name", Json())},
                  {"customer", forCustomer ? customer.value("id", Json()) : Json()},
                  {"customer_name", forCustomer ? customer.value("name", Json()) : Json("All customers")},
                  {"minimum_quantity", bulk ? "12" : "1"},
                  {"unit_price", s(price.fixed2())},
                  // The first rule has no dates; the others run from a week ago, with microseconds.
                  {"starts_at", i == 0 ? Json() : Json(s(iso(m_now.addDays(-7)).replace(QStringLiteral("Z"), QStringLiteral("123Z"))))},
                  {"ends_at", i == 0 ? Json() : Json(s(iso(m_now.addDays(30 + i))))},
                  {"active", i != 2},
                  {"created_at", s(iso(m_now.addSecs(-3600 * (40 - i))))},
                  {"revision", 1}};
        m_records.insert(business, QString::fromLatin1(price_rules::Kind), id, rule);
    }
}
