/*
 * Fills a business with sample records for the management pages. addTo() loads the branches,
 * goods, services and staff into members, then writes commission rules, about ninety days of
 * sales, refunds, expenses, low stock and one payout. addSales() must run before addRefunds(),
 * because it collects the sales to be refunded in m_refundable. addYearOfSales() is a separate
 * entry that writes a chosen number of sales spread over a year. Ids, quantities and times follow
 * from counters and not from chance, so the same inputs give the same records.
 */
#include "platform/management/management_seed.h"

#include <QSet>
#include <QUuid>

#include "platform/checkout_sale.h"
#include "platform/management/commission_ledger.h"
#include "platform/management/management_context.h"

using management_rules::s;

namespace {

// Changing this value changes the id of each record made through idFor().
const QUuid SeedNamespace(QStringLiteral("{6f1c2a3e-52d4-4b8a-9a61-7d0e3c4b5a21}"));
// The back office names the lines of a sale that carry no id of their own by this namespace,
// the sale's id and the line's position, so a refund can name the line it returns.
const QUuid SaleLineNamespace(QStringLiteral("{2b7d1f5c-9a40-4e8c-8f3e-0c5d6e7a8b91}"));

QString utc(const QDateTime &moment)
{
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

// Serial and batch tracked goods are left out because the sale lines made here carry no serial or
// batch. Services are gathered separately in addTo().
bool sellable(const Json &product)
{
    return json_value::stringAt(product, "item_kind") != QLatin1String("service") && !product.value("archived", false)
        && !product.value("serial_tracking", false) && !product.value("batch_tracking", false);
}

}  // namespace

const QStringList &ManagementSeed::samplePictures()
{
    // Built on the first call and then shared. addLowStock() picks by the remainder of the list's
    // size, so the list can grow but must not be empty.
    static const QStringList pictures = {
        QStringLiteral("iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAIAAAD8GO2jAAAAM0lEQVR42mNgmLuUtmjEWPAfGxi1YOhb8J8UMGrBqAWjFoxaMGrBqAWjFgxdC0Ybv2AEAFDpZhQ1zgpYAAAAAElFTkSuQmCC"),
        QStringLiteral("iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAIAAAD8GO2jAAAAN0lEQVR42mN4sdCUpohhxFgQZcSFiUYtGPoWYDUUFxq1YNSCUQtGLRi1YNSCUQuGrgWjjV8wAgC7hmOcM8qgogAAAABJRU5ErkJggg=="),
        QStringLiteral("iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAIAAAD8GO2jAAAAN0lEQVR42mOoDLpAU8QwYiz48Ow/Jhq1YOhbgNVQXGjUglELRi0YtWDUglELRi0YuhaMNn7BCACOMRnFQNibkgAAAABJRU5ErkJggg=="),
        QStringLiteral("iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAIAAAD8GO2jAAAAN0lEQVR42mMIn55EU8QwYiz4/+s1Jhq1YOhbgNVQXGjUglELRi0YtWDUglELRi0YuhaMNn7BCADRgmjC/IwDNgAAAABJRU5ErkJggg=="),
        QStringLiteral("iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAIAAAD8GO2jAAAANElEQVR42mPQSLlOU8QwYiz4hQ2MWjD0LfhFChi1YNSCUQtGLRi1YNSCUQuGrgWjjV8wAgDvFah0ZZGoyQAAAABJRU5ErkJggg=="),
    };
    return pictures;
}

// A version 5 UUID is a hash of its namespace and name, so the same prefix and name give the same
// id on each run. The names start with the kind, such as "sale/1" and "refund/1", which keeps
// equal numbers of different kinds apart.
QString ManagementSeed::idFor(const QString &name) const
{
    return QUuid::createUuidV5(SeedNamespace, m_prefix + QLatin1Char('/') + name).toString(QUuid::WithoutBraces);
}

// Takes the record by value because it may add the first revision. The record must already have an
// id, since at() throws without one.
void ManagementSeed::insert(const QString &kind, Json record)
{
    if (!record.contains("revision"))
        record["revision"] = 1;
    m_records.insert(m_business, kind, json_value::text(record.at("id")), record);
}

// The selling price is copied into the line, so the sale keeps it when the product's price changes
// later. performed_by is written just for lines with a staff member, which here are the service
// lines.
Json ManagementSeed::line(const Json &product, int quantity, const Json &staff) const
{
    Json entry = Json::object();
    entry["product"] = product.at("id");
    entry["quantity"] = s(QString::number(quantity));
    entry["unit_price"] = product.value("selling_price", Json("0"));
    if (!staff.is_null())
        entry["performed_by"] = staff;
    return entry;
}

// Totals the lines with the same checkout_sale::lineAmounts that FinanceFigures uses for refunds,
// so that the payments match the lines. Quantity and unit price must be readable amounts, as they
// are used without a check.
Json ManagementSeed::sale(int number, const Json &branch, const QDateTime &at, Json lines, int paymentStyle,
                          const Json &user)
{
    SaleAmount total;
    for (const Json &entry : lines) {
        const Json product = m_records.find(m_business, QStringLiteral("products"), json_value::text(entry.at("product")))
                                 .value_or(Json::object());
        total += checkout_sale::lineAmounts(*SaleAmount::from(entry.at("quantity")), *SaleAmount::from(entry.at("unit_price")),
                                            product)
                     .total;
    }
    const QString amount = total.fixed2();
    Json payments = Json::array();
    const auto payment = [&](const char *method, const QString &value) {
        Json entry = Json{{"method", method}, {"amount", s(value)}};
        // M-Pesa payments get a reference made from the sale number: sale 12 gives "SMG0000012".
        if (QLatin1String(method) == QLatin1String("mpesa"))
            entry["reference"] = s(QStringLiteral("SMG%1").arg(number, 7, 10, QLatin1Char('0')));
        payments.push_back(std::move(entry));
    };
    // Of five consecutive styles, two are paid in cash, one by M-Pesa, one by card and one is
    // split. The style must not be negative, or a negative remainder would end in the split case.
    switch (paymentStyle % 5) {
    case 0:
    case 3: payment("cash", amount); break;
    case 1: payment("mpesa", amount); break;
    case 2: payment("card", amount); break;
    default: {
        // A split: about half in cash, the rest by M-Pesa.
        const SaleAmount cash = total.dividedToCents(SaleAmount(2));
        payment("cash", cash.fixed2());
        // The second part is the total less the cash, not a second half, so both parts add up to
        // the total even when it does not halve evenly, as with 100.01.
        payment("mpesa", (total - cash).fixed2());
    }
    }
    Json record = Json::object();
    record["id"] = s(idFor(QStringLiteral("sale/%1").arg(number)));
    record["branch"] = branch.at("id");
    // The first two letters of the prefix and a six-digit number: prefix "demo" and sale 12 give
    // "DE-000012".
    record["receipt"] = s(QStringLiteral("%1-%2").arg(m_prefix.left(2).toUpper()).arg(number, 6, 10, QLatin1Char('0')));
    record["occurred_at"] = s(utc(at));
    // The lines are moved away here, so the total above has to be worked out first.
    record["lines"] = std::move(lines);
    record["payments"] = std::move(payments);
    record["user"] = user;
    record["recorded_at"] = s(utc(at.addSecs(2)));
    insert(QStringLiteral("sales"), record);
    return record;
}

void ManagementSeed::addCommissions(const QList<Json> &staff, const QList<Json> &services)
{
    // Rules are dated a hundred days back. addSales() reaches back 89 days, so when it is given
    // the current time the rules are older than the sales they apply to.
    const QString at = utc(QDateTime::currentDateTimeUtc().addDays(-100));
    const auto rule = [&](const Json &member, const Json &service, const char *kind, const char *rate) {
        Json record = Json::object();
        // The id is made from the staff member alone, so a second rule for the same member would
        // get the same id.
        record["id"] = s(idFor(QStringLiteral("commission-rule/") + json_value::text(member.at("id"))));
        record["staff"] = member.at("id");
        record["staff_name"] = member.value("name", Json(""));
        record["service"] = service.at("id");
        record["service_name"] = service.value("name", Json(""));
        record["kind"] = kind;
        record["rate"] = rate;
        record["active"] = true;
        record["updated_at"] = s(at);
        insert(QString::fromLatin1(CommissionLedger::Rules), record);
    };
    // The first member earns 10 percent on the first service and the third a fixed 150.00 on the
    // second. The second member gets no rule here, although addSales() has that member perform
    // services too.
    rule(staff.at(0), services.at(0), "percent", "10.00");
    rule(staff.at(2), services.at(1), "fixed", "150.00");
}

void ManagementSeed::addSales(const QDateTime &now, const QList<Json> &staff, const QList<Json> &services)
{
    // Days that another seed has already filled keep their own sales.
    QSet<QString> filled;
    for (const Json &existing : m_records.list(m_business, QStringLiteral("sales"), {}, 0, -1)) {
        const QDate day = ManagementContext::localDay(json_value::stringAt(existing, "occurred_at"));
        // The key joins the calendar day and the branch, so a day filled in one branch is still
        // seeded in the others. It is gathered before the loop, so the sales added below do not
        // block each other.
        filled.insert(day.toString(Qt::ISODate) + QLatin1Char('/') + json_value::text(existing.value("branch", Json())));
    }
    const Json admin = m_accounts.userByName(QStringLiteral("admin")) ? Json(m_accounts.userByName(QStringLiteral("admin"))->id) : Json();
    // Without a cashier account the sales name the admin, and without an admin the user is null.
    const Json cashier = m_accounts.userByName(QStringLiteral("cashier")) ? Json(m_accounts.userByName(QStringLiteral("cashier"))->id) : admin;
    const QDate today = ManagementContext::localDay(now);
    int number = 0;
    // Runs on across sales, days and branches, so the goods are used in turn and start again after
    // the last one.
    qsizetype pick = 0;
    // Ninety days, today included, from the oldest to the newest, so sale numbers rise from day to
    // day.
    for (int day = 89; day >= 0; --day) {
        const QDate date = today.addDays(-day);
        for (int b = 0; b < m_branches.size(); ++b) {
            const Json &branch = m_branches.at(b);
            if (filled.contains(date.toString(Qt::ISODate) + QLatin1Char('/') + json_value::text(branch.at("id"))))
                continue;
            // Gives 3 to 7 sales: for day 89 and branch 0 it is 3 + 267 % 5 = 5. The hours below
            // therefore run from 6 to 12 UTC, which is the same calendar date in UTC+3.
            const int count = 3 + (day * 3 + b) % 5;
            for (int n = 0; n < count; ++n) {
                ++number;
                // 09:00 to 17:00 in the business's calendar (UTC+3); today's sales lie before now.
                QDateTime at(date, QTime(6 + n, (day * 7 + n * 13 + b * 5) % 60), Qt::UTC);
                // Today's sales are spaced ten minutes apart and end shortly before now. Branch 0
                // has three of them, 30, 20 and 10 minutes ago, and each further branch is shifted
                // one minute back.
                if (day == 0)
                    at = now.addSecs(-600LL * (count - n) - 60 * b);
                Json lines = Json::array();
                // One to three goods lines of 1 to 3 units. With pick at 0 the quantity is 1 + 1 %
                // 3 = 2.
                for (int l = 0; l < 1 + (n + day) % 3; ++l, ++pick)
                    lines.push_back(line(m_goods.at(pick % m_goods.size()), 1 + int((pick + 1) % 3)));
                // Every fourth day each branch's first sale is a service its commission staff performed.
                if (n == 0 && day % 4 == 0) {
                    // The first branch alternates its performer: the first member on day 88, which
                    // 8 divides, and the second on day 84. Other branches use the third member and
                    // the second service, which matches the rules of addCommissions().
                    const Json &performer = b == 0 ? staff.at(day % 8 == 0 ? 0 : 1) : staff.at(2);
                    const Json &service = b == 0 ? services.at(0) : services.at(1);
                    // The service goes after the goods, so the first line of a sale is a product,
                    // and that is the line addRefunds() returns.
                    lines.push_back(line(service, 1, performer.at("id")));
                }
                const Json record = sale(number, branch, at, std::move(lines), n + day + b, b == 0 ? cashier : admin);
                // Remembers the first branch's second sale of 30 and of 12 days ago. There are at
                // least three sales a day, so it exists unless that day was already filled; then
                // there is nothing to refund for it.
                if ((day == 12 || day == 30) && n == 1 && b == 0)
                    m_refundable.append(record);
            }
        }
    }
}

void ManagementSeed::addRefunds(const QDateTime &now)
{
    int number = 0;
    for (const Json &sold : m_refundable) {
        const Json &first = sold.at("lines").at(0);
        const QString saleId = json_value::text(sold.at("id"));
        const Json product = m_records.find(m_business, QStringLiteral("products"), json_value::text(first.at("product")))
                                 .value_or(Json::object());
        const SaleAmount value = *SaleAmount::from(first.at("unit_price"));
        // One day after the sale but no later than an hour ago, so a refund of a recent sale would
        // not lie in the future.
        const QDateTime at = std::min(QDateTime::fromString(json_value::stringAt(sold, "occurred_at"), Qt::ISODateWithMs)
                                          .addDays(1),
                                      now.addSecs(-3600));
        Json refundLine = Json::object();
        // The "/0" is the position of the line taken as first above, so the two have to change
        // together.
        refundLine["sale_line"] = s(QUuid::createUuidV5(SaleLineNamespace, saleId + QStringLiteral("/0")).toString(QUuid::WithoutBraces));
        refundLine["product"] = first.at("product");
        refundLine["product_name"] = product.value("name", Json(""));
        refundLine["quantity"] = "1";
        refundLine["serials"] = Json::array();
        refundLine["warranties"] = Json::array();
        Json refund = Json::object();
        // The number rises here, before the reason is chosen. The first refund, of the older sale,
        // gets the name "refund/0" and then sees number == 1, so it has the packaging reason.
        refund["id"] = s(idFor(QStringLiteral("refund/%1").arg(number++)));
        refund["sale"] = s(saleId);
        refund["sale_receipt"] = sold.at("receipt");
        refund["branch"] = sold.at("branch");
        refund["branch_name"] = m_records.find(m_business, QStringLiteral("branches"), json_value::text(sold.at("branch")))
                                    .value_or(Json::object()).value("name", Json(""));
        refund["reason"] = number == 1 ? "Damaged packaging" : "Customer changed their mind";
        refund["total"] = s(value.fixed2());
        refund["status"] = "recorded";
        refund["lines"] = Json::array({refundLine});
        refund["created_at"] = s(utc(at));
        // Nothing is restored to prepaid or rewards, so these refunds add 0 to rewardsRestored in
        // FinanceFigures::refunds, and the full value is left to review.
        refund["settlement"] = Json{{"prepaid_restored", "0.00"}, {"rewards_restored", "0.00"},
                                    {"other_refund_to_review", s(value.fixed2())}, {"note", ""}};
        insert(QStringLiteral("refunds"), refund);
    }
}

void ManagementSeed::addExpenses(const QDateTime &now)
{
    // No spent_on is written, so these expenses count on the day of created_at. Only approved ones
    // get an approval time, one hour later.
    const auto expense = [&](const QString &key, const Json &branch, const char *category, const char *description,
                             const char *amount, const char *status, const QDateTime &at) {
        Json record = Json::object();
        record["id"] = s(idFor(QStringLiteral("expense/") + key));
        record["branch"] = branch.at("id");
        record["branch_name"] = branch.at("name");
        record["category"] = category;
        record["description"] = description;
        record["amount"] = amount;
        record["status"] = status;
        if (QLatin1String(status) == QLatin1String("approved"))
            record["approved_at"] = s(utc(at.addSecs(3600)));
        record["created_at"] = s(utc(at));
        insert(QStringLiteral("expenses"), record);
    };
    const Json &main = m_branches.at(0);
    // A business with a single branch books all its expenses there.
    const Json &other = m_branches.at(m_branches.size() > 1 ? 1 : 0);
    for (int month = 0; month < 3; ++month) {
        // Rent falls 8, 38 and 68 days back, and electricity two days later each time, at 6, 36
        // and 66 days.
        const QDateTime at = now.addDays(-8 - 30 * month);
        expense(QStringLiteral("rent/%1").arg(month), main, "Rent", "Shop rent, Main Street", "45000.00", "approved", at);
        expense(QStringLiteral("power/%1").arg(month), other, "Electricity", "Prepaid electricity tokens", "6500.00",
                "approved", at.addDays(2));
    }
    bool draftExists = false;
    for (const Json &existing : m_records.list(m_business, QStringLiteral("expenses"), {}, 0, -1))
        draftExists = draftExists || json_value::stringAt(existing, "status") == QLatin1String("draft");
    // A draft left by other data is enough, so no second one is added to the pending expenses.
    if (!draftExists)
        expense(QStringLiteral("signage"), other, "Signage", "New light box over the entrance", "12000.00", "draft",
                now.addDays(-2));
}

void ManagementSeed::addLowStock()
{
    QList<Json> low;
    QList<Json> rows = m_records.list(m_business, QStringLiteral("stock"), {}, 0, -1);
    for (const Json &row : rows) {
        const SaleAmount quantity = SaleAmount::from(row.value("quantity", Json())).value_or(SaleAmount());
        // Reads the level from the row alone, whereas FinanceFigures::stock falls back to the
        // product's level when the row has none.
        const SaleAmount level = SaleAmount::from(row.value("reorder_level", Json("0"))).value_or(SaleAmount());
        if (level.sign() > 0 && quantity <= level)
            low.append(row);
    }
    // At least eight rows at or under their alert level, as a busy shop has.
    for (qsizetype i = 0; low.size() < 8 && i < rows.size(); i += 37) {
        Json row = rows.at(i);
        // Compares whole rows, so one that was already low keeps its quantity and is not listed
        // twice.
        if (low.contains(row))
            continue;
        // Gives 3 to 7 units, below the level of 10 set for rows without one: row 37 gets 3 + 37 %
        // 5 = 5, written "5.000".
        row["quantity"] = s(QString::number(3 + i % 5) + QStringLiteral(".000"));
        if (!row.contains("reorder_level"))
            row["reorder_level"] = "10.000";
        // A changed record moves to its next revision, and one without a revision counts as 1 and
        // becomes 2.
        row["revision"] = row.value("revision", 1) + 1;
        m_records.replace(m_business, QStringLiteral("stock"), json_value::text(row.at("id")), row);
        low.append(row);
    }
    int picture = 0;
    QSet<QString> pictured;
    for (const Json &row : low.mid(0, 8)) {
        const QString productId = json_value::text(row.value("product", Json()));
        // Leaves some products without a picture, so both cases can be seen. With eight different
        // products, the third and the sixth are skipped and the other six get one, the last of
        // them reusing the first picture. A product that already has a picture is not changed
        // again.
        if (pictured.contains(productId) || (picture + pictured.size()) % 3 == 2) {
            ++picture;
            continue;
        }
        std::optional<Json> product = m_records.find(m_business, QStringLiteral("products"), productId);
        if (!product)
            continue;
        (*product)["thumbnail_base64"] = s(samplePictures().at(pictured.size() % samplePictures().size()));
        (*product)["revision"] = product->value("revision", 1) + 1;
        m_records.replace(m_business, QStringLiteral("products"), productId, *product);
        pictured.insert(productId);
    }
}

void ManagementSeed::addTo(const QString &business, const QString &prefix, const QDateTime &now)
{
    // These members must be set before anything else, because idFor() and insert() read them.
    // m_goods is added to and not cleared, so one object is meant for one business.
    m_business = business;
    m_prefix = prefix;
    m_branches = m_records.list(business, QStringLiteral("branches"), {}, 0, -1);
    QList<Json> services;
    for (const Json &product : m_records.list(business, QStringLiteral("products"), {}, 0, -1)) {
        // Goods and services go to separate lists. A service is taken only if it is not archived
        // and allows commission staff, as the commission rules need.
        if (sellable(product))
            m_goods.append(product);
        else if (json_value::stringAt(product, "item_kind") == QLatin1String("service") && !product.value("archived", false)
                 && product.value("commission_staff_enabled", false) == Json(true))
            services.append(product);
    }
    QList<Json> staff;
    // The order matters: addCommissions() and addSales() pick members by position. A name that is
    // not found would shift the later ones, which the size check below catches.
    for (const char *name : {"Joseph Kiprono", "Faith Njeri", "Ann Wambui"}) {
        for (const Json &member : m_records.list(business, QStringLiteral("staff"), {{QStringLiteral("name"), QLatin1String(name)}}, 0, 1))
            staff.append(member);
    }
    // Returns before the first write, so a business gets the whole set or nothing. It also
    // protects the fixed positions used later and the remainder by the number of goods, which must
    // not be zero.
    if (m_branches.isEmpty() || m_goods.isEmpty() || services.size() < 2 || staff.size() < 3)
        return;
    addCommissions(staff, services);
    addSales(now, staff, services);
    addRefunds(now);
    addExpenses(now);
    addLowStock();

    Json payout = Json::object();
    payout["id"] = s(idFor(QStringLiteral("commission-payout/1")));
    // The payout goes to the first member, the one with the percentage rule, and is dated 20 days
    // back, inside the span of the seeded sales.
    payout["staff"] = staff.at(0).at("id");
    payout["staff_name"] = staff.at(0).value("name", Json(""));
    payout["branch"] = m_branches.at(0).at("id");
    payout["branch_name"] = m_branches.at(0).at("name");
    payout["amount"] = "500.00";
    payout["method"] = "mpesa";
    payout["reference"] = "SKP4471020";
    payout["shift"] = nullptr;
    payout["recorded_by"] = "admin";
    payout["created_at"] = s(utc(now.addDays(-20)));
    insert(QString::fromLatin1(CommissionLedger::Payouts), payout);
}

// Writes sales alone, without services, staff or refunds. The sale ids use the same "sale/1" names
// as addSales(), so the two need different prefixes to keep their ids apart.
void ManagementSeed::addYearOfSales(const QString &business, const QString &prefix, qint64 count, const QDateTime &now)
{
    m_business = business;
    m_prefix = prefix;
    m_branches = m_records.list(business, QStringLiteral("branches"), {}, 0, -1);
    // Looks at no more than 400 products, and those that are not sellable are then dropped, so
    // fewer may remain.
    for (const Json &product : m_records.list(business, QStringLiteral("products"), {}, 0, 400)) {
        if (sellable(product))
            m_goods.append(product);
    }
    if (m_branches.isEmpty() || m_goods.isEmpty())
        return;
    const Json admin = m_accounts.userByName(QStringLiteral("admin")) ? Json(m_accounts.userByName(QStringLiteral("admin"))->id) : Json();
    const qint64 span = 365LL * 24 * 3600;
    for (qint64 i = 0; i < count; ++i) {
        // Spaces the sales evenly and leaves a gap at both ends: with a count of 3 they lie
        // 273.75, 182.5 and 91.25 days back. Multiplying before dividing keeps the seconds, and
        // the 64-bit span holds the large product.
        const QDateTime at = now.addSecs(-span + span * (i + 1) / (count + 1));
        Json lines = Json::array();
        // One to three lines of 1 to 4 units. Sale i = 5 has three lines, with goods 35, 48 and 61
        // (wrapped to the list's size) in quantities 2, 3 and 4.
        for (qint64 l = 0; l < 1 + i % 3; ++l)
            lines.push_back(line(m_goods.at((i * 7 + l * 13) % m_goods.size()), int(1 + (i + l) % 4)));
        sale(int(i + 1), m_branches.at(i % m_branches.size()), at, std::move(lines), int(i), admin);
    }
}
