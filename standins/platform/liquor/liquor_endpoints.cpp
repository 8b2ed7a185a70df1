/*
 * Serves the liquor desk over HTTP: lists, the writes behind the POST actions, count entry, and a
 * branch summary of sales, stock, cash and losses. Handlers first resolve the caller's scope, and
 * the work then stays within that business. The POST actions share one handler that picks the role
 * rule, runs LiquorBooks or LiquorCounts and adds audit entries for receipts, losses and closed
 * counts. The summary reads those audit entries back as exceptions and brings the sale facts up to
 * date before it uses them. Counts leave through LiquorCounts::view in each handler, which keeps
 * blind figures hidden. A separate static function builds the age and hours rules for a branch's
 * checkout.
 */
#include "platform/liquor/liquor_endpoints.h"

#include <QSet>

#include <algorithm>

#include "common/http_error.h"
#include "platform/liquor/liquor_books.h"
#include "platform/liquor/liquor_counts.h"
#include "platform/liquor/liquor_rules.h"
#include "platform/records/audit_log.h"
#include "platform/rentals/desk_rules.h"

using liquor_rules::s;

namespace {

const QString Base = QStringLiteral("/api/industry/liquor/");

// How many days of sales a reorder suggestion covers, and how many top products the overview shows.
constexpr int CoverDays = 30;
constexpr int TopProducts = 5;

// Audit entries that shift control lists as exceptions.
const QSet<QString> ExceptionActions = {
    QStringLiteral("liquor_loss"),       QStringLiteral("stock_count_approved"), QStringLiteral("stock_count_cancelled"),
    QStringLiteral("stock_adjustment"), QStringLiteral("refund"),               QStringLiteral("shift_closed"),
};
constexpr int ExceptionLimit = 20;

QString roleOf(const RequestScope &scope)
{
    return json_value::stringAt(scope.actor, "role");
}

// Missing or unreadable stored numbers become zero, so one incomplete record does not stop a whole
// list or summary.
SaleAmount amountOf(const Json &value)
{
    return SaleAmount::from(value).value_or(SaleAmount());
}

// Only reverses the order, without comparing dates, so the result is newest first as long as the
// store lists records oldest first.
QList<Json> newestFirst(QList<Json> records)
{
    std::reverse(records.begin(), records.end());
    return records;
}

}  // namespace

// The facts are built from the context, and C++ initialises members in the order they are
// declared, so the context must stay declared before the facts.
LiquorEndpoints::LiquorEndpoints(DeskContext desks, const AccountStore &accounts)
    : m_context(std::move(desks), accounts), m_facts(m_context)
{
}

// The handlers capture this object by pointer, so it must live and stay in place for as long as
// the router can call them.
void LiquorEndpoints::install()
{
    HttpRouter &router = m_context.server().router();
    router.add({"GET"}, Base + QStringLiteral("items/"),
               [this](const HttpRequest &request) { return list(request, LiquorBooks::Items); });
    router.add({"GET"}, Base + QStringLiteral("packs/"),
               [this](const HttpRequest &request) { return list(request, LiquorBooks::Packs); });
    router.add({"GET"}, Base + QStringLiteral("counts/"), [this](const HttpRequest &request) { return counts(request); });
    router.add({"GET"}, Base + QStringLiteral("lots/"), [this](const HttpRequest &request) { return lots(request); });
    router.add({"GET"}, Base + QStringLiteral("summary/"), [this](const HttpRequest &request) { return summary(request); });
    router.add({"GET"}, Base + QStringLiteral("policy/"), [this](const HttpRequest &request) { return policy(request); });
    // These names are both the URL part and the value that write compares, so a rename has to be
    // made in both places. Each handler captures its own copy of the name, because the loop is
    // long over when a request arrives.
    for (const char *action : {"items", "packs", "policy", "receive", "loss", "start-count", "approve-count", "cancel-count"}) {
        const QString name = QString::fromLatin1(action);
        router.add({"POST"}, Base + name + QLatin1Char('/'),
                   [this, name](const HttpRequest &request) { return write(request, name); });
    }
    router.add({"POST"}, Base + QStringLiteral("counts/{id}/enter/"), [this](const HttpRequest &request) { return enter(request); });
}

HttpReply LiquorEndpoints::list(const HttpRequest &request, const char *kind)
{
    const RequestScope scope = m_context.scope(request);
    return m_context.page(m_context.records().list(scope.business, QString::fromLatin1(kind), {}, 0, -1), request);
}

