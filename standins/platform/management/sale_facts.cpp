/*
 * Keeps a set of SQLite tables that hold sale records flattened into sales, lines and payments,
 * and answers figures from them by day range and branch. catchUp reads the sales not yet copied
 * and record turns each one into rows, working out cost, tax and commission at that moment. The
 * query methods then only sum or list those rows. They don't call catchUp themselves, so it has to
 * run first for new sales to show. Money is kept as whole cents and quantities as ten-thousandths,
 * so SQL sums stay exact.
 */
#include "platform/management/sale_facts.h"

#include <sqlite3.h>

#include "platform/checkout_sale.h"

namespace {

// A day range and an optional branch: "(? = '' OR branch = ?)" keeps the text fixed.
constexpr const char *ScopeClause = " business = ? AND day >= ? AND day <= ? AND (? = '' OR branch = ?)";

// Fills parameters 1 to 5 of ScopeClause, the branch twice because the clause names it twice. A
// query that adds its own parameter has to place it after the clause and number it from 6, as
// recent does.
void bindScope(SqliteStatement &statement, const SaleFacts::Scope &scope)
{
    // Days are compared as ISO text, which sorts in date order, so an invalid date becomes a bound
    // below or above real days. An empty day sorts before "0000-00-00", so a sale whose time can't
    // be read falls outside every scope.
    statement.bind(1, scope.business)
        .bind(2, scope.start.isValid() ? scope.start.toString(Qt::ISODate) : QStringLiteral("0000-00-00"))
        .bind(3, scope.end.isValid() ? scope.end.toString(Qt::ISODate) : QStringLiteral("9999-99-99"))
        .bind(4, scope.branch)
        .bind(5, scope.branch);
}

QString reference(const Json &object, const char *key)
{
    // A missing key and an explicit null both give an empty string, which record and cashierOf
    // test to mean no staff or no shift.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return QString();
    return json_value::text(*found);
}

SaleAmount amountAt(const Json &object, const char *key)
{
    // A missing or unreadable amount becomes the default SaleAmount, so one bad field doesn't keep
    // the rest of the sale from being recorded.
    return SaleAmount::from(object.value(key, Json())).value_or(SaleAmount());
}

}  // namespace

SaleFacts::SaleFacts(const ManagementContext &context) : m_context(context)
{
    SqliteDatabase &db = m_context.db();
    // The key on business and seq makes a second attempt to record the same position fail instead
    // of counting the sale twice.
    db.exec("CREATE TABLE IF NOT EXISTS management_sales ("
            " business TEXT NOT NULL, seq INTEGER NOT NULL, sale TEXT NOT NULL, branch TEXT NOT NULL,"
            " day TEXT NOT NULL, occurred_ms INTEGER NOT NULL, occurred_at TEXT NOT NULL,"
            " receipt TEXT NOT NULL, cashier TEXT NOT NULL, total INTEGER NOT NULL, tax INTEGER NOT NULL,"
            " cost INTEGER NOT NULL, rewards INTEGER NOT NULL, PRIMARY KEY (business, seq))");
    db.exec("CREATE INDEX IF NOT EXISTS management_sales_by_day ON management_sales (business, day)");
    // quantity, unit_price and unit_cost are text so that linesOf can give back the exact
    // decimals; the INTEGER columns beside them exist for summing.
    db.exec("CREATE TABLE IF NOT EXISTS management_sale_lines ("
            " business TEXT NOT NULL, sale TEXT NOT NULL, position INTEGER NOT NULL, branch TEXT NOT NULL,"
            " day TEXT NOT NULL, product TEXT NOT NULL, product_name TEXT NOT NULL, sku TEXT NOT NULL,"
            " quantity_e4 INTEGER NOT NULL, quantity TEXT NOT NULL, unit_price TEXT NOT NULL,"
            " unit_cost TEXT NOT NULL, net INTEGER NOT NULL, cost INTEGER NOT NULL, staff TEXT NOT NULL,"
            " commission INTEGER NOT NULL)");
    db.exec("CREATE INDEX IF NOT EXISTS management_sale_lines_by_day ON management_sale_lines (business, day)");
    db.exec("CREATE INDEX IF NOT EXISTS management_sale_lines_by_sale ON management_sale_lines (business, sale)");
    // With no key of its own, the table is ordered by SQLite's implicit rowid, which payments uses
    // to tell which method came first.
    db.exec("CREATE TABLE IF NOT EXISTS management_sale_payments ("
            " business TEXT NOT NULL, sale TEXT NOT NULL, branch TEXT NOT NULL, day TEXT NOT NULL,"
            " method TEXT NOT NULL, amount INTEGER NOT NULL)");
    db.exec("CREATE INDEX IF NOT EXISTS management_sale_payments_by_day ON management_sale_payments (business, day)");
}

