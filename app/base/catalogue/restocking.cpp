/*
 * Works out a buying list from products, stock balances and branches, and writes it as text.
 * Facts::of reduces the lists to numbers and texts, recommend pairs branches with products, and
 * totals and copyText sum up the result. Restocking keeps the facts of the last good load with the
 * chosen branch and multiplier, and shown() caches the list made from them in m_shown. Whatever
 * changes one of these inputs must reset m_shown before emitting changed(), or listeners would
 * read the old list.
 */
#include "base/catalogue/restocking.h"

#include <QLocale>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

#include "base/net/api.h"
#include "base/session/request_scope.h"
#include "base/session/session.h"

namespace restocking {

namespace {

double numberOfText(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

QString stockKey(const QString &branch, const QString &product)
{
    // Filling and looking up the stock map both go through this key, so the order of the ids has
    // to be the same for both.
    return branch + u'/' + product;
}

// "0.####" and "#,##0.00" drop the sign of a zero.
double unsignedZero(double value)
{
    // Negative zero equals 0.0 and is replaced by the plain one; other values pass unchanged.
    return value == 0.0 ? 0.0 : value;
}

}  // namespace

double stockNumber(const Json &value)
{
    // Going through the text lets a JSON number and a decimal text take the same path.
    return numberOfText(json::text(value));
}

QString amount(double value)
{
    return QLocale().toString(unsignedZero(value), 'f', 2);
}

QString qty(double value)
{
    QLocale locale;
    // The option is set on a local QLocale, so amount() keeps its group separators.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(unsignedZero(value), 'f', 4);
    const QString point = locale.decimalPoint();
    // Zeros are cut only behind a decimal point, as those of a whole number such as 100 count.
    // With a point as separator, 2.5 goes from "2.5000" to "2.5", and 3 from "3.0000" over "3." to
    // "3".
    if (text.contains(point)) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    // A tiny negative value that rounds to zero is not zero itself, so unsignedZero lets it
    // through and its sign is dropped here.
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

Facts Facts::of(const Json &products, const Json &stock, const Json &branches)
{
    Facts facts;
    for (const Json &product : products) {
        if (json::at(product, "archived") == Json(true) || json::textAt(product, "item_kind") == QLatin1String("service"))
            continue;
        // The name stands in only for a null display_name; an empty text is kept as it is.
        const Json &display = json::at(product, "display_name");
        facts.products.push_back({json::textAt(product, "id"), stockNumber(json::at(product, "reorder_level")),
                                  stockNumber(json::at(product, "buying_price")),
                                  display.is_null() ? json::textAt(product, "name") : json::text(display),
                                  json::textAt(product, "sku"), json::textAt(product, "unit")});
    }
    for (const Json &row : stock) {
        facts.stock.insert(stockKey(json::textAt(row, "branch"), json::textAt(row, "product")),
                           {stockNumber(json::at(row, "quantity")), stockNumber(json::at(row, "average_cost"))});
    }
    for (const Json &branch : branches)
        facts.branches.push_back({json::textAt(branch, "id"), json::textAt(branch, "name")});
    return facts;
}

// Follows the same rules as the overload for plain lists, so a change to one belongs in the other
// too.
Facts Facts::of(const CompactList &products, const CompactList &stock, const Json &branches)
{
    Facts facts;
    facts.products.reserve(products.size());
    for (const CompactRecord product : products) {
        if (product.isTrue("archived"))
            continue;
        // The numbers given to field() are positions in this key list, so a key inserted in the
        // middle shifts those after it.
        const std::vector<std::optional<Json>> fields =
            product.values({"item_kind", "reorder_level", "buying_price", "display_name", "name", "sku", "unit"});
        // An absent field becomes null, which reads as 0 for a number and lets display_name fall
        // back to the name.
        const auto field = [&](std::size_t index) { return fields[index].value_or(Json()); };
        if (json::text(field(0)) == QLatin1String("service"))
            continue;
        facts.products.push_back({product.id(), stockNumber(field(1)), stockNumber(field(2)),
                                  field(3).is_null() ? json::text(field(4)) : json::text(field(3)),
                                  json::text(field(5)), json::text(field(6))});
    }
    facts.stock.reserve(qsizetype(stock.size()));
    for (const CompactRecord row : stock) {
        facts.stock.insert(stockKey(row.text("branch"), row.text("product")),
                           {stockNumber(row.value("quantity")), stockNumber(row.value("average_cost"))});
    }
    for (const Json &branch : branches)
        facts.branches.push_back({json::textAt(branch, "id"), json::textAt(branch, "name")});
    return facts;
}

QList<Recommendation> recommend(const Facts &facts, int multiplier)
{
    QList<Recommendation> list;
    for (const Facts::Branch &branch : facts.branches) {
        for (const Facts::Product &product : facts.products) {
            // A missing stock row counts as a balance of 0, so a product without one at this
            // branch can still be recommended.
            const auto row = facts.stock.constFind(stockKey(branch.id, product.id));
            const bool stocked = row != facts.stock.constEnd();
            const double q = stocked ? row->quantity : 0.0;
            const double r = product.reorderLevel;
            if (q > r)
                continue;
            // A reorder level of 0 or less uses 1 as its base, so the target stays above zero.
            // With multiplier 2, balance 4 and level 10 give target 20 and buy 16; balance 0 and
            // level 0 give target 2 and buy 2.
            const double t = (r > 0 ? r : 1.0) * multiplier;
            // With multiplier 1, a balance equal to a positive level already meets the target and
            // leaves nothing to buy.
            if (t - q <= 0)
                continue;
            const double p = product.buyingPrice;
            const double a = stocked ? row->averageCost : 0.0;
            Recommendation entry;
            entry.product = product.text;
            entry.sku = product.sku;
            entry.branchId = branch.id;
            entry.branch = branch.name;
            entry.quantity = q;
            entry.target = t;
            entry.buy = t - q;
            entry.unit = product.unit;
            // The buying price goes before the average cost, and costSource below repeats the same
            // tests so that its text fits the figure. Price 0, average cost 12.5 and buy 16 give
            // an estimate of 200 from "Average stock cost".
            entry.cost = p > 0 ? p : a;
            entry.estimate = entry.cost * entry.buy;
            entry.costSource = p > 0   ? QStringLiteral("Product buying price")
                               : a > 0 ? QStringLiteral("Average stock cost")
                                       : QStringLiteral("Buying cost missing");
            list.append(std::move(entry));
        }
    }
    // The stable sort keeps entries with equal balance and text in branch order. Balances are
    // finite because stockNumber filters them, which the comparison needs to be a valid ordering.
    std::stable_sort(list.begin(), list.end(), [](const Recommendation &left, const Recommendation &right) {
        if (left.quantity != right.quantity)
            return left.quantity < right.quantity;
        return QString::compare(left.product, right.product, Qt::CaseSensitive) < 0;
    });
    return list;
}

Json recommendStock(const Json &products, const Json &stock, const Json &branches, int multiplier)
{
    Json maps = Json::array();
    // The recommendations hold their own copies of the texts, so the temporary Facts may end
    // before the loop runs.
    for (const Recommendation &entry : recommend(Facts::of(products, stock, branches), multiplier)) {
        maps.push_back(Json{{"product", json::toStd(entry.product)},
                            {"sku", json::toStd(entry.sku)},
                            {"branch_id", json::toStd(entry.branchId)},
                            {"branch", json::toStd(entry.branch)},
                            {"quantity", entry.quantity},
                            {"target", entry.target},
                            {"buy", entry.buy},
                            {"unit", json::toStd(entry.unit)},
                            {"cost", entry.cost},
                            {"estimate", entry.estimate},
                            {"cost_source", json::toStd(entry.costSource)}});
    }
    return maps;
}

Totals totals(const QList<Recommendation> &shown)
{
    Totals sums;
    sums.count = shown.size();
    for (const Recommendation &entry : shown) {
        sums.subtotal += entry.estimate;
        // An entry with cost 0 adds nothing to the subtotal; counting it apart shows that the sum
        // is incomplete.
        if (entry.cost <= 0)
            ++sums.missingCosts;
    }
    return sums;
}

QString copyText(const QList<Recommendation> &shown, int multiplier)
{
    // The multiplier is only printed here, so it must be the one the shown list was made with.
    QStringList lines{QStringLiteral("TAVOLY POS restocking list"),
                      QStringLiteral("Target: %1 × reorder level").arg(multiplier)};
    for (const Recommendation &entry : shown) {
        lines << entry.branch + QStringLiteral(" · ") + entry.product + QStringLiteral(" (") + entry.sku
                     + QStringLiteral("): buy ") + qty(entry.buy) + u' ' + entry.unit + QStringLiteral("; estimated cost ")
                     + amount(entry.estimate) + QStringLiteral(" (") + entry.costSource + u')';
    }
    const Totals sums = totals(shown);
    lines << QStringLiteral("Known-cost subtotal: ") + amount(sums.subtotal) + QStringLiteral("; ")
                 + QString::number(sums.missingCosts) + QStringLiteral(" items need buying costs.");
    return lines.join(u'\n');
}

}  // namespace restocking

Restocking::Restocking(std::shared_ptr<Api> api, Session *session, DescribeFunction describe, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_session(session), m_describe(std::move(describe))
{
    // load() calls m_describe while handling an exception, so an empty function is replaced once
    // here.
    if (!m_describe)
        m_describe = describeFunction();
}

void Restocking::setSelectedBranch(const QString &branch)
{
    // An empty id stands for all branches. The id is not checked against the loaded ones; an
    // unknown id gives an empty list.
    m_branch = branch;
    m_shown.reset();
    Q_EMIT changed();
}

void Restocking::setMultiplier(int multiplier)
{
    // Values outside 1 to 3 become 2 and are not clamped to the nearest: both 0 and 7 give 2.
    m_multiplier = multiplier >= 1 && multiplier <= 3 ? multiplier : 2;
    m_shown.reset();
    Q_EMIT changed();
}

// The reference points into m_shown and lasts only until a setter or a finished load resets it, so
// copy what must outlive a change. Though const, the method writes the cache without a lock and so
// belongs on one thread.
const QList<restocking::Recommendation> &Restocking::shown() const
{
    if (m_shown)
        return *m_shown;
    QList<restocking::Recommendation> all = restocking::recommend(m_facts, m_multiplier);
    if (!m_branch.isEmpty()) {
        // Filtering after recommend() keeps the sorted order.
        all.removeIf([this](const restocking::Recommendation &entry) { return entry.branchId != m_branch; });
    }
    m_shown = std::move(all);
    return *m_shown;
}

QCoro::Task<> Restocking::load()
{
    // A call made while another load is running returns without starting a second one.
    if (m_loading || !m_api)
        co_return;
    // Made before the first await, so that stillSame() compares against the state in which the
    // requests were sent.
    const RequestScope scope(m_api, m_session, this);
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();
    try {
        // The three lists are asked for together.
        QCoro::Task<CompactList> products = m_api->compactList(QStringLiteral("/api/products/"), Session::columnsOf(QStringLiteral("products")));
        QCoro::Task<CompactList> stock = m_api->compactList(QStringLiteral("/api/stock/"), Session::columnsOf(QStringLiteral("stock")));
        QCoro::Task<Json> branches = m_api->list(QStringLiteral("/api/branches/"));
        // The requests are already under way, so awaiting them in turn does not put them in
        // sequence. An exception from one of them goes to the catch below, before m_facts is
        // touched.
        const CompactList productList = co_await std::move(products);
        const CompactList stockList = co_await std::move(stock);
        const Json branchList = co_await std::move(branches);
        // The lists are captured by value, so the worker uses neither this object nor the
        // coroutine's locals.
        QFuture<restocking::Facts> reducing = QtConcurrent::run(
            [productList, stockList, branchList] { return restocking::Facts::of(productList, stockList, branchList); });
        restocking::Facts facts = co_await std::move(reducing);
        // Checked after the last await and before the members are written, so a result from a
        // changed scope does not replace the current facts.
        if (!scope.stillSame())
            co_return;
        m_facts = std::move(facts);
        m_shown.reset();
        m_refreshed = QDateTime::currentDateTime();
    } catch (...) {
        if (!scope.stillSame())
            co_return;
        // The facts and refresh time of the last good load stay in place, but a non-empty error
        // makes listShown() false.
        m_error = m_describe(std::current_exception());
    }
    // Cleared before the signal, so that a listener asking listShown() no longer sees a running
    // load.
    m_loading = false;
    Q_EMIT changed();
}