HttpReply LiquorEndpoints::counts(const HttpRequest &request)
{
    const RequestScope scope = m_context.scope(request);
    QList<RecordFilter> filters;
    const QString branch = request.queryValue(QStringLiteral("branch"));
    // Without a branch in the query the counts of all branches are listed.
    if (!branch.isEmpty())
        filters.append({QStringLiteral("branch"), branch});
    QList<Json> shown;
    // Each count goes through view before paging, so the page is built from records whose hidden
    // figures are already blank.
    for (Json &count : newestFirst(m_context.records().list(scope.business, QString::fromLatin1(LiquorCounts::Kind), filters, 0, -1)))
        shown.append(LiquorCounts::view(std::move(count), roleOf(scope)));
    return m_context.page(std::move(shown), request);
}

HttpReply LiquorEndpoints::lots(const HttpRequest &request)
{
    const RequestScope scope = m_context.scope(request);
    const Json branch = liquor_rules::branchNamed(m_context.records(), scope.business, request.queryValue(QStringLiteral("branch")));
    QList<Json> shown;
    for (const Json &batch : m_context.records().list(scope.business, QStringLiteral("stock_batches"),
                                                      {{QStringLiteral("branch"), json_value::stringAt(branch, "id")}}, 0, -1)) {
        // Used-up batches, and those with a negative balance, are left out; a batch with an
        // unreadable quantity counts as zero and drops out too.
        if (amountOf(batch.value("quantity", Json("0"))).sign() <= 0)
            continue;
        Json lot = Json::object();
        lot["id"] = batch.value("id", Json());
        lot["name"] = s(json_value::stringAt(batch, "product_name") + QStringLiteral(" · ")
                        + json_value::stringAt(batch, "batch_number"));
        lot["product"] = batch.value("product", Json());
        lot["batch_number"] = batch.value("batch_number", Json(""));
        lot["expires_on"] = batch.value("expires_on", Json());
        lot["quantity"] = batch.value("quantity", Json("0"));
        shown.append(std::move(lot));
    }
    return m_context.page(std::move(shown), request);
}

HttpReply LiquorEndpoints::policy(const HttpRequest &request)
{
    const RequestScope scope = m_context.scope(request);
    const Json branch = liquor_rules::branchNamed(m_context.records(), scope.business, request.queryValue(QStringLiteral("branch")));
    return HttpReply::json(200, LiquorBooks::policyOf(m_context.records(), scope.business, json_value::stringAt(branch, "id")));
}

HttpReply LiquorEndpoints::write(const HttpRequest &request, const QString &action)
{
    const RequestScope scope = m_context.scope(request);
    // Receiving and loss are open to any role but employee; the other actions need an
    // administrator. An action added to install without a change here therefore starts with the
    // stricter rule.
    if (action == QLatin1String("receive") || action == QLatin1String("loss"))
        desk_rules::requireNotEmployee(scope);
    else
        desk_rules::requireAdministrator(scope);
    const Json body = request.jsonObjectBody();
    return m_context.once(scope, request, body, "id", [&]() -> Json {
        RecordStore &records = m_context.records();
        const QString now = m_context.server().clock().nowText();
        // The action names written here are matched by text in ExceptionActions, so renaming the
        // loss or count entries in one place alone would drop them from the summary. A received
        // purchase is audited but not listed there.
        const auto audit = [&](const char *kind, const QString &reason, const QString &amount = QString()) {
            audit_log::add(records, scope.business, scope.actor, QString::fromLatin1(kind), audit_log::details(reason, amount), now);
        };
        // Both helpers share one time text with the audit entry, so a record and its audit line
        // carry the same moment.
        LiquorBooks books(records, scope, now);
        LiquorCounts counts(records, scope, now);
        if (action == QLatin1String("items"))
            return books.saveItem(body);
        if (action == QLatin1String("packs"))
            return books.addPack(body);
        if (action == QLatin1String("policy"))
            return books.savePolicy(body);
        if (action == QLatin1String("receive")) {
            Json purchase = books.receive(body);
            audit("purchase_received", QString(), json_value::stringAt(purchase, "total"));
            return purchase;
        }
        if (action == QLatin1String("loss")) {
            Json loss = books.recordLoss(body);
            audit("liquor_loss", json_value::stringAt(loss, "reason"), json_value::stringAt(loss, "cost"));
            return loss;
        }
        // Even the administrator who starts the count gets the expected balances blanked, since
        // the count is now in the "counting" status.
        if (action == QLatin1String("start-count"))
            return LiquorCounts::view(counts.start(body), roleOf(scope));
        if (action == QLatin1String("approve-count")) {
            Json count = counts.approve(body);
            audit("stock_count_approved", json_value::stringAt(count, "reason"));
            return LiquorCounts::view(std::move(count), roleOf(scope));
        }
        // Reached only by cancel-count, the one action from install not handled above. A new
        // action needs its own branch before this point, or it would be run as a cancellation.
        Json count = counts.cancel(body);
        audit("stock_count_cancelled", json_value::stringAt(count, "reason"));
        return LiquorCounts::view(std::move(count), roleOf(scope));
    }, 201);
}

