/*
 * Turns a business's refund, expense, loss and stock records, together with the sale totals from
 * SaleFacts, into profit and stock figures in whole cents. profit() starts from the sales,
 * subtracts what refunds() takes back, then deducts expenses, losses, commission and loyalty
 * rewards, and writeProfit() puts the result into a reply as decimal text. stock() stands apart:
 * it has no dates and values the rows as they are now. The other records pass one shared day and
 * branch test, so a refund counts on its own day rather than on the day of its sale.
 */
#include "platform/management/finance_figures.h"

#include <QSet>

#include <algorithm>

#include "platform/checkout_sale.h"

namespace {

// Both end days are included, and an unset start or end leaves that side open. A record without a
// readable day is left out even when the scope has no dates at all, and an empty scope branch
// admits all branches.
bool inScope(const SaleFacts::Scope &scope, const QDate &day, const QString &branch)
{
    if (!day.isValid())
        return false;
    if (scope.start.isValid() && day < scope.start)
        return false;
    if (scope.end.isValid() && day > scope.end)
        return false;
    return scope.branch.isEmpty() || scope.branch == branch;
}

// Missing and null references both become an empty text, so a record without a branch matches a
// scope without a branch but not one that names a branch.
QString reference(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? QString() : json_value::text(*found);
}

// An expense counts on the day it was spent, else the day it was recorded.
QDate expenseDay(const Json &expense)
{
    // A spent_on that is present but unreadable gives an invalid day and does not fall back to
    // created_at, so inScope drops that expense.
    const QString spent = json_value::stringAt(expense, "spent_on");
    if (!spent.isEmpty())
        return QDate::fromString(spent, Qt::ISODate);
    return ManagementContext::localDay(json_value::stringAt(expense, "created_at"));
}

}  // namespace

FinanceFigures::Refunds FinanceFigures::refunds(const SaleFacts::Scope &scope) const
{
    Refunds out;
    QHash<QString, Json> products;
    for (const Json &refund : m_context.records().list(scope.business, QStringLiteral("refunds"), {}, 0, -1)) {
        const QDate day = ManagementContext::localDay(json_value::stringAt(refund, "created_at"));
        if (!inScope(scope, day, reference(refund, "branch")))
            continue;
        ++out.count;
        // Prices, costs and commission come from the lines of the original sale, because the
        // refund's own lines are read just for product and quantity.
        const QList<SaleFacts::SoldLine> sold = m_facts.linesOf(scope.business, reference(refund, "sale"));
        qint64 refundTotal = 0;
        for (const Json &line : refund.value("lines", Json::array())) {
            const QString productId = reference(line, "product");
            const SaleAmount quantity = SaleAmount::from(line.value("quantity", Json())).value_or(SaleAmount());
            const auto match = std::find_if(sold.begin(), sold.end(), [&](const SaleFacts::SoldLine &entry) {
                return entry.product == productId;
            });
            // A returned product that the sale does not list adds nothing here. If no line
            // matches, refundTotal stays 0 and the recorded total is used below.
            if (match == sold.end())
                continue;
            // Each product is read once per call and kept. One that no longer exists is kept as an
            // empty object, so it is not looked up again either.
            if (!products.contains(productId))
                products.insert(productId, m_context.records().find(scope.business, QStringLiteral("products"), productId)
                                               .value_or(Json::object()));
            // The returned quantity is priced at the unit price of the sale, so a later price
            // change of the product does not alter what the refund takes back.
            const checkout_sale::LineAmounts amounts =
                checkout_sale::lineAmounts(quantity, match->unitPrice, products.value(productId));
            const qint64 lineTotal = cents::of(amounts.total);
            const qint64 lineTax = cents::of(amounts.tax);
            const qint64 lineCost = cents::of(quantity * match->unitCost);
            refundTotal += lineTotal;
            out.tax += lineTax;
            out.cost += lineCost;
            out.productQuantityE4[productId] += SaleFacts::quantityE4(quantity);
            out.productNet[productId] += lineTotal - lineTax;
            out.productCost[productId] += lineCost;
            // The quantity test keeps the division below from dividing by zero. Multiplying before
            // dividing means rounding happens once: a commission of 300.00 on 3 units with 1
            // returned gives 300.00 * 1 / 3 = 100.00, so 10000 cents are reversed.
            if (!match->staff.isEmpty() && match->quantity.sign() > 0) {
                // The commission of the returned share of the line is reversed.
                const SaleAmount share = (*SaleAmount::from(Json(cents::json(match->commission))) * quantity)
                                             .dividedToCents(match->quantity);
                out.commissionByStaff[match->staff] += cents::of(share);
            }
        }
        // Refunds are valued as the sale charged the returned units, tax included; one whose
        // sale is unknown here counts at its recorded total.
        const qint64 recorded = refundTotal != 0 ? refundTotal : cents::read(refund.value("total", Json())).value_or(0);
        // A refund valued at its recorded total changes the total and the daily sum but not tax or
        // cost, so profit() takes its whole amount off the net.
        out.total += recorded;
        out.daily[day] += recorded;
        out.rewardsRestored += cents::read(refund.value("settlement", Json::object()).value("rewards_restored", Json("0")))
                                   .value_or(0);
    }
    return out;
}