// cents::of yields hundredths, so the scaled value is divided by 100 again: 1.5 becomes 15000,
// then 1500000, then 15000. Digits past the fourth decimal are cut off by the integer division.
qint64 SaleFacts::quantityE4(const SaleAmount &quantity)
{
    const SaleAmount scaled = quantity * SaleAmount(10000);
    return cents::of(scaled) / 100;
}

QString SaleFacts::quantityText(qint64 quantityE4)
{
    // The sign is written separately because integer division would lose it: -2500 / 10000 is 0,
    // yet the text has to be "-0.2500". Padding the fraction to four digits keeps 50 as "0.0050"
    // and not "0.50".
    const SaleAmount amount = *SaleAmount::from(Json(QStringLiteral("%1%2.%3")
                                                         .arg(quantityE4 < 0 ? QStringLiteral("-") : QString())
                                                         .arg(qAbs(quantityE4) / 10000)
                                                         .arg(qAbs(quantityE4) % 10000, 4, 10, QLatin1Char('0'))
                                                         .toStdString()));
    return amount.text();
}

// Uses the number of rows already copied as the offset into the stored sales: with 120 known,
// reading starts at offset 120 and the next sale gets seq 120. This holds only while sales keep
// their order and record writes exactly one management_sales row for each. A sale changed after it
// was copied isn't read again.
void SaleFacts::catchUp(const QString &business)
{
    SqliteStatement counted = m_context.db().prepare("SELECT COUNT(*) FROM management_sales WHERE business = ?");
    counted.bind(1, business);
    counted.step();
    const qint64 known = counted.integer(0);
    const QList<Json> added = m_context.records().list(business, QStringLiteral("sales"), {}, known, -1);
    if (added.isEmpty())
        return;
    // A request's own transaction may already be open (a write that reads the figures first).
    std::optional<SqliteTransaction> transaction;
    // SQLite can't begin a transaction inside another, and autocommit is off while one is open. In
    // that case the optional stays empty and the new rows are committed or rolled back with the
    // caller's work.
    if (sqlite3_get_autocommit(m_context.db().handle()))
        transaction.emplace(m_context.db());
    // Shared by the whole batch, so a product sold in many sales is looked up once.
    QHash<QString, Json> products;
    qint64 seq = known;
    for (const Json &sale : added)
        record(business, seq++, sale, products);
    if (transaction)
        transaction->commit();
}

// A product that isn't found is cached as an empty object, so it costs one lookup too and its
// fields read as absent.
Json SaleFacts::product(const QString &business, const QString &id, QHash<QString, Json> &cache) const
{
    const auto found = cache.constFind(id);
    if (found != cache.constEnd())
        return *found;
    const Json product = m_context.records().find(business, QStringLiteral("products"), id).value_or(Json::object());
    cache.insert(id, product);
    return product;
}

// Tries the name on the sale, then the name of its user, then the one on its shift. The result is
// stored with the sale, so a later change of name doesn't reach sales already copied.
QString SaleFacts::cashierOf(const QString &business, const Json &sale) const
{
    const QString named = json_value::stringAt(sale, "cashier_name");
    if (!named.isEmpty())
        return named;
    const QString byUser = m_context.userName(sale.value("user", Json()));
    if (!byUser.isEmpty())
        return byUser;
    const QString shift = reference(sale, "shift");
    if (!shift.isEmpty()) {
        if (const std::optional<Json> found = m_context.records().find(business, QStringLiteral("shifts"), shift))
            return json_value::stringAt(*found, "user_name");
    }
    return QStringLiteral("Unknown cashier");
}

