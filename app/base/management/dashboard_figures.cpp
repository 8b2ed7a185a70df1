/*
 * Turns one dashboard reply into ready-to-show texts and cards. The constructor keeps the reply
 * and the methods read it anew on each call, holding no other state. A section's card passes
 * through visible() first, and the goods and rewards cards also need hasGoods() or hasRewards().
 * Lists go through rows(), which drops entries that are not records, and amounts go through
 * finance_number and recordValue so that they are all formatted the same way.
 */
#include "base/management/dashboard_figures.h"

#include "base/management/finance_number.h"
#include "base/records/record_format.h"

namespace {

// The text of a count as sent, "0" when it is missing.
QString countText(const Json &reply, const char *key)
{
    const QString text = json::textAt(reply, key);
    return text.isEmpty() ? QStringLiteral("0") : text;
}

// Builds a card from its parts. Leaving out the last two arguments gives a card in its own accent
// colour that is not a link.
DashboardFigures::Metric metric(QString title, QString value, QString caption, FinanceIcon icon, quint32 accent,
                               bool errorAccent = false, std::optional<QString> route = std::nullopt)
{
    DashboardFigures::Metric card;
    card.title = std::move(title);
    card.value = std::move(value);
    card.caption = std::move(caption);
    card.icon = icon;
    card.accent = accent;
    card.errorAccent = errorAccent;
    card.route = std::move(route);
    return card;
}

QString amountText(const Json &value)
{
    return recordValue(QStringLiteral("amount"), finance_number::forDisplay(value));
}

}  // namespace

// Built once and shared by reference. Each key must match the text given to visible(), and some
// differ from the reply field they show: "sales" shows "total" and "net_profit" shows
// "net_operating_profit".
const QStringList &DashboardFigures::sectionKeys()
{
    static const QStringList keys = {
        QStringLiteral("sales"),       QStringLiteral("gross_profit"), QStringLiteral("expenses"),
        QStringLiteral("loyalty_rewards"), QStringLiteral("net_profit"), QStringLiteral("stock_value"),
        QStringLiteral("sale_count"),  QStringLiteral("trends"),       QStringLiteral("payments"),
        QStringLiteral("recent"),      QStringLiteral("stock_alerts"), QStringLiteral("activity"),
        QStringLiteral("top_products"),
    };
    return keys;
}

// A reply that is not an object is replaced by an empty one, so the lookups below always start
// from an object.
DashboardFigures::DashboardFigures(Json reply) : m_reply(reply.is_object() ? std::move(reply) : Json::object())
{
}

// A missing or malformed widget list shows everything, whereas an empty list hides everything.
// With ["sales", "trends"], "sales" is shown and "expenses" is not; entries that are not strings
// match nothing.
bool DashboardFigures::visible(const QString &key) const
{
    const Json &presentation = json::at(m_reply, "presentation");
    const Json &widgets = json::at(presentation, "widgets");
    if (!presentation.is_object() || !widgets.is_array())
        return true;
    for (const Json &widget : widgets) {
        if (widget.is_string() && json::text(widget) == key)
            return true;
    }
    return false;
}

QString DashboardFigures::currency() const
{
    return json::textAt(m_reply, "currency");
}

QString DashboardFigures::money(const QString &key) const
{
    return currency() + u' ' + amountText(json::at(m_reply, json::toStd(key).c_str()));
}

// Returns a copy holding just the objects, in their order: a list of a record, a number and
// another record gives two rows. Anything but a list gives an empty array, so callers can loop and
// read fields without checking.
Json DashboardFigures::rows(const QString &key) const
{
    const Json &list = json::at(m_reply, json::toStd(key).c_str());
    Json out = Json::array();
    if (!list.is_array())
        return out;
    for (const Json &entry : list) {
        if (entry.is_object())
            out.push_back(entry);
    }
    return out;
}

bool DashboardFigures::hasGoods() const
{
    if (finance_number::orZero(json::at(m_reply, "stock_product_count")).sign() > 0)
        return true;
    // With no positive product count, either a stock value other than zero or one low-stock row is
    // enough. A count of 0, a value of 0 and one low row still means goods; without that row it
    // does not.
    return !(finance_number::orZero(json::at(m_reply, "stock_value")).isZero() && rows(QStringLiteral("low_stock")).empty());
}