FinanceFigures::Profit FinanceFigures::profit(const SaleFacts::Scope &scope) const
{
    Profit out;
    const SaleFacts::SaleTotals sales = m_facts.totals(scope);
    const Refunds back = refunds(scope);
    out.saleCount = sales.count;
    out.refundCount = back.count;
    out.salesBeforeRefunds = sales.total;
    out.refundAmount = back.total;
    // With sales of 1160.00 (tax 160.00, cost 600.00) and refunds of 116.00 (tax 16.00, cost
    // 60.00), the total is 1044.00, the tax 144.00, the net 900.00, the cost 540.00 and the gross
    // profit 360.00.
    out.total = sales.total - back.total;
    out.tax = sales.tax - back.tax;
    out.net = out.total - out.tax;
    out.cost = sales.cost - back.cost;
    out.grossProfit = out.net - out.cost;

    for (const Json &expense : m_context.records().list(scope.business, QStringLiteral("expenses"), {}, 0, -1)) {
        if (!inScope(scope, expenseDay(expense), reference(expense, "branch")))
            continue;
        const qint64 amount = cents::read(expense.value("amount", Json())).value_or(0);
        const QString status = json_value::stringAt(expense, "status");
        // Approved expenses reduce the profit. Drafts are summed and counted apart as pending, and
        // an expense in another status enters neither figure.
        if (status == QLatin1String("approved")) {
            out.expenses += amount;
        } else if (status == QLatin1String("draft")) {
            out.pendingExpenses += amount;
            ++out.pendingExpenseCount;
        }
    }
    for (const Json &loss : m_context.records().list(scope.business, QStringLiteral("inventory_losses"), {}, 0, -1)) {
        if (inScope(scope, ManagementContext::localDay(json_value::stringAt(loss, "created_at")), reference(loss, "branch")))
            out.inventoryLosses += cents::read(loss.value("value", Json())).value_or(0);
    }
    // This can fall below zero: a refund inside the scope reverses commission even when its sale,
    // and so the commission earned on it, lies before the scope.
    qint64 commission = 0;
    for (const qint64 earned : m_facts.commissionEarned(scope))
        commission += earned;
    for (const qint64 reversed : back.commissionByStaff)
        commission -= reversed;
    out.staffCommissions = commission;
    out.loyaltyRewards = sales.rewards - back.rewardsRestored;
    out.netOperatingProfit = out.grossProfit - out.expenses - out.inventoryLosses - out.staffCommissions
        - out.loyaltyRewards + out.productionRoundingVariance;
    return out;
}