// Makes no role check of its own: LiquorCounts::enter decides who may enter, because that depends
// on the counter named in the stored count. An employee's reply comes back without the difference,
// even though the count is now submitted.
HttpReply LiquorEndpoints::enter(const HttpRequest &request)
{
    const RequestScope scope = m_context.scope(request);
    const Json body = request.jsonObjectBody();
    const QString id = request.param(QStringLiteral("id"));
    return m_context.once(scope, request, body, "id", [&] {
        LiquorCounts counts(m_context.records(), scope, m_context.server().clock().nowText());
        return LiquorCounts::view(counts.enter(id, body), roleOf(scope));
    }, 200);
}

// Builds one row for each liquor item of the business, whether or not the branch stocks it; an
// item without a stock row shows zero on hand. The sale facts must be current, which summary
// ensures by calling catchUp first.
Json LiquorEndpoints::stockFigures(const QString &business, const QString &branch, const QDate &today) const
{
    // Both ends count, so 29 days back plus today makes 30 days. The divisions by 30 further down
    // rely on this length and must change with it.
    const SaleFacts::Scope month{business, today.addDays(-29), today, branch};
    QHash<QString, qint64> sold;
    for (const SaleFacts::ProductSales &product : m_facts.productSales(month))
        sold.insert(product.product, product.quantityE4);
    QHash<QString, QDate> lastSold;
    // Has no date limit, unlike the 30-day sales above, so a product that last sold months ago
    // still gets its idle days. The largest text is the latest day because ISO dates sort in date
    // order.
    SqliteStatement last = m_context.db().prepare(
        "SELECT product, MAX(day) FROM management_sale_lines WHERE business = ? AND branch = ? GROUP BY product");
    last.bind(1, business);
    last.bind(2, branch);
    while (last.step())
        lastSold.insert(last.text(0), QDate::fromString(last.text(1), Qt::ISODate));

    Json rows = Json::array();
    for (const Json &item : m_context.records().list(business, QString::fromLatin1(LiquorBooks::Items), {}, 0, -1)) {
        const QString product = json_value::stringAt(item, "product");
        const QList<Json> stock = m_context.records().list(business, QStringLiteral("stock"),
                                                           {{QStringLiteral("product"), product}, {QStringLiteral("branch"), branch}}, 0, 1);
        const SaleAmount onHand = stock.isEmpty() ? SaleAmount() : amountOf(stock.first().value("quantity", Json("0")));
        const qint64 soldE4 = sold.value(product);
        const SaleAmount soldMonth = amountOf(Json(s(SaleFacts::quantityText(soldE4))));
        Json row = Json::object();
        row["name"] = item.value("name", Json(""));
        row["quantity"] = s(onHand.text());
        row["sold_30_days"] = s(soldMonth.text());
        // Guards the division: a product with no sales in the window has no daily rate, so its
        // days left are null and nothing is suggested. With 45 on hand and 60 sold, 45 × 30 / 60
        // is 22.5, shown as 22 because the fraction is cut off.
        if (soldE4 > 0) {
            // On hand / (sold per day), in whole days.
            row["days_left"] = s((onHand * SaleAmount(30)).dividedToCents(soldMonth).text().section(QLatin1Char('.'), 0, 0));
            // Sales expected over the cover period less what is on hand: 60 sold and 45 on hand
            // give 60 × 30 / 30 - 45 = 15. The 30 is the length of the sales window and CoverDays
            // the period to cover, so only the latter changes the cover.
            const SaleAmount need = (soldMonth * SaleAmount(CoverDays)).dividedToCents(SaleAmount(30)) - onHand;
            const QString whole = need.text().section(QLatin1Char('.'), 0, 0);
            // Part units round up so that the order covers the need: 7.5 becomes 8 and 0.5 becomes
            // 1, while a whole 15 stays 15. Stock that already covers the period gives a need of
            // zero or less and the answer 0.
            row["suggested_order"] = need.sign() > 0 ? s(need.isWhole() ? whole : QString::number(whole.toLongLong() + 1)) : "0";
        } else {
            row["days_left"] = nullptr;
            row["suggested_order"] = "0";
        }
        const QDate lastDay = lastSold.value(product);
        // A sale today gives 0 and one three days ago gives 3. A product with no recorded sale in
        // the branch gets null, which keeps it apart from one sold today.
        row["idle_days"] = lastDay.isValid() ? Json(lastDay.daysTo(today)) : Json();
        rows.push_back(std::move(row));
    }
    return rows;
}