// True while the loyalty module is listed, even if nothing was redeemed. Once it is gone, a
// redeemed value other than zero keeps the card, as the card's caption promises.
bool DashboardFigures::hasRewards() const
{
    const Json &modules = json::at(m_reply, "dashboard_modules");
    if (modules.is_array()) {
        for (const Json &module : modules) {
            if (module.is_string() && json::text(module) == QLatin1String("loyalty"))
                return true;
        }
    }
    return !finance_number::orZero(json::at(m_reply, "loyalty_rewards")).isZero();
}

// The order of the appends is the order of the cards. A hidden section is left out and leaves no
// gap, so callers must not rely on a card's position.
QList<DashboardFigures::Metric> DashboardFigures::headlineCards() const
{
    QList<Metric> cards;
    if (visible(QStringLiteral("sales")))
        cards.append(metric(QStringLiteral("Sales after refunds"), money(QStringLiteral("total")),
                      QStringLiteral("Includes tax. Returns recorded in this period are deducted."),
                      FinanceIcon::ShoppingCart, 0xFF009DA5));
    if (visible(QStringLiteral("gross_profit")))
        cards.append(metric(QStringLiteral("Gross profit"), money(QStringLiteral("gross_profit")),
                      QStringLiteral("Sales before tax minus recorded buying costs."), FinanceIcon::TrendingUp,
                      0xFF2864D7));
    if (visible(QStringLiteral("expenses")))
        cards.append(metric(QStringLiteral("Recorded expenses"), money(QStringLiteral("expenses")),
                      QStringLiteral("Approved expenses for this period."), FinanceIcon::Wallet, 0xFFB57814));
    if (visible(QStringLiteral("loyalty_rewards")) && hasRewards())
        cards.append(metric(QStringLiteral("Rewards redeemed"), money(QStringLiteral("loyalty_rewards")),
                      QStringLiteral("Reward value used at checkout, less restored rewards on refunds. Historical cost "
                                     "remains visible after a module is disabled."),
                      FinanceIcon::GiftCard, 0xFF7952B3));
    if (visible(QStringLiteral("net_profit"))) {
        // Only a figure below zero counts as a loss and turns on the error colour; exactly zero
        // keeps the normal accent.
        const bool loss = finance_number::orZero(json::at(m_reply, "net_operating_profit")).isNegative();
        cards.append(metric(QStringLiteral("Profit after expenses"), money(QStringLiteral("net_operating_profit")),
                      QStringLiteral("Gross profit after approved expenses, stock losses, commissions and redeemed "
                                     "rewards, including production rounding."),
                      FinanceIcon::Insights, 0xFF168572, loss));
    }
    return cards;
}

// Stock value needs both the business's choice and some sign of goods, so a business without stock
// does not see a card of zero. The sales card shows the refund count in its caption, and a missing
// count reads "0".
QList<DashboardFigures::Metric> DashboardFigures::secondaryCards() const
{
    QList<Metric> cards;
    if (visible(QStringLiteral("stock_value")) && hasGoods())
        cards.append(metric(QStringLiteral("Current stock value"), money(QStringLiteral("stock_value")),
                      QStringLiteral("Current quantities valued at average buying costs. Current stock does not follow "
                                     "the date filter."),
                      FinanceIcon::InventoryBox, 0xFF009DA5));
    if (visible(QStringLiteral("sale_count")))
        cards.append(metric(QStringLiteral("Completed sales"), countText(m_reply, "sale_count"),
                      countText(m_reply, "refund_count") + QStringLiteral(" refunds recorded in the selected period."),
                      FinanceIcon::LongReceipt, 0xFF2864D7));
    return cards;
}

// Being chosen is not enough: without a single usable card the section would be an empty heading.
bool DashboardFigures::showsActivity() const
{
    return visible(QStringLiteral("activity")) && !rows(QStringLiteral("industry_cards")).empty();
}