FinanceFigures::Stock FinanceFigures::stock(const QString &business, const QString &branch) const
{
    Stock out;
    QList<RecordFilter> filters;
    if (!branch.isEmpty())
        filters.append({QStringLiteral("branch"), branch});
    // Holds the products already read, since the same product can have a stock row in several
    // branches.
    QHash<QString, Json> products;
    QSet<QString> goods;
    QList<std::pair<SaleAmount, Json>> low;
    for (const Json &row : m_context.records().list(business, QStringLiteral("stock"), filters, 0, -1)) {
        const QString productId = reference(row, "product");
        if (!products.contains(productId))
            products.insert(productId,
                            m_context.records().find(business, QStringLiteral("products"), productId).value_or(Json::object()));
        const Json &product = products[productId];
        if (json_value::stringAt(product, "item_kind") == QLatin1String("service") || product.value("archived", false))
            continue;
        // A set, so a product stocked in three branches adds one to productCount, while lowCount
        // and outCount count its rows one by one.
        goods.insert(productId);
        const SaleAmount quantity = SaleAmount::from(row.value("quantity", Json())).value_or(SaleAmount());
        // The fallbacks apply when a key is missing: the row's average cost, then the product's
        // buying_price, then its cost_price, then 0. A key that is present but null stops the
        // chain and is valued at 0.
        const Json costValue = row.value("average_cost", product.value("buying_price", product.value("cost_price", Json("0"))));
        const SaleAmount cost = SaleAmount::from(costValue).value_or(SaleAmount());
        // Rows at or below zero add no value and count as out of stock. Each row is rounded to
        // cents before it is summed: 2.5 units at 40.10 add 10025.
        if (quantity.sign() > 0)
            out.value += cents::of(quantity * cost);
        if (quantity.sign() <= 0)
            ++out.outCount;
        const SaleAmount level =
            SaleAmount::from(row.value("reorder_level", product.value("reorder_level", Json("0")))).value_or(SaleAmount());
        // A level of 0 means no alert. A row with quantity 0 and level 10 is counted both as out
        // and as low.
        if (level.sign() > 0 && quantity <= level) {
            Json entry = Json::object();
            entry["product"] = row.value("product", Json());
            entry["product_name"] = row.value("product_name", product.value("name", Json("")));
            entry["branch_name"] = row.value("branch_name", Json(""));
            entry["quantity"] = row.value("quantity", Json("0"));
            entry["reorder_level"] = level.text().toStdString();
            low.append({quantity, std::move(entry)});
        }
    }
    // Sorting compares amounts and not the quantity texts, where "10.000" would come before
    // "9.000". Rows with equal quantities keep the order in which they were listed.
    std::stable_sort(low.begin(), low.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    out.lowCount = low.size();
    for (const auto &[quantity, entry] : low)
        out.low.append(entry);
    out.productCount = goods.size();
    return out;
}

// Writes the money figures alone. The sale and refund counts and the pending expenses in Profit
// are not put into the reply here.
void FinanceFigures::writeProfit(Json &reply, const Profit &profit)
{
    reply["sales_before_refunds"] = cents::json(profit.salesBeforeRefunds);
    reply["refund_amount"] = cents::json(profit.refundAmount);
    reply["total"] = cents::json(profit.total);
    reply["tax"] = cents::json(profit.tax);
    reply["net"] = cents::json(profit.net);
    reply["cost"] = cents::json(profit.cost);
    reply["gross_profit"] = cents::json(profit.grossProfit);
    reply["expenses"] = cents::json(profit.expenses);
    reply["inventory_losses"] = cents::json(profit.inventoryLosses);
    reply["staff_commissions"] = cents::json(profit.staffCommissions);
    reply["loyalty_rewards"] = cents::json(profit.loyaltyRewards);
    reply["production_rounding_variance"] = cents::json(profit.productionRoundingVariance);
    reply["net_operating_profit"] = cents::json(profit.netOperatingProfit);
}