Json LiquorEndpoints::shiftFigures(const QString &business, const QString &branch) const
{
    Json rows = Json::array();
    for (const Json &shift : newestFirst(m_context.records().list(business, QStringLiteral("shifts"), {{QStringLiteral("branch"), branch}}, 0, -1))) {
        // An open shift has no final cash count yet; reading its missing closing cash as zero
        // would show the whole expected amount as short.
        if (shift.value("closed_at", Json()).is_null())
            continue;
        const SaleAmount expected = amountOf(shift.value("expected_cash", Json("0")));
        const SaleAmount counted = amountOf(shift.value("closing_cash", Json("0")));
        Json row = Json::object();
        row["name"] = shift.value("user_name", Json(""));
        row["branch"] = shift.value("branch_name", Json(""));
        row["expected"] = s(expected.fixed2());
        row["counted"] = s(counted.fixed2());
        // Negative means cash is short: 4950.00 counted against 5000.00 expected gives -50.00.
        row["variance"] = s((counted - expected).fixed2());
        row["closed_at"] = shift.value("closed_at", Json());
        rows.push_back(std::move(row));
    }
    return rows;
}

HttpReply LiquorEndpoints::summary(const HttpRequest &request)
{
    const RequestScope scope = m_context.scope(request);
    desk_rules::requireNotEmployee(scope);
    const Json branchRecord = liquor_rules::branchNamed(m_context.records(), scope.business, request.queryValue(QStringLiteral("branch")));
    const QString branch = json_value::stringAt(branchRecord, "id");
    // Must come before the totals, payments and product sales below, and before stockFigures, as
    // they all read these facts.
    m_facts.catchUp(scope.business);
    const QDate today = m_context.today();
    const SaleFacts::Scope day{scope.business, today, today, branch};
    // Six days back plus today makes seven days, the same seven that the daily loop below walks
    // through.
    const SaleFacts::Scope week{scope.business, today.addDays(-6), today, branch};

    const SaleFacts::SaleTotals totals = m_facts.totals(day);
    qint64 stockValue = 0;
    for (const Json &stock : m_context.records().list(scope.business, QStringLiteral("stock"), {{QStringLiteral("branch"), branch}}, 0, -1)) {
        const SaleAmount quantity = amountOf(stock.value("quantity", Json("0")));
        // Negative balances are skipped so that they do not reduce the value of goods really held.
        // Each row is rounded to cents before it is added: 3 at 250.50 adds 751.50.
        if (quantity.sign() > 0)
            stockValue += cents::of((quantity * amountOf(stock.value("average_cost", Json("0")))).cents());
    }
    Json daily = Json::array();
    const QHash<QDate, qint64> days = m_facts.dailyTotals(week);
    for (int back = 6; back >= 0; --back) {
        const QDate date = today.addDays(-back);
        // A day without sales is missing from the hash and reads as zero, so the reply has seven
        // entries, oldest first, with no gaps.
        daily.push_back(Json{{"date", s(date.toString(Qt::ISODate))}, {"sales", cents::json(days.value(date))}});
    }
    Json payments = Json::array();
    qint64 mpesa = 0;
    for (const auto &[method, amount] : m_facts.payments(day)) {
        payments.push_back(Json{{"method", s(method)}, {"amount", cents::json(amount)}});
        if (method == QLatin1String("mpesa"))
            mpesa += amount;
    }
    QList<SaleFacts::ProductSales> sold = m_facts.productSales(week);
    // Ranks the week's products by net sales, not by quantity. Products with equal sales keep the
    // order the facts gave them.
    std::stable_sort(sold.begin(), sold.end(), [](const auto &a, const auto &b) { return a.net > b.net; });
    Json top = Json::array();
    for (const SaleFacts::ProductSales &product : sold.mid(0, TopProducts))
        top.push_back(Json{{"id", s(product.product)}, {"name", s(product.name)}, {"total", cents::json(product.net)}});

    Json losses = Json::array();
    for (const Json &loss : newestFirst(m_context.records().list(scope.business, QString::fromLatin1(LiquorBooks::Losses),
                                                                 {{QStringLiteral("branch"), branch}}, 0, -1)))
        losses.push_back(Json{{"name", loss.value("name", Json(""))}, {"quantity", loss.value("quantity", Json("0"))},
                              {"cost", loss.value("cost", Json("0.00"))}, {"reason", loss.value("reason", Json(""))}});
    Json exceptions = Json::array();
    for (const Json &entry : newestFirst(m_context.records().list(scope.business, QString::fromLatin1(audit_log::Kind), {}, 0, -1))) {
        // The limit counts entries that matched, not entries read, so a long run of other audit
        // actions does not shorten the list.
        if (exceptions.size() >= ExceptionLimit)
            break;
        if (ExceptionActions.contains(json_value::stringAt(entry, "action")))
            exceptions.push_back(Json{{"action", entry.value("action", Json(""))}, {"created_at", entry.value("created_at", Json(""))}});
    }

    Json reply = Json::object();
    reply["branch"] = s(branch);
    reply["currency"] = s(m_context.currency(scope.business));
    reply["sales_today"] = cents::json(totals.total);
    // Tax is taken off along with cost, as it is part of the total: 11600 in sales with 1600 tax
    // and 7000 cost leaves 3000.
    reply["gross_profit_today"] = cents::json(totals.total - totals.tax - totals.cost);
    reply["stock_value"] = cents::json(stockValue);
    reply["daily_sales"] = std::move(daily);
    reply["payments"] = std::move(payments);
    reply["top_products"] = std::move(top);
    reply["note"] = "Figures cover sales synchronised to the platform; tills that are offline add theirs when they reconnect.";
    reply["losses"] = std::move(losses);
    reply["stock"] = stockFigures(scope.business, branch, today);
    reply["unverified_mpesa"] = cents::json(mpesa);
    reply["shifts"] = shiftFigures(scope.business, branch);
    reply["exceptions"] = std::move(exceptions);
    return HttpReply::json(200, reply);
}

