/*
 * Answers three GET routes with a business's money and stock figures: a dashboard, a profit report
 * and a downloadable table. Each handler resolves the caller's scope, applies the employee check,
 * validates the period, catches the sale facts up and only then reads figures, and that order
 * matters. Refunds are taken off sales per day and per product before they are shown. Downloads
 * first build plain text rows, which are then written as CSV or PDF, so the choice of table and
 * the choice of format stay independent. Trial balance and balance sheet come from the ERP ledger
 * instead of the sale facts.
 */
#include "platform/management/finance_endpoints.h"

#include <algorithm>

#include "common/http_error.h"
#include "common/simple_pdf.h"
#include "platform/management/commission_ledger.h"
#include "platform/management/erp_ledger.h"
#include "platform/rentals/desk_rules.h"

using namespace management_rules;

namespace {

// document accepts just these kinds. Its last branch takes whatever the earlier ones did not match
// as a ledger table, so a kind added here also needs a branch there.
const QStringList ReportKinds = {QStringLiteral("sales"),  QStringLiteral("expenses"), QStringLiteral("restocking"),
                                 QStringLiteral("stock"),  QStringLiteral("payments"), QStringLiteral("balance"),
                                 QStringLiteral("trial")};

// The activity cards of the desks a business runs: key, module, title, scope line, page.
struct ActivityCard {
    // Picks the calculation in industryCards and is sent to the client as well, so both sides
    // depend on its spelling.
    const char *key;
    // The card is left out unless the business has this module.
    const char *module;
    const char *title;
    // Text for the reader only; the actual filter is written in industryCards and has to be kept
    // in step with it.
    const char *scope;
    const char *route;
};

// Cards are sent in this order. A key without a matching branch in industryCards would go out with
// an empty value.
const ActivityCard ActivityCards[] = {
    {"unpaid_commissions", "commissions", "Unpaid commissions", "Earned after refunds, less payouts recorded.",
     "Staff commissions"},
    {"appointments", "appointments", "Bookings ahead", "Booked or checked in, from today.", "Service desk"},
    {"open_jobs", "job_cards", "Open job cards", "Open, in progress or ready for collection.", "Service desk"},
    {"available_serials", "serials", "Serial units in stock", "Available to sell in these branches.", "Stock serials"},
    {"accepted_quotes", "quotations", "Accepted quotations", "Waiting to be converted at the till.", "Quotations"},
};

// The apostrophe is added before the quoting step, so it ends up inside the quotes when a cell
// needs both.
QString headerValue(const QString &text)
{
    // CSV fields are quoted when they hold a separator, a quote or a line break; a leading
    // formula character is neutralised so a spreadsheet shows the text instead of running it.
    QString value = text;
    // Text that parses as a number is left alone, so -12.50 stays a usable amount while =SUM(A1)
    // becomes '=SUM(A1).
    if (!value.isEmpty() && QStringLiteral("=+-@").contains(value.front()) && !value.front().isDigit()) {
        bool number = false;
        value.toDouble(&number);
        if (!number)
            value.prepend(QLatin1Char('\''));
    }
    // Inner quotes are doubled before the outer pair is added: 5" pipe, steel becomes "5"" pipe,
    // steel".
    if (value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')) || value.contains(QLatin1Char('\n')))
        value = QLatin1Char('"') + value.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return value;
}

// Every cell passes through headerValue, so callers hand over raw text and must not quote it
// themselves. The name goes between quotes in the header as it is, so it must hold no quote or
// line break.
HttpReply csvReply(const QList<QStringList> &rows, const QString &name)
{
    QByteArray bytes;
    for (const QStringList &row : rows) {
        QStringList cells;
        for (const QString &cell : row)
            cells << headerValue(cell);
        bytes += cells.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    return HttpReply(200, bytes, "text/csv; charset=utf-8")
        .withHeader("Content-Disposition", QStringLiteral("attachment; filename=\"%1\"").arg(name).toUtf8());
}

}  // namespace

FinanceEndpoints::FinanceEndpoints(const ManagementContext &context, SaleFacts &facts,
                                   const CommissionLedger &commissions, const ErpLedger &ledger)
    : m_context(context), m_facts(facts), m_figures(context, facts), m_commissions(commissions), m_ledger(ledger)
{
}

// The handlers capture this, so the object has to outlive the router's use of them.
void FinanceEndpoints::install(HttpRouter &router)
{
    router.add({"GET"}, QStringLiteral("/api/dashboard/"), [this](const HttpRequest &request) { return dashboard(request); });
    router.add({"GET"}, QStringLiteral("/api/reports/"), [this](const HttpRequest &request) { return report(request); });
    router.add({"GET"}, QStringLiteral("/api/documents/report/"),
               [this](const HttpRequest &request) { return document(request); });
}

// Reads the period and branch shared by all three handlers. The code relies on refuse not
// returning: the branch is dereferenced straight after its check. Both dates in the result are
// inclusive.
FinanceEndpoints::Period FinanceEndpoints::period(const RequestScope &scope, const HttpRequest &request,
                                                  const QDate &defaultStart) const
{
    const std::optional<QDate> start = queryDate(request, QStringLiteral("start"));
    const std::optional<QDate> end = queryDate(request, QStringLiteral("end"));
    // The error is put on the field that is missing: a start without an end is reported on end.
    // After this check the defaults below apply to both dates or to neither.
    if (start.has_value() != end.has_value())
        refuse(start ? "end" : "start", QStringLiteral("Send both a start and an end date, or neither."));
    Period out;
    out.start = start.value_or(defaultStart);
    out.end = end.value_or(m_context.today());
    if (out.end < out.start)
        refuse("end", QStringLiteral("The end date must not be before the start date."));
    // daysTo gives the difference, not the number of days covered: 1 to 3 March is 2, though three
    // days are reported. The limit also bounds the number of rows trend builds.
    if (out.start.daysTo(out.end) > LongestSpanDays)
        refuse("end", QStringLiteral("Choose a period of at most one year."));
    out.branch = request.queryValue(QStringLiteral("branch")).trimmed();
    out.branchName = QStringLiteral("All accessible branches");
    if (!out.branch.isEmpty()) {
        // The lookup is made within the caller's business, so a branch id that exists only in
        // another one is refused as unknown. An empty branch means no branch filter.
        const std::optional<Json> branch = m_context.records().find(scope.business, QStringLiteral("branches"), out.branch);
        if (!branch)
            refuse("branch", QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(out.branch));
        out.branchName = json_value::stringAt(*branch, "name");
    }
    return out;
}

// Copies three settings and fills in an empty value for each one not stored, so the client finds
// all three keys. Other stored settings are not passed on.
Json FinanceEndpoints::presentation(const QString &business) const
{
    const Json stored = m_context.workspace().presentation(business);
    Json out = Json::object();
    out["industry"] = stored.value("industry", Json::object());
    out["widgets"] = stored.value("widgets", Json::array());
    out["accent"] = stored.value("accent", Json(""));
    return out;
}

// Gives one row for each day of the period, including days without sales, because a missing day
// reads as 0 from both hashes. Sales of 500.00 with refunds of 80.00 give 420.00, and a day with
// refunds only goes negative.
Json FinanceEndpoints::trend(const SaleFacts::Scope &scope, const FinanceFigures::Refunds &refunds) const
{
    const QHash<QDate, qint64> sales = m_facts.dailyTotals(scope);
    Json rows = Json::array();
    for (QDate day = scope.start; day <= scope.end; day = day.addDays(1))
        rows.push_back(Json{{"date", s(day.toString(Qt::ISODate))},
                            {"sales", cents::json(sales.value(day) - refunds.daily.value(day))}});
    return rows;
}

// Ranks products by net sales after refunds. Only products sold in the period are walked, so one
// that was merely refunded in it does not appear.
Json FinanceEndpoints::topProducts(const SaleFacts::Scope &scope, const FinanceFigures::Refunds &refunds) const
{
    QList<SaleFacts::ProductSales> products = m_facts.productSales(scope);
    // Quantity, net and cost are all reduced, which keeps the gross profit below consistent: net
    // 1000 and cost 600, less a refund of 200 and 120, leave 800 and 480, a profit of 320.
    for (SaleFacts::ProductSales &product : products) {
        product.quantityE4 -= refunds.productQuantityE4.value(product.product);
        product.net -= refunds.productNet.value(product.product);
        product.cost -= refunds.productCost.value(product.product);
    }
    // Has to follow the subtraction: a product whose sales were refunded in full reaches 0 only
    // there, and is dropped here.
    products.erase(std::remove_if(products.begin(), products.end(),
                                  [](const SaleFacts::ProductSales &product) { return product.net <= 0; }),
                   products.end());
    // Sorted on the reduced net, before the cut to 20 rows, so the cut keeps the highest values.
    // Products with equal net stay in the order the facts gave.
    std::stable_sort(products.begin(), products.end(), [](const auto &a, const auto &b) { return a.net > b.net; });
    Json rows = Json::array();
    for (const SaleFacts::ProductSales &product : products.mid(0, 20))
        rows.push_back(Json{{"product", s(product.product)},
                            {"product_name", s(product.name)},
                            {"sku", s(product.sku)},
                            {"quantity", s(SaleFacts::quantityText(product.quantityE4))},
                            {"net_sales", cents::json(product.net)},
                            {"gross_profit", cents::json(product.net - product.cost)}});
    return rows;
}

// Builds a card for each entry of the table whose module the business has, with its value as text,
// since one card holds money and the others hold counts.
Json FinanceEndpoints::industryCards(const QString &business, const QString &branch) const
{
    const QStringList modules = m_context.modules(business);
    const QString today = m_context.today().toString(Qt::ISODate);
    Json cards = Json::array();
    for (const ActivityCard &card : ActivityCards) {
        if (!modules.contains(QLatin1String(card.module)))
            continue;
        const QString key = QString::fromLatin1(card.key);
        QString value;
        // Counts the records of a kind that pass the given test and, when a branch is chosen,
        // belong to it. It reads the whole kind for each card.
        const auto counted = [&](const char *kind, const std::function<bool(const Json &)> &counts) {
            qint64 n = 0;
            for (const Json &record : m_context.records().list(business, QString::fromLatin1(kind), {}, 0, -1)) {
                if ((branch.isEmpty() || json_value::text(record.value("branch", Json())) == branch) && counts(record))
                    ++n;
            }
            return QString::number(n);
        };
        if (key == QLatin1String("unpaid_commissions")) {
            value = cents::text(m_commissions.totalUnpaid(business));
        } else if (key == QLatin1String("appointments")) {
            value = counted("appointments", [&](const Json &record) {
                const QString status = json_value::stringAt(record, "status");
                // ISO dates compare as text in calendar order: 2025-03-09 sorts before 2025-03-10.
                // An unreadable start time gives an empty string, which sorts before today and is
                // not counted.
                return (status == QLatin1String("booked") || status == QLatin1String("checked_in"))
                    && ManagementContext::localDay(json_value::stringAt(record, "starts_at")).toString(Qt::ISODate) >= today;
            });
        } else if (key == QLatin1String("open_jobs")) {
            value = counted("jobs", [](const Json &record) {
                const QString status = json_value::stringAt(record, "status");
                // Names the closed states rather than the open ones, so a job with a status not
                // listed here counts as open.
                return status != QLatin1String("completed") && status != QLatin1String("cancelled");
            });
        } else if (key == QLatin1String("available_serials")) {
            value = counted("serial_units", [](const Json &record) {
                return json_value::stringAt(record, "status") == QLatin1String("available");
            });
        } else if (key == QLatin1String("accepted_quotes")) {
            value = counted("quotations", [](const Json &record) {
                return json_value::stringAt(record, "status") == QLatin1String("accepted");
            });
        }
        cards.push_back(Json{{"key", card.key}, {"title", card.title}, {"value", s(value)}, {"scope", card.scope},
                             {"route", card.route}});
    }
    return cards;
}

// Without dates in the request it covers today alone. The same scope of dates and branch feeds
// profit, refunds, trend, payment mix and recent sales, so those parts describe the same period;
// stock depends on the branch only.
HttpReply FinanceEndpoints::dashboard(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    desk_rules::requireNotEmployee(scope);
    const QDate today = m_context.today();
    const Period chosen = period(scope, request, today);
    // Comes before the first figure is read; otherwise the numbers could miss sales not yet taken
    // into the facts.
    m_facts.catchUp(scope.business);
    const SaleFacts::Scope facts{scope.business, chosen.start, chosen.end, chosen.branch};
    const FinanceFigures::Profit profit = m_figures.profit(facts);
    const FinanceFigures::Refunds refunds = m_figures.refunds(facts);
    const FinanceFigures::Stock stock = m_figures.stock(scope.business, chosen.branch);

    Json reply = Json::object();
    reply["start"] = s(chosen.start.toString(Qt::ISODate));
    reply["end"] = s(chosen.end.toString(Qt::ISODate));
    reply["business_today"] = s(today.toString(Qt::ISODate));
    reply["business_name"] = s(m_context.businessName(scope.business));
    reply["branch_name"] = s(chosen.branchName);
    reply["presentation"] = presentation(scope.business);
    Json modules = Json::array();
    for (const QString &module : m_context.modules(scope.business))
        modules.push_back(s(module));
    reply["dashboard_modules"] = std::move(modules);
    reply["currency"] = s(m_context.currency(scope.business));
    reply["total"] = cents::json(profit.total);
    reply["gross_profit"] = cents::json(profit.grossProfit);
    reply["expenses"] = cents::json(profit.expenses);
    reply["loyalty_rewards"] = cents::json(profit.loyaltyRewards);
    reply["net_operating_profit"] = cents::json(profit.netOperatingProfit);
    reply["stock_value"] = cents::json(stock.value);
    reply["sale_count"] = profit.saleCount;
    reply["refund_count"] = profit.refundCount;
    reply["low_stock_count"] = stock.lowCount;
    reply["out_of_stock_count"] = stock.outCount;
    reply["stock_product_count"] = stock.productCount;
    reply["sales_trend"] = trend(facts, refunds);
    Json mix = Json::array();
    for (const auto &[method, amount] : m_facts.payments(facts))
        mix.push_back(Json{{"method", s(method)}, {"amount", cents::json(amount)}});
    reply["payment_mix"] = std::move(mix);
    Json recent = Json::array();
    // Looked up once for the whole list, so no record is fetched per sale. The branch id in each
    // sale is replaced by its name, or by an empty text when the id is unknown.
    QHash<QString, QString> branchNames;
    for (const Json &branch : m_context.records().list(scope.business, QStringLiteral("branches"), {}, 0, -1))
        branchNames.insert(json_value::text(branch.value("id", Json())), json_value::stringAt(branch, "name"));
    for (Json sale : m_facts.recent(facts, 50)) {
        sale["branch"] = s(branchNames.value(json_value::stringAt(sale, "branch")));
        recent.push_back(std::move(sale));
    }
    reply["recent_sales"] = std::move(recent);
    Json low = Json::array();
    // The list is cut to 50 rows, so a client should take totals from the count fields above and
    // not from its length.
    for (const Json &row : stock.low.mid(0, 50))
        low.push_back(row);
    reply["low_stock"] = std::move(low);
    reply["top_products"] = topProducts(facts, refunds);
    reply["industry_cards"] = industryCards(scope.business, chosen.branch);
    reply["generated_at"] = s(ManagementContext::isoText(m_context.now()));
    return HttpReply::json(200, reply);
}

HttpReply FinanceEndpoints::report(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    desk_rules::requireNotEmployee(scope);
    const QDate today = m_context.today();
    // Starts at the first of the current month by default: on the 17th, 1 - 17 moves back 16 days,
    // and on the 1st it moves none.
    const Period chosen = period(scope, request, today.addDays(1 - today.day()));
    m_facts.catchUp(scope.business);
    const FinanceFigures::Profit profit = m_figures.profit({scope.business, chosen.start, chosen.end, chosen.branch});

    Json reply = Json::object();
    reply["business_name"] = s(m_context.businessName(scope.business));
    reply["branch_name"] = s(chosen.branchName);
    reply["currency"] = s(m_context.currency(scope.business));
    reply["timezone"] = ManagementContext::TimeZone;
    reply["start"] = s(chosen.start.toString(Qt::ISODate));
    reply["end"] = s(chosen.end.toString(Qt::ISODate));
    reply["sale_count"] = profit.saleCount;
    reply["refund_count"] = profit.refundCount;
    reply["pending_expenses"] = cents::json(profit.pendingExpenses);
    reply["pending_expense_count"] = profit.pendingExpenseCount;
    // Adds the profit figures to the same object. The sales download uses this function too, so
    // both show the same figures under the same keys.
    FinanceFigures::writeProfit(reply, profit);
    return HttpReply::json(200, reply);
}

// Checks kind, file and target before anything is read from the records, then fills rows according
// to kind and writes them in the chosen format. Choices are matched exactly, so CSV in capitals is
// refused.
HttpReply FinanceEndpoints::document(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    desk_rules::requireNotEmployee(scope);
    const QString kind = request.queryValue(QStringLiteral("kind"));
    const QString file = request.queryValue(QStringLiteral("file"));
    if (!ReportKinds.contains(kind))
        refuse("kind", QStringLiteral("\"%1\" is not a valid choice.").arg(kind));
    if (file != QLatin1String("pdf") && file != QLatin1String("csv"))
        refuse("file", QStringLiteral("\"%1\" is not a valid choice.").arg(file));
    const QString targetText = request.queryValue(QStringLiteral("target"));
    // A missing target means 2. Text that is no number turns into 0 and is caught by the range
    // check below.
    const int target = targetText.isEmpty() ? 2 : targetText.toInt();
    if (target < 1 || target > 3)
        refuse("target", QStringLiteral("Choose a target of 1, 2 or 3 times the reorder level."));
    const QDate today = m_context.today();
    const Period chosen = period(scope, request, today);
    const bool ledger = kind == QLatin1String("balance") || kind == QLatin1String("trial");
    // The two ledger tables need more than the other kinds: an administrator and an active ledger.
    // Checking both here stops the request before any table is built.
    if (ledger) {
        desk_rules::requireAdministrator(scope);
        if (!m_ledger.settings(scope.business))
            throw HttpError::detail(400, QStringLiteral("Activate ERP accounts first."));
    }
    m_facts.catchUp(scope.business);
    const QString currency = m_context.currency(scope.business);
    const SaleFacts::Scope facts{scope.business, chosen.start, chosen.end, ledger ? QString() : chosen.branch};

    // The first row holds the column headings and each later row has to keep the same column
    // order, since both writers print the cells as they come.
    QList<QStringList> rows;
    QString title;
    if (kind == QLatin1String("sales")) {
        title = QStringLiteral("Sales and profit");
        const FinanceFigures::Profit profit = m_figures.profit(facts);
        Json figures = Json::object();
        FinanceFigures::writeProfit(figures, profit);
        rows << QStringList{QStringLiteral("Figure"), QStringLiteral("Amount (%1)").arg(currency)};
        // Takes whatever writeProfit put in, so a figure added there shows up in this table
        // without a change here. The two counts are not amounts and are appended separately.
        for (const auto &[key, value] : figures.items())
            rows << QStringList{QString::fromStdString(key), json_value::text(value)};
        rows << QStringList{QStringLiteral("sale_count"), QString::number(profit.saleCount)}
             << QStringList{QStringLiteral("refund_count"), QString::number(profit.refundCount)};
    } else if (kind == QLatin1String("expenses")) {
        title = QStringLiteral("Operating expenses");
        rows << QStringList{QStringLiteral("Date"), QStringLiteral("Branch"), QStringLiteral("Category"),
                            QStringLiteral("Status"), QStringLiteral("Amount")};
        for (const Json &expense : m_context.records().list(scope.business, QStringLiteral("expenses"), {}, 0, -1)) {
            const QDate day = ManagementContext::localDay(json_value::stringAt(expense, "created_at"));
            // Rows are chosen by creation day and listed whatever their status. The ledger goes by
            // approval day and takes approved ones only, so the two sums can differ.
            if (!day.isValid() || day < chosen.start || day > chosen.end
                || (!chosen.branch.isEmpty() && json_value::text(expense.value("branch", Json())) != chosen.branch))
                continue;
            rows << QStringList{day.toString(Qt::ISODate), json_value::stringAt(expense, "branch_name"),
                                json_value::stringAt(expense, "category"), json_value::stringAt(expense, "status"),
                                json_value::text(expense.value("amount", Json("0")))};
        }
    } else if (kind == QLatin1String("restocking") || kind == QLatin1String("stock")) {
        const bool restocking = kind == QLatin1String("restocking");
        title = restocking ? QStringLiteral("Restocking recommendations") : QStringLiteral("Current stock sheet");
        rows << (restocking ? QStringList{QStringLiteral("Product"), QStringLiteral("Branch"), QStringLiteral("Stock"),
                                          QStringLiteral("Alert level"), QStringLiteral("Order")}
                            : QStringList{QStringLiteral("Product"), QStringLiteral("Branch"), QStringLiteral("Stock"),
                                          QStringLiteral("Alert level")});
        QList<RecordFilter> filters;
        if (!chosen.branch.isEmpty())
            filters.append({QStringLiteral("branch"), chosen.branch});
        for (const Json &row : m_context.records().list(scope.business, QStringLiteral("stock"), filters, 0, -1)) {
            const SaleAmount quantity = SaleAmount::from(row.value("quantity", Json())).value_or(SaleAmount());
            const SaleAmount level = SaleAmount::from(row.value("reorder_level", Json("0"))).value_or(SaleAmount());
            QStringList line{json_value::stringAt(row, "product_name"), json_value::stringAt(row, "branch_name"),
                             quantity.text(), level.text()};
            if (restocking) {
                // A product without a positive alert level is never recommended; stock equal to
                // the level is. With level 10, stock 10 is listed and stock 11 is not.
                if (level.sign() <= 0 || quantity > level)
                    continue;
                // Orders up to target times the level: level 10, target 2 and stock 4 give 10 * 2
                // - 4 = 16. Stock of -3 gives 23, so a shortfall is made up as well.
                line << (level * SaleAmount(target) - quantity).text();
            }
            rows << line;
        }
    } else if (kind == QLatin1String("payments")) {
        title = QStringLiteral("Payments recorded");
        rows << QStringList{QStringLiteral("Method"), QStringLiteral("Amount (%1)").arg(currency)};
        for (const auto &[method, amount] : m_facts.payments(facts))
            rows << QStringList{method, cents::text(amount)};
    } else {
        title = kind == QLatin1String("trial") ? QStringLiteral("Trial balance") : QStringLiteral("Operational balance sheet");
        rows << QStringList{QStringLiteral("Code"), QStringLiteral("Account"), QStringLiteral("Type"), QStringLiteral("Balance")};
        for (const Json &row : m_ledger.trialBalance(scope.business)) {
            const QString type = json_value::stringAt(row, "type");
            // The balance sheet keeps asset, liability and equity accounts and drops income and
            // expense; the trial balance shows every row.
            if (kind == QLatin1String("balance") && type != QLatin1String("asset") && type != QLatin1String("liability")
                && type != QLatin1String("equity"))
                continue;
            rows << QStringList{json_value::stringAt(row, "code"), json_value::stringAt(row, "name"), type,
                                json_value::stringAt(row, "balance")};
        }
    }

    // Kind and file have passed the checks above and the date is formatted here, so the name holds
    // nothing that would break the quoted header value.
    const QString name = QStringLiteral("TAVOLY_%1_%2.%3").arg(kind, chosen.end.toString(Qt::ISODate), file);
    if (file == QLatin1String("csv"))
        return csvReply(rows, name);
    // The three values are filled in by a single arg call, so a branch name containing %1 is
    // printed as typed instead of being replaced. The empty last entry separates the heading from
    // the table.
    QStringList lines{title, m_context.businessName(scope.business),
                      ledger ? QStringLiteral("Ledger as at %1").arg(chosen.end.toString(Qt::ISODate))
                             : QStringLiteral("%1 to %2 · %3").arg(chosen.start.toString(Qt::ISODate),
                                                                  chosen.end.toString(Qt::ISODate), chosen.branchName),
                      QString()};
    for (const QStringList &row : rows)
        lines << row.join(QStringLiteral("  |  "));
    return desk_rules::pdfReply(simple_pdf::document(lines), name);
}