QList<DashboardFigures::Metric> DashboardFigures::activityCards() const
{
    QList<Metric> cards;
    for (const Json &card : rows(QStringLiteral("industry_cards"))) {
        const QString key = json::textAt(card, "key");
        // This one card's value is money, so the currency is put before it; the others are shown
        // as sent. Neither goes through amountText(), so the platform's own formatting stays.
        const QString value = key == QLatin1String("unpaid_commissions")
            ? currency() + u' ' + json::textAt(card, "value")
            : json::textAt(card, "value");
        cards.append(metric(json::textAt(card, "title"), value, json::textAt(card, "scope"), financeActivityIcon(key),
                      0xFF009DA5, false, json::textAt(card, "route")));
    }
    return cards;
}

// The number is the count the platform sent, not the length of the low-stock list, so the two may
// differ when the list is shortened.
QString DashboardFigures::lowStockTitle() const
{
    return QStringLiteral("Low stock items (") + countText(m_reply, "low_stock_count") + u')';
}

QString DashboardFigures::lowStockSubtitle() const
{
    return countText(m_reply, "out_of_stock_count")
        + QStringLiteral(" out of stock. Current stock is independent of the date filter.");
}

QList<DashboardFigures::RecentSale> DashboardFigures::recentSales() const
{
    QList<RecentSale> sales;
    // The values fill RecentSale by position, so they must keep the order of its fields: receipt,
    // when, branch, cashier, total.
    for (const Json &sale : rows(QStringLiteral("recent_sales")))
        sales.append({json::textAt(sale, "receipt"),
                      recordValue(QStringLiteral("occurred_at"), json::at(sale, "occurred_at")),
                      json::textAt(sale, "branch"), json::textAt(sale, "cashier"),
                      currency() + u' ' + amountText(json::at(sale, "total"))});
    return sales;
}

QList<DashboardFigures::TopProduct> DashboardFigures::topProducts() const
{
    QList<TopProduct> products;
    // Filled by position as well: heading, units, sales, profit. Each text carries its own label,
    // so the view needs to add none.
    for (const Json &row : rows(QStringLiteral("top_products")))
        products.append({json::textAt(row, "product_name") + QStringLiteral(" (") + json::textAt(row, "sku") + u')',
                         QStringLiteral("Net units: ")
                             + recordValue(QStringLiteral("quantity"), finance_number::forDisplay(json::at(row, "quantity"))),
                         QStringLiteral("Sales before tax: ") + currency() + u' ' + amountText(json::at(row, "net_sales")),
                         QStringLiteral("Gross profit: ") + currency() + u' ' + amountText(json::at(row, "gross_profit"))});
    return products;
}

QString DashboardFigures::closingNote() const
{
    return QStringLiteral("Updated ") + recordValue(QStringLiteral("generated_at"), json::at(m_reply, "generated_at"))
        + QStringLiteral(". Only server-received records are included; unsynchronised sales and unrecorded expenses are "
                         "excluded.");
}

// DashboardModel adds this map after the figures are already shown, so an empty result is normal
// at first. Each value is a whole product record keyed by product id, with the picture inside it.
Json DashboardFigures::photos() const
{
    const Json &photos = json::at(m_reply, "dashboard_photos");
    return photos.is_object() ? photos : Json::object();
}

// Works on the list it is given and does not consult visible() or hasGoods(); the caller decides
// whether to show the table.
QList<DashboardFigures::StockAlert> DashboardFigures::stockAlerts(const Json &alerts)
{
    QList<StockAlert> out;
    if (!alerts.is_array())
        return out;
    for (const Json &row : alerts) {
        // The limit counts rows kept, not rows read, so skipped entries use up no place. Of eight
        // rows whose second is not an object, the first and the third to seventh are shown.
        if (out.size() == MostStockAlerts)
            break;
        if (!row.is_object())
            continue;
        const QString level =
            recordValue(QStringLiteral("quantity"), finance_number::forDisplay(json::at(row, "reorder_level")));
        // The level is used twice, as its own column and inside the subtitle for the narrow list.
        out.append({json::textAt(row, "product"), json::textAt(row, "product_name"), json::textAt(row, "branch_name"),
                    recordValue(QStringLiteral("quantity"), finance_number::forDisplay(json::at(row, "quantity"))), level,
                    json::textAt(row, "branch_name") + QStringLiteral(" · Alert level ") + level});
    }
    return out;
}