// Gathers the products that need an age check from two sources, the products' own age flag and the
// liquor items marked alcoholic, and joins them with the branch's saved policy. It is static and
// takes the record store as an argument, so it can be called without an endpoints object.
Json LiquorEndpoints::checkoutPolicy(const RecordStore &records, const QString &business, const QString &branch)
{
    Json products = Json::array();
    QSet<QString> seen;
    // A product may be flagged as age restricted and also be an alcoholic item; the set of seen
    // ids lists it once, in the order first met.
    const auto cover = [&](const Json &id) {
        if (!seen.contains(json_value::text(id))) {
            seen.insert(json_value::text(id));
            products.push_back(id);
        }
    };
    for (const Json &product : records.list(business, QStringLiteral("products"), {{QStringLiteral("age_restricted"), QStringLiteral("1")}}, 0, -1)) {
        if (product.value("archived", Json()) != Json(true))
            cover(product.value("id", Json()));
    }
    for (const Json &item : records.list(business, QString::fromLatin1(LiquorBooks::Items), {}, 0, -1)) {
        if (item.value("alcoholic", Json()) == Json(true))
            cover(item.value("product", Json()));
    }
    const Json policy = LiquorBooks::policyOf(records, business, branch);
    Json reply = Json::object();
    reply["branch"] = s(branch);
    // A saved setting can switch the check off, but switching it on has effect only when some
    // product needs it. With no saved setting, two listed products give true and none gives false.
    reply["age_check"] = policy.contains("age_check") ? policy.at("age_check") == Json(true) && !products.empty()
                                                      : !products.empty();
    reply["minimum_age"] = policy.contains("minimum_age") ? policy.at("minimum_age") : Json(18);
    // The list is moved out here, so this has to stay after the age_check line, which still asks
    // whether it is empty.
    reply["products"] = std::move(products);
    reply["hours"] = policy.value("hours", Json::object());
    return reply;
}
