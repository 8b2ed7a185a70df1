/*
 * Fills a seeded business with about two weeks of linked back-office records. addTo drives it: it
 * reads the branches, then runs the steps in an order that lets later ones use what earlier ones
 * left in members, namely the completed products and the three actors. The steps write their
 * records at once, but their audit entries are only collected, because the steps do not run in
 * time order; addTo sorts and writes them at the end. Ids are built from names, so one step can
 * find another's record by building the same name again. An instance serves one business, since
 * its product and audit lists only grow.
 */
#pragma GCC diagnostic ignored "-Wrestrict"

#include "records_seed.h"

#include <QUuid>

#include <algorithm>

#include "audit_log.h"
#include "platform/checkout_sale.h"
#include "record_action_endpoints.h"
#include "platform/sale_amount.h"
#include "platform/sample_seed.h"
#include "platform/serial_unit_list.h"

namespace {

std::string s(const QString &text)
{
    return text.toStdString();
}

// Converts to UTC before formatting, so that moments from different zones compare and read alike:
// 08:00 at UTC+3 becomes 05:00:00.000Z.
QString utc(const QDateTime &moment)
{
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

// Matches any part of the name and minds the case: "Milk" is found in "Fresh Milk" but not in
// "milk powder".
bool nameHas(const Json &product, const char *word)
{
    return json_value::stringAt(product, "name").contains(QLatin1String(word));
}

}  // namespace

// The same name must give the same id again, as addPurchases relies on it to find its suppliers.
// Names therefore start with a folder for their kind, such as "supplier/" or "shift/", which keeps
// equal names of different kinds apart.
QString RecordsSeed::idFor(const QString &name) const
{
    // A folder of its own, so that no other desk's seed makes the same id.
    return SampleSeed::idFor(m_prefix + QStringLiteral("/records/") + name);
}

// Writes one record under the business being seeded and starts it at revision 1 unless it brings
// its own. The record must already hold its "id". Audit entries do not pass through here, so they
// get no revision.
void RecordsSeed::insert(const QString &kind, Json record)
{
    if (!record.contains("revision"))
        record["revision"] = 1;
    m_records.insert(m_business, kind, json_value::text(record.at("id")), record);
}

Json RecordsSeed::actor(qint64 userId, const QString &username) const
{
    return Json{{"id", userId}, {"username", s(username)}};
}

// Collects an entry without storing it; addTo gives it an id and writes it later. An actor without
// an "id", such as the empty object addSystemEntries passes, marks an entry by the system, whose
// actor and actor_name are both null.
void RecordsSeed::audit(const QDateTime &at, const Json &who, const QString &action, const Json &details)
{
    Json entry = Json::object();
    entry["created_at"] = s(utc(at));
    entry["action"] = s(action);
    const bool system = !who.is_object() || !who.contains("id");
    entry["actor"] = system ? Json() : who.at("id");
    entry["actor_name"] = system ? Json() : who.value("username", Json());
    entry["details"] = details;
    m_entries.append({at, std::move(entry)});
}

// Order matters here: completeProducts fills m_products and sets batch_tracking, which the sales,
// purchases and transfers read; addSuppliers must come before addPurchases, which looks the
// suppliers up; addStaff sets the actors that the steps after it name.
void RecordsSeed::addTo(const QString &business, const QString &prefix, const QHash<QString, QString> &passwords,
                        const QDateTime &now)
{
    m_business = business;
    m_prefix = prefix;
    m_branches = m_records.list(business, QStringLiteral("branches"), {}, 0, -1);
    // Staff, shifts and transfers address branches 0 and 1 directly, so a business with fewer than
    // two gets none of this data.
    if (m_branches.size() < 2)
        return;
    completeProducts();
    // One day before the oldest shift date, so that the staff entries come before the first sale
    // in the log.
    const QDateTime start = now.addDays(-15);
    addSuppliers();
    addStaff(passwords, start);
    addShiftsAndSales(now);
    addPurchases(now);
    addTransfers(now);
    addExpensesAndApprovals(now);
    addSystemEntries(now);

    // A stable sort keeps entries of the same moment in the order they were collected, such as the
    // three staff_created ones.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // Numbered after sorting, so "audit/0" names the oldest entry. Adding an entry to any step
    // shifts the numbers, and with them the ids, of those that follow it in time.
    int number = 0;
    for (auto &[at, entry] : m_entries) {
        Json record = Json::object();
        record["id"] = s(idFor(QStringLiteral("audit/") + QString::number(number++)));
        for (const auto &[key, value] : entry.items())
            record[key] = value;
        m_records.insert(m_business, QString::fromLatin1(audit_log::Kind), json_value::text(record.at("id")), record);
    }
}

// Adds the back-office fields to products and stock that are already stored. Each product is
// changed as a copy, written back and kept in m_products, so later steps see the new fields
// without reading the store again.
void RecordsSeed::completeProducts()
{
    QHash<QString, QString> costs;
    for (Json product : m_records.list(m_business, QStringLiteral("products"), {}, 0, -1)) {
        // Whatever is not marked as a service counts as goods. Services get reorder level 0 and no
        // batch tracking, even with "Milk" in their name.
        const bool goods = json_value::stringAt(product, "item_kind") != QLatin1String("service");
        product["buying_price"] = product.value("cost_price", Json("0.00"));
        product["reorder_level"] = goods ? "10" : "0";
        product["batch_tracking"] = goods && nameHas(product, "Milk");
        costs.insert(json_value::stringAt(product, "id"), json_value::text(product.at("buying_price")));
        m_records.replace(m_business, QStringLiteral("products"), json_value::stringAt(product, "id"), product);
        m_products.append(product);
    }
    // Stock takes its product's buying price as average cost, which is why the products are done
    // first. A product with a buying price of 80.00 gives 80.00 on each of its stock rows; stock
    // whose product is not among them gets 0.00.
    for (Json stock : m_records.list(m_business, QStringLiteral("stock"), {}, 0, -1)) {
        stock["average_cost"] = s(costs.value(json_value::stringAt(stock, "product"), QStringLiteral("0.00")));
        m_records.replace(m_business, QStringLiteral("stock"), json_value::stringAt(stock, "id"), stock);
    }
}

void RecordsSeed::addSuppliers()
{
    const QList<std::pair<const char *, const char *>> suppliers = {
        {"Mombasa Wholesalers", "+254722100200"}, {"Highland Dairies", "+254733400500"}};
    for (const auto &[name, phone] : suppliers) {
        Json supplier = Json::object();
        // addPurchases rebuilds this id from the supplier's name, so renaming a supplier here
        // means changing the name there as well.
        supplier["id"] = s(idFor(QStringLiteral("supplier/") + QLatin1String(name)));
        supplier["name"] = name;
        supplier["phone"] = phone;
        supplier["email"] = s(QString::fromLatin1(name).toLower().replace(QLatin1Char(' '), QLatin1Char('.')) + QStringLiteral("@example.com"));
        insert(QStringLiteral("suppliers"), supplier);
    }
}

void RecordsSeed::addStaff(const QHash<QString, QString> &passwords, const QDateTime &start)
{
    // Returns the account if the name is taken and otherwise creates it, so an existing account
    // keeps its password. For a new one, an entry in passwords goes before the built-in default.
    const auto account = [&](const char *username, const char *password) {
        const QString name = QString::fromLatin1(username);
        if (const std::optional<PlatformUser> user = m_accounts.userByName(name))
            return *user;
        const qint64 id = m_accounts.createUser(name, name + QStringLiteral("@sampleshop.example"),
                                                passwords.value(name, QString::fromLatin1(password)));
        return *m_accounts.user(id);
    };
    // These two accounts must exist before the seed runs: they are looked up and dereferenced,
    // never created here.
    const PlatformUser admin = *m_accounts.userByName(QStringLiteral("admin"));
    const PlatformUser cashier = *m_accounts.userByName(QStringLiteral("cashier"));
    const PlatformUser supervisor = account(SupervisorUsername, SupervisorPassword);
    const PlatformUser former = account(BlockedUsername, BlockedPassword);
    // Only the supervisor and the former employee are made members here. The block is set on the
    // membership, so it follows addMember, and it matches the inactive staff record written below.
    m_accounts.addMember(m_business, supervisor.id, QStringLiteral("supervisor"));
    m_accounts.addMember(m_business, former.id, QStringLiteral("employee"));
    m_accounts.setMemberBlocked(m_business, former.id, true);
    // Set before the audit calls below and before the later steps, which take their actors from
    // these members.
    m_admin = actor(admin.id, admin.username);
    m_cashier = actor(cashier.id, cashier.username);
    m_supervisor = actor(supervisor.id, supervisor.username);

    // The variables are named for sample branches, but the choice goes by position in the stored
    // list alone.
    const Json mainStreet = m_branches.at(0);
    const Json airport = m_branches.at(1);
    const Json all = Json::array({mainStreet.at("id"), airport.at("id")});
    const Json allNames = Json::array({mainStreet.at("name"), airport.at("name")});
    struct Member {
        PlatformUser user;
        const char *role;
        Json branches;
        Json names;
        bool active;
    };
    // The branches agree with the shifts seeded later: the cashier works at the first branch and
    // the supervisor at the second. Changing one side would leave sales by people not assigned to
    // that branch.
    const QList<Member> members = {
        {admin, "administrator", all, allNames, true},
        {cashier, "employee", Json::array({mainStreet.at("id")}), Json::array({mainStreet.at("name")}), true},
        {supervisor, "supervisor", Json::array({airport.at("id")}), Json::array({airport.at("name")}), true},
        {former, "employee", Json::array({airport.at("id")}), Json::array({airport.at("name")}), false},
    };
    for (const Member &member : members) {
        const QString id = idFor(QStringLiteral("staff/") + member.user.username);
        insert(QStringLiteral("staff"),
               RecordActionEndpoints::staffRecord(id, member.user, QString::fromLatin1(member.role), member.branches,
                                                  member.names, member.active, utc(start)));
        // The administrator is the actor of these entries and gets none for their own account.
        if (member.user.username != QLatin1String("admin"))
            audit(start.addSecs(600), m_admin, QStringLiteral("staff_created"));
    }
    audit(start.addDays(3), m_admin, QStringLiteral("staff_access_removed"));
}

// Writes one closed shift per branch and day for the past 14 days, each with three to five sales.
// Everything varies by arithmetic on the day, branch and sale number instead of by chance, so the
// same stored data and date give the same sales.
void RecordsSeed::addShiftsAndSales(const QDateTime &now)
{
    // Looks for a phone already marked sold at the first branch, so that a seeded sale can account
    // for it. If there is none, that sale simply lacks the extra line.
    const QList<Json> units = m_records.list(m_business, QString::fromLatin1(SerialUnitList::Kind),
                                             {{QStringLiteral("status"), QStringLiteral("sold")}}, 0, -1);
    std::optional<Json> soldPhone;
    for (const Json &unit : units) {
        if (json_value::stringAt(unit, "product_name").contains(QLatin1String("Phone"))
            && unit.value("branch", Json()) == m_branches.at(0).at("id")) {
            soldPhone = unit;
            break;
        }
    }
    // Everyday sales leave out archived products, services, and goods tracked by serial or batch,
    // because their lines carry only a product, a quantity and a price.
    QList<Json> sellable;
    std::optional<Json> lamp;
    for (const Json &product : m_products) {
        if (product.value("archived", false) || product.value("serial_tracking", false))
            continue;
        if (json_value::stringAt(product, "item_kind") == QLatin1String("service"))
            continue;
        if (!product.value("batch_tracking", false))
            sellable.append(product);
    }
    // Searched in the full product list, so that a lamp which sellable leaves out is still found.
    for (const Json &product : m_products) {
        if (nameHas(product, "Solar Lamp") && !product.value("archived", false)) {
            lamp = product;
            break;
        }
    }

    const QList<Json> devices = m_records.list(m_business, QStringLiteral("devices"), {}, 0, -1);
    int receipt = 0;
    // Runs on across sales, branches and days, so the lines go through sellable in turn instead of
    // starting each sale with the same product.
    qsizetype pick = 0;
    // The UTC date is used because the shift times below are in UTC too. The last shift is
    // yesterday's, so every sale lies before now at whatever hour the seed runs.
    const QDate today = now.toUTC().date();
    for (int day = 14; day >= 1; --day) {
        const QDate date = today.addDays(-day);
        for (int b = 0; b < 2; ++b) {
            const Json &branch = m_branches.at(b);
            const Json &who = b == 0 ? m_cashier : m_supervisor;
            // Stays null when the branch has no device; its shifts and sales are still written.
            Json device;
            for (const Json &candidate : devices) {
                if (candidate.value("branch", Json()) == branch.at("id")) {
                    device = candidate.at("id");
                    break;
                }
            }
            // 08:00 to 18:00 in Nairobi (UTC+3).
            const QDateTime opened(date, QTime(5, 0), Qt::UTC);
            const QDateTime closed(date, QTime(15, 0), Qt::UTC);
            // Made before the sales because each of them names its shift, while the shift itself
            // is written last, once its cash is known.
            const QString shiftId = idFor(QStringLiteral("shift/%1/%2").arg(date.toString(Qt::ISODate)).arg(b));
            SaleAmount cash(0);
            // On day 14 the first branch has 3 + 14 % 3 = 5 sales and the second 3 + 15 % 3 = 3.
            const int count = 3 + (day + b) % 3;
            for (int n = 0; n < count; ++n) {
                // Sales are two hours apart, starting an hour after opening, plus minutes that
                // depend on the day. Day 14 adds 98 % 50 = 48 minutes, so its first sale is at
                // 06:48 UTC. The latest possible is the fifth sale of day 7, at 14:49, still
                // before closing at 15:00; more sales per shift would break that.
                const QDateTime at = opened.addSecs(3600LL * (1 + n * 2) + 60 * (day * 7 % 50));
                Json lines = Json::array();
                SaleAmount total;
                // Appends a line and adds its amount to the sale's total, so the payment covers
                // what the lines come to. The extra fields are merged before the price is read, so
                // a unit_price among them would count; the quantity always comes from the
                // argument.
                const auto addLine = [&](const Json &product, const QString &quantity, Json extra = Json::object()) {
                    Json line = Json::object();
                    line["product"] = product.at("id");
                    line["quantity"] = s(quantity);
                    line["unit_price"] = product.value("selling_price", Json("0"));
                    for (const auto &[key, value] : extra.items())
                        line[key] = value;
                    total += checkout_sale::lineAmounts(*SaleAmount::from(Json(s(quantity))),
                                                        *SaleAmount::from(line.at("unit_price")), product)
                                 .total;
                    lines.push_back(std::move(line));
                };
                // Sales 0 to 4 of a shift get 1, 2, 3, 1 and 2 lines, and quantities run from 1 to
                // 4 with pick.
                for (int l = 0; l < 1 + n % 3; ++l) {
                    const Json &product = sellable.at(pick % sellable.size());
                    addLine(product, QString::number(1 + (pick % 4)));
                    ++pick;
                }
                // The first sale at the first branch six days ago also holds the sold phone. Its
                // line names the unit by id, and the warranty repeats the unit's serial.
                if (day == 6 && b == 0 && n == 0 && soldPhone) {
                    const std::optional<Json> phone = m_records.find(
                        m_business, QStringLiteral("products"), json_value::stringAt(*soldPhone, "product"));
                    if (phone) {
                        const Json warranty = Json::array({Json{{"id", s(idFor(QStringLiteral("warranty/phone")))},
                                                                {"serial", soldPhone->at("serial")}}});
                        addLine(*phone, QStringLiteral("1"),
                                Json{{"serials", Json::array({soldPhone->at("id")})}, {"warranties", warranty}});
                    }
                }
                // Here the serial is plain text in the warranty and no stored unit is named, which
                // gives a sale line marked legacy_serial_return beside the phone's line with
                // "serials".
                if (day == 9 && b == 1 && n == 0 && lamp) {
                    const Json warranty = Json::array({Json{{"id", s(idFor(QStringLiteral("warranty/lamp")))},
                                                            {"serial", "SL-LEGACY-0042"}}});
                    addLine(*lamp, QStringLiteral("1"), Json{{"legacy_serial_return", true}, {"warranties", warranty}});
                }
                // Sales 1 and 4 of a shift are paid by M-Pesa and the others in cash. Only cash is
                // added to the drawer's sum, from which the shift's expected cash is worked out.
                const bool mpesa = n % 3 == 1;
                const QString amount = total.fixed2();
                if (!mpesa)
                    cash += total;
                Json payment = Json{{"method", mpesa ? "mpesa" : "cash"}, {"amount", s(amount)}};
                // Uses receipt before it is raised, while the receipt number uses it after: the
                // second sale of all has reference SKQ0004001 and receipt R-00002.
                if (mpesa)
                    payment["reference"] = s(QStringLiteral("SKQ%1").arg(receipt + 4000, 7, 10, QLatin1Char('0')));
                ++receipt;
                Json sale = Json::object();
                sale["id"] = s(idFor(QStringLiteral("sale/%1").arg(receipt)));
                sale["branch"] = branch.at("id");
                sale["device"] = device;
                sale["shift"] = s(shiftId);
                sale["receipt"] = s(QStringLiteral("R-%1").arg(receipt, 5, 10, QLatin1Char('0')));
                sale["occurred_at"] = s(utc(at));
                sale["lines"] = lines;
                sale["payments"] = Json::array({payment});
                sale["user"] = who.at("id");
                sale["recorded_at"] = s(utc(at.addSecs(2)));
                insert(QStringLiteral("sales"), sale);
                audit(at, who, QStringLiteral("sale_completed"),
                      audit_log::details(QString(), amount, mpesa ? QStringLiteral("mpesa") : QStringLiteral("cash"),
                                         json_value::stringAt(payment, "reference")));
            }
            const QString opening = QStringLiteral("2000.00");
            Json shift = Json::object();
            shift["id"] = s(shiftId);
            shift["branch"] = branch.at("id");
            shift["branch_name"] = branch.at("name");
            shift["device"] = device;
            shift["user"] = who.at("id");
            shift["user_name"] = who.at("username");
            shift["opening_cash"] = s(opening);
            shift["opened_at"] = s(utc(opened));
            shift["closed_at"] = s(utc(closed));
            // Opening cash plus the cash sales: 2000.00 and 1350.00 give 3350.00. The closing cash
            // is set to the same sum, so no seeded shift shows a difference.
            const SaleAmount expected = *SaleAmount::from(Json(s(opening))) + cash;
            shift["expected_cash"] = s(expected.fixed2());
            shift["closing_cash"] = s(expected.fixed2());
            insert(QStringLiteral("shifts"), shift);
            audit(closed, who, QStringLiteral("shift_closed"),
                  audit_log::details(QString(), expected.fixed2(), QStringLiteral("cash")));
        }
    }
}

// Writes a received purchase of dry goods and a draft for milk. These are records only: the
// received one does not add to the stock here. Each is left out when no fitting product is found.
void RecordsSeed::addPurchases(const QDateTime &now)
{
    const Json mainStreet = m_branches.at(0);
    // Dereferenced without a check, which holds because addSuppliers has written both under these
    // names.
    const Json dairies = *m_records.find(m_business, QStringLiteral("suppliers"), idFor(QStringLiteral("supplier/Highland Dairies")));
    const Json wholesalers =
        *m_records.find(m_business, QStringLiteral("suppliers"), idFor(QStringLiteral("supplier/Mombasa Wholesalers")));
    std::optional<Json> milk;
    QList<Json> dry;
    for (const Json &product : m_products) {
        if (product.value("archived", false))
            continue;
        // Takes the first product with batch tracking, a flag completeProducts has just set by
        // name.
        if (!milk && product.value("batch_tracking", false))
            milk = product;
        if (dry.size() < 2 && (nameHas(product, "Sugar") || nameHas(product, "Maize Flour")))
            dry.append(product);
    }
    const auto line = [](const Json &product, const char *quantity) {
        return Json{{"product", product.at("id")},
                    {"product_name", product.value("display_name", product.at("name"))},
                    {"quantity", quantity},
                    {"unit_cost", product.value("buying_price", Json("0"))}};
    };
    if (!dry.isEmpty()) {
        Json lines = Json::array();
        SaleAmount total;
        for (const Json &product : dry) {
            lines.push_back(line(product, "24"));
            // The 24 must match the quantity text in the line above. Two goods at 100.00 and 50.00
            // give 2400.00 + 1200.00 = 3600.00.
            total += (SaleAmount(24) * *SaleAmount::from(product.value("buying_price", Json("0")))).cents();
        }
        const QDateTime at = now.addDays(-10);
        insert(QStringLiteral("purchases"),
               Json{{"id", s(idFor(QStringLiteral("purchase/received")))}, {"reference", "PO-1001"},
                    {"branch", mainStreet.at("id")}, {"branch_name", mainStreet.at("name")},
                    {"supplier", wholesalers.at("id")}, {"supplier_name", wholesalers.at("name")},
                    {"status", "received"}, {"total", s(total.fixed2())}, {"lines", lines},
                    {"created_at", s(utc(at))}, {"received_at", s(utc(at))}});
        audit(at, m_admin, QStringLiteral("purchase_received"), audit_log::details(QString(), total.fixed2()));
    }
    if (milk) {
        // Only this line carries a batch number and an expiry date, as its product is tracked by
        // batch. Its 48 must match the one in the total below.
        Json entry = line(*milk, "48");
        entry["batch_number"] = "HD-2406-07";
        entry["expires_on"] = s(now.date().addDays(20).toString(Qt::ISODate));
        const SaleAmount total = (SaleAmount(48) * *SaleAmount::from(milk->value("buying_price", Json("0")))).cents();
        const QDateTime at = now.addDays(-1);
        insert(QStringLiteral("purchases"),
               Json{{"id", s(idFor(QStringLiteral("purchase/draft")))}, {"reference", "PO-1002"},
                    {"branch", mainStreet.at("id")}, {"branch_name", mainStreet.at("name")},
                    {"supplier", dairies.at("id")}, {"supplier_name", dairies.at("name")},
                    {"status", "draft"}, {"total", s(total.fixed2())}, {"lines", Json::array({entry})},
                    {"created_at", s(utc(at))}, {"received_at", nullptr}});
        audit(at, m_supervisor, QStringLiteral("purchase_created"), audit_log::details(QString(), total.fixed2()));
    }
}

// Writes one transfer for each of the four states, with the times, costs and audit entries that
// belong to that state.
void RecordsSeed::addTransfers(const QDateTime &now)
{
    const Json mainStreet = m_branches.at(0);
    const Json airport = m_branches.at(1);
    QList<Json> goods;
    for (const Json &product : m_products) {
        if (!product.value("archived", false) && !product.value("serial_tracking", false)
            && !product.value("batch_tracking", false) && json_value::stringAt(product, "item_kind") != QLatin1String("service"))
            goods.append(product);
        if (goods.size() == 8)
            break;
    }
    // Four transfers with two products each need eight different goods; with fewer, none is
    // written.
    if (goods.size() < 8)
        return;
    struct Step {
        const char *status;
        int daysAgo;
        bool outbound;
    };
    const QList<Step> steps = {{"received", 12, true}, {"cancelled", 8, false}, {"in_transit", 2, true}, {"draft", 1, false}};
    int n = 0;
    for (const Step &step : steps) {
        const Json &from = step.outbound ? mainStreet : airport;
        const Json &to = step.outbound ? airport : mainStreet;
        const QDateTime at = now.addDays(-step.daysAgo);
        Json lines = Json::array();
        for (int i = 0; i < 2; ++i) {
            // Each transfer takes its own pair: the third, with n = 2, uses goods 4 and 5, in
            // quantities 5 and 10.
            const Json &product = goods.at(n * 2 + i);
            Json line = Json{{"product", product.at("id")},
                             {"product_name", product.value("display_name", product.at("name"))},
                             {"quantity", s(QString::number(5 * (i + 1)))}};
            // A cost is set only on transfers that have been dispatched; the draft and the
            // cancelled one never left their source.
            if (QLatin1String(step.status) != QLatin1String("draft") && QLatin1String(step.status) != QLatin1String("cancelled"))
                line["unit_cost"] = product.value("buying_price", Json("0"));
            lines.push_back(std::move(line));
        }
        Json transfer = Json{{"id", s(idFor(QStringLiteral("transfer/") + QLatin1String(step.status)))},
                             {"status", step.status},
                             {"source", from.at("id")},
                             {"source_name", from.at("name")},
                             {"destination", to.at("id")},
                             {"destination_name", to.at("name")},
                             {"lines", lines},
                             {"created_at", s(utc(at))}};
        audit(at, m_supervisor, QStringLiteral("transfer_created"));
        // A received transfer passes through both blocks: dispatched 30 minutes after its creation
        // and received 4 hours after it. One in transit stops after the first.
        if (QLatin1String(step.status) == QLatin1String("received") || QLatin1String(step.status) == QLatin1String("in_transit")) {
            transfer["dispatched_at"] = s(utc(at.addSecs(1800)));
            audit(at.addSecs(1800), m_admin, QStringLiteral("transfer_dispatch"));
        }
        if (QLatin1String(step.status) == QLatin1String("received")) {
            transfer["received_at"] = s(utc(at.addSecs(14400)));
            audit(at.addSecs(14400), m_admin, QStringLiteral("transfer_receive"));
        }
        if (QLatin1String(step.status) == QLatin1String("cancelled")) {
            transfer["cancel_reason"] = "Counted short before loading";
            audit(at.addSecs(900), m_admin, QStringLiteral("transfer_cancelled"), audit_log::details(QStringLiteral("Counted short before loading")));
        }
        insert(QStringLiteral("transfers"), transfer);
        ++n;
    }
}

// The amounts in the audit details repeat those of the expenses and must be changed together with
// them. The approved expense is entered by the cashier and approved an hour later by the
// administrator.
void RecordsSeed::addExpensesAndApprovals(const QDateTime &now)
{
    const Json mainStreet = m_branches.at(0);
    const Json airport = m_branches.at(1);
    const QDateTime fuelAt = now.addDays(-1);
    insert(QStringLiteral("expenses"),
           Json{{"id", s(idFor(QStringLiteral("expense/Generator fuel")))}, {"branch", airport.at("id")},
                {"branch_name", airport.at("name")}, {"category", "Generator fuel"},
                {"description", "20 litres of diesel for the standby generator"}, {"amount", "3900.00"},
                {"status", "draft"}, {"created_at", s(utc(fuelAt))}});
    audit(fuelAt, m_supervisor, QStringLiteral("expense_created"), audit_log::details(QString(), QStringLiteral("3900.00")));
    const QDateTime cleaningAt = now.addDays(-5);
    insert(QStringLiteral("expenses"),
           Json{{"id", s(idFor(QStringLiteral("expense/Cleaning supplies")))}, {"branch", mainStreet.at("id")},
                {"branch_name", mainStreet.at("name")}, {"category", "Cleaning supplies"},
                {"description", "Mops, detergent and bin liners"}, {"amount", "1450.00"}, {"status", "approved"},
                {"approved_by", m_admin.at("id")}, {"approved_by_name", m_admin.at("username")},
                {"approved_at", s(utc(cleaningAt.addSecs(3600)))}, {"created_at", s(utc(cleaningAt))}});
    audit(cleaningAt, m_cashier, QStringLiteral("expense_created"), audit_log::details(QString(), QStringLiteral("1450.00")));
    audit(cleaningAt.addSecs(3600), m_admin, QStringLiteral("expense_approved"),
          audit_log::details(QString(), QStringLiteral("1450.00")));

    // Counts approvals written, not products seen: the first two bargainable products that are not
    // archived get one each, the first approved and the second pending.
    int n = 0;
    for (const Json &product : m_products) {
        if (n == 2)
            break;
        if (!product.value("bargainable", false) || product.value("archived", false))
            continue;
        // Falls back to the selling price when no minimum is set. The fallback is read either way,
        // so each product reaching this line needs a selling_price.
        const SaleAmount price = *SaleAmount::from(product.value("minimum_price", product.at("selling_price")));
        const QDateTime at = now.addDays(-3 - n);
        insert(QStringLiteral("approvals"),
               Json{{"id", s(idFor(QStringLiteral("approval/%1").arg(n)))}, {"product", product.at("id")},
                    {"product_name", product.value("display_name", product.at("name"))},
                    {"price", s(price.fixed2())},
                    {"reason", n == 0 ? "Bulk order for a school" : "Matching a competitor's price"},
                    {"status", n == 0 ? "approved" : "pending"}, {"created_at", s(utc(at))}});
        audit(at, m_supervisor, QStringLiteral("price_approval_created"),
              audit_log::details(QString(), price.fixed2()));
        ++n;
    }
}

// Adds a snapshot entry for each of the 14 nights and a synchronisation entry five minutes later
// on even days, 21 in all. 21:00 UTC is midnight in Nairobi.
void RecordsSeed::addSystemEntries(const QDateTime &now)
{
    for (int day = 14; day >= 1; --day) {
        const QDateTime night(now.toUTC().date().addDays(-day), QTime(21, 0), Qt::UTC);
        audit(night, Json::object(), QStringLiteral("stockSnapshotTaken"));
        if (day % 2 == 0)
            audit(night.addSecs(300), Json::object(), QStringLiteral("offline_sales_synchronised"));
    }
}