// Returns cents from the first rule for this staff and service pair. No rule, or one whose active
// flag is missing or not true, earns nothing.
qint64 SaleFacts::commissionFor(const QString &business, const QString &staff, const QString &service,
                                const SaleAmount &quantity, qint64 net) const
{
    const QList<Json> rules = m_context.records().list(
        business, QStringLiteral("commission_rules"),
        {{QStringLiteral("staff"), staff}, {QStringLiteral("service"), service}}, 0, 1);
    if (rules.isEmpty() || rules.first().value("active", Json(false)) != Json(true))
        return 0;
    const Json &rule = rules.first();
    const SaleAmount rate = amountAt(rule, "rate");
    // A fixed rate is paid per unit: 50.00 for a quantity of 2 gives 10000 cents. Any other kind
    // is taken as a percentage: 10 on a net of 250000 cents is 2500.00 * 10 / 100, or 25000 cents.
    if (json_value::stringAt(rule, "kind") == QLatin1String("fixed"))
        return cents::of(rate * quantity);
    // Percent of the line's sales excluding tax.
    return cents::of((*SaleAmount::from(Json(cents::json(net))) * rate).dividedToCents(SaleAmount(100)));
}

// Writes one sale's lines and payments and then its own row. Names, costs and commissions are
// fixed here from the products and rules as they stand now, so later edits to those leave past
// figures alone.
void SaleFacts::record(const QString &business, qint64 seq, const Json &sale, QHash<QString, Json> &products)
{
    const QString saleId = reference(sale, "id");
    const QString branch = reference(sale, "branch");
    const QString occurredAt = json_value::stringAt(sale, "occurred_at").isEmpty()
        ? json_value::stringAt(sale, "recorded_at")
        : json_value::stringAt(sale, "occurred_at");
    const QDateTime moment = QDateTime::fromString(occurredAt, Qt::ISODateWithMs);
    // The day comes from localDay and not from the first ten characters of the text, since a
    // moment near midnight can belong to another date in local time.
    const QString day = moment.isValid() ? ManagementContext::localDay(moment).toString(Qt::ISODate) : QString();

    // These add up line amounts already rounded to cents, so the sale's total, tax and cost agree
    // with the sum of its lines. Payments play no part in the total.
    qint64 total = 0;
    qint64 tax = 0;
    qint64 cost = 0;
    SqliteStatement line = m_context.db().prepare(
        "INSERT INTO management_sale_lines (business, sale, position, branch, day, product, product_name, sku,"
        " quantity_e4, quantity, unit_price, unit_cost, net, cost, staff, commission)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    qint64 position = 0;
    for (const Json &entry : sale.value("lines", Json::array())) {
        if (!entry.is_object())
            continue;
        const QString productId = reference(entry, "product");
        const Json item = product(business, productId, products);
        const SaleAmount quantity = amountAt(entry, "quantity");
        const SaleAmount price = amountAt(entry, "unit_price");
        const checkout_sale::LineAmounts amounts = checkout_sale::lineAmounts(quantity, price, item);
        // The buying cost recorded with the line, else the item's buying price when it was sold.
        const Json recordedCost = entry.value("unit_cost", item.value("buying_price", item.value("cost_price", Json("0"))));
        // A service with no cost on the line counts as costing nothing, even if the item carries a
        // buying price; a cost recorded on the line is still used.
        const SaleAmount unitCost = json_value::stringAt(item, "item_kind") == QLatin1String("service") && !entry.contains("unit_cost")
            ? SaleAmount()
            : SaleAmount::from(recordedCost).value_or(SaleAmount());
        const qint64 lineNet = cents::of(amounts.net);
        const qint64 lineCost = cents::of(quantity * unitCost);
        const QString staff = reference(entry, "performed_by");
        // Commission is worked out on the net amount, so tax earns none, and a line without staff
        // skips the rule lookup.
        const qint64 commission = staff.isEmpty() ? 0 : commissionFor(business, staff, productId, quantity, lineNet);
        total += cents::of(amounts.total);
        tax += cents::of(amounts.tax);
        cost += lineCost;
        // The prepared statement is reused for each line, and SQLite refuses new bindings on one
        // that has run until it is reset.
        line.reset();
        // position advances only for lines that are written, so skipped entries leave no gaps. The
        // line's own description stands in when the product has no name or wasn't found.
        line.bind(1, business).bind(2, saleId).bind(3, position++).bind(4, branch).bind(5, day).bind(6, productId)
            .bind(7, json_value::stringAt(item, "name").isEmpty() ? json_value::stringAt(entry, "description")
                                                                   : json_value::stringAt(item, "name"))
            .bind(8, json_value::stringAt(item, "sku"))
            .bind(9, quantityE4(quantity)).bind(10, quantity.text()).bind(11, price.text()).bind(12, unitCost.text())
            .bind(13, lineNet).bind(14, lineCost).bind(15, staff).bind(16, commission);
        line.run();
    }

    qint64 rewards = 0;
    SqliteStatement payment = m_context.db().prepare(
        "INSERT INTO management_sale_payments (business, sale, branch, day, method, amount) VALUES (?, ?, ?, ?, ?, ?)");
    for (const Json &entry : sale.value("payments", Json::array())) {
        if (!entry.is_object())
            continue;
        const QString method = json_value::stringAt(entry, "method");
        // An unreadable amount counts as 0, but its row is still written, so the method appears in
        // payments.
        const qint64 amount = cents::read(entry.value("amount", Json())).value_or(0);
        // Both methods add to the sale's rewards figure and also stay in the payments table under
        // their own names.
        if (method == QLatin1String("rewards") || method == QLatin1String("loyalty"))
            rewards += amount;
        payment.reset();
        payment.bind(1, business).bind(2, saleId).bind(3, branch).bind(4, day).bind(5, method).bind(6, amount);
        payment.run();
    }

    // This is the row catchUp counts, so it has to be written even for a sale without lines or
    // payments; otherwise later offsets would shift.
    SqliteStatement insert = m_context.db().prepare(
        "INSERT INTO management_sales (business, seq, sale, branch, day, occurred_ms, occurred_at, receipt, cashier,"
        " total, tax, cost, rewards) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, business).bind(2, seq).bind(3, saleId).bind(4, branch).bind(5, day)
        .bind(6, moment.isValid() ? moment.toMSecsSinceEpoch() : 0).bind(7, occurredAt)
        .bind(8, json_value::stringAt(sale, "receipt")).bind(9, cashierOf(business, sale))
        .bind(10, total).bind(11, tax).bind(12, cost).bind(13, rewards);
    insert.run();
}

SaleFacts::SaleTotals SaleFacts::totals(const Scope &scope) const
{
    // SUM over no rows is NULL, hence the COALESCE to 0. An aggregate without GROUP BY returns
    // exactly one row, so a single step is enough even for an empty scope.
    SqliteStatement statement = m_context.db().prepare(
        (QByteArray("SELECT COUNT(*), COALESCE(SUM(total), 0), COALESCE(SUM(tax), 0), COALESCE(SUM(cost), 0),"
                    " COALESCE(SUM(rewards), 0) FROM management_sales WHERE")
         + ScopeClause)
            .constData());
    bindScope(statement, scope);
    statement.step();
    return {statement.integer(0), statement.integer(1), statement.integer(2), statement.integer(3),
            statement.integer(4)};
}

// Days without sales have no entry, so a caller drawing a continuous range has to fill the gaps
// with 0.
QHash<QDate, qint64> SaleFacts::dailyTotals(const Scope &scope) const
{
    SqliteStatement statement = m_context.db().prepare(
        (QByteArray("SELECT day, SUM(total) FROM management_sales WHERE") + ScopeClause + " GROUP BY day").constData());
    bindScope(statement, scope);
    QHash<QDate, qint64> out;
    while (statement.step())
        out.insert(QDate::fromString(statement.text(0), Qt::ISODate), statement.integer(1));
    return out;
}

QList<std::pair<QString, qint64>> SaleFacts::payments(const Scope &scope) const
{
    // MIN(rowid) is the third column and serves only the ordering: methods come out in the order
    // they were first recorded within the scope.
    SqliteStatement statement = m_context.db().prepare(
        (QByteArray("SELECT method, SUM(amount), MIN(rowid) FROM management_sale_payments WHERE") + ScopeClause
         + " GROUP BY method ORDER BY 3")
            .constData());
    bindScope(statement, scope);
    QList<std::pair<QString, qint64>> out;
    while (statement.step())
        out.append({statement.text(0), statement.integer(1)});
    return out;
}

QList<Json> SaleFacts::recent(const Scope &scope, int limit) const
{
    // seq settles ties between sales at the same millisecond, putting the one recorded later
    // first.
    SqliteStatement statement = m_context.db().prepare(
        (QByteArray("SELECT receipt, occurred_at, branch, cashier, total FROM management_sales WHERE") + ScopeClause
         + " ORDER BY occurred_ms DESC, seq DESC LIMIT ?")
            .constData());
    bindScope(statement, scope);
    statement.bind(6, qint64(limit));
    QList<Json> out;
    while (statement.step()) {
        Json row = Json::object();
        row["receipt"] = statement.text(0).toStdString();
        row["occurred_at"] = statement.text(1).toStdString();
        row["branch"] = statement.text(2).toStdString();
        row["cashier"] = statement.text(3).toStdString();
        row["total"] = cents::json(statement.integer(4));
        out.append(std::move(row));
    }
    return out;
}

QList<SaleFacts::ProductSales> SaleFacts::productSales(const Scope &scope) const
{
    // Grouping by product id keeps a renamed product in one row. MAX then picks the name that
    // sorts last as text, which needn't be the newest. The quantity is a sum of ten-thousandths,
    // the form quantityText takes.
    SqliteStatement statement = m_context.db().prepare(
        (QByteArray("SELECT product, MAX(product_name), MAX(sku), SUM(quantity_e4), SUM(net), SUM(cost)"
                    " FROM management_sale_lines WHERE")
         + ScopeClause + " GROUP BY product")
            .constData());
    bindScope(statement, scope);
    QList<ProductSales> out;
    while (statement.step())
        out.append({statement.text(0), statement.text(1), statement.text(2), statement.integer(3),
                    statement.integer(4), statement.integer(5)});
    return out;
}

QHash<QString, qint64> SaleFacts::commissionEarned(const Scope &scope) const
{
    // Lines without a performer are left out, while staff whose lines earned nothing still appear
    // with 0.
    SqliteStatement statement = m_context.db().prepare(
        (QByteArray("SELECT staff, SUM(commission) FROM management_sale_lines WHERE") + ScopeClause
         + " AND staff != '' GROUP BY staff")
            .constData());
    bindScope(statement, scope);
    QHash<QString, qint64> out;
    while (statement.step())
        out.insert(statement.text(0), statement.integer(1));
    return out;
}

// Gives a sale's lines in their recorded order, or an empty list for an unknown sale. The amounts
// are dereferenced unchecked because record wrote these columns with SaleAmount::text; anything
// else writing them must keep them parseable.
QList<SaleFacts::SoldLine> SaleFacts::linesOf(const QString &business, const QString &sale) const
{
    SqliteStatement statement = m_context.db().prepare(
        "SELECT product, staff, quantity, unit_price, unit_cost, commission FROM management_sale_lines"
        " WHERE business = ? AND sale = ? ORDER BY position");
    statement.bind(1, business).bind(2, sale);
    QList<SoldLine> out;
    while (statement.step()) {
        out.append({statement.text(0), statement.text(1), *SaleAmount::from(Json(statement.text(2).toStdString())),
                    *SaleAmount::from(Json(statement.text(3).toStdString())),
                    *SaleAmount::from(Json(statement.text(4).toStdString())), statement.integer(5)});
    }
    return out;
}
