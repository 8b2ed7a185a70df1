/*
 * Feeds literal JSON replies to DashboardFigures and checks which sections it offers and what its
 * cards and rows say. Each test parses a reply, builds the figures from it and queries them
 * directly, with no network or model involved. A section can be hidden by the business's widget
 * list or by its own condition, such as having goods, so most replies leave one of the two open
 * while testing the other. Several rows pin how figures that cannot be read are treated, both in
 * those conditions and in the text shown.
 */
#include <QTest>

#include <ctime>

#include "base/management/dashboard_figures.h"

// Which sections the dashboard's figures view shows and what its cards say, for one reply:
// the business's chosen widgets, the goods and rewards checks, the profit colour, the activity
// cards and the first six low-stock rows.
namespace {

// Keeps the cards' order, so comparing the result with a list checks order as well as presence.
QStringList titles(const QList<DashboardFigures::Metric> &cards)
{
    QStringList out;
    for (const DashboardFigures::Metric &card : cards)
        out << card.title;
    return out;
}

Json reply(const char *text)
{
    return Json::parse(text);
}

}  // namespace

class DashboardFiguresTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Expected times are local ones, so the zone must be fixed before anything is formatted;
        // tzset() makes the C library read the new value. Nairobi is UTC+3 with no daylight
        // saving, which keeps the results the same on every machine and date.
        qputenv("TZ", "Africa/Nairobi");
        tzset();
    }

    void chosenWidgetsDecideTheSections()
    {
        // The reply has five goods and an activity card, so the stock and activity sections are
        // hidden by the widget list, not by a lack of data.
        const DashboardFigures only(reply(R"({"currency":"KES","total":"10","presentation":{"widgets":["sales","recent"]},
                                              "stock_product_count":5,"industry_cards":[{"key":"open_jobs"}],
                                              "top_products":[]})"));
        QCOMPARE(titles(only.headlineCards()), QStringList{"Sales after refunds"});
        QVERIFY(!only.showsTrend());
        QVERIFY(!only.showsPayments());
        QVERIFY(only.showsRecent());
        QVERIFY(!only.showsStockAlerts());
        QVERIFY(only.secondaryCards().isEmpty());
        QVERIFY(!only.showsActivity());
        QVERIFY(!only.showsTopProducts());

        // Without a presentation, or with widgets that are not a list, every section whose
        // other conditions hold shows.
        for (const char *text : {R"({"stock_product_count":1})", R"({"presentation":{"widgets":"sales"},"stock_product_count":1})"}) {
            // The stock count of 1 is needed for the stock alerts and the "Current stock value"
            // card, which otherwise stay hidden. In the second reply the text "sales" is not read
            // as a choice of one widget: the list is ignored as a whole.
            const DashboardFigures all(reply(text));
            // No "Rewards redeemed" card is expected, since neither reply lists the loyalty module
            // or carries a rewards amount.
            QCOMPARE(titles(all.headlineCards()),
                     (QStringList{"Sales after refunds", "Gross profit", "Recorded expenses", "Profit after expenses"}));
            QVERIFY(all.showsTrend() && all.showsPayments() && all.showsRecent() && all.showsStockAlerts());
            QCOMPARE(titles(all.secondaryCards()), (QStringList{"Current stock value", "Completed sales"}));
        }
    }

    void profitCardColour_data()
    {
        // The column holds raw JSON text, so a row can give a quoted figure such as "-0.01" or a
        // bare number such as 12.
        QTest::addColumn<QByteArray>("profit");
        QTest::addColumn<bool>("errorAccent");
        // The flag turns on below zero, even for a loss of 0.01, and zero itself is not a loss.
        QTest::newRow("loss") << QByteArray(R"("-0.01")") << true;
        QTest::newRow("zero") << QByteArray(R"("0.00")") << false;
        QTest::newRow("profit") << QByteArray("12") << false;
        QTest::newRow("unreadable counts as 0") << QByteArray(R"("NaN")") << false;
    }
    void profitCardColour()
    {
        QFETCH(QByteArray, profit);
        QFETCH(bool, errorAccent);
        Json data = reply(R"({"currency":"KES","presentation":{"widgets":["net_profit"]}})");
        data["net_operating_profit"] = Json::parse(profit.constData());
        const QList<DashboardFigures::Metric> cards = DashboardFigures(data).headlineCards();
        // The widget list names net_profit alone, so one card is expected. QCOMPARE leaves the
        // test on a mismatch, which keeps the indexing below within range.
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards[0].errorAccent, errorAccent);
        // The accent is the same in every row; a loss is signalled by errorAccent and does not
        // replace this colour.
        QCOMPARE(cards[0].accent, quint32(0xFF168572));
    }

    void goodsCheck_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("hasGoods");
        // Goods count as present when any one of three signs holds: a product count, a stock value
        // or an alert. This row has none of them, and the next three each add a single one.
        QTest::newRow("no goods, no value, no alerts") << QByteArray(R"({"stock_product_count":0,"stock_value":"0.00","low_stock":[]})") << false;
        QTest::newRow("no goods counted but a value") << QByteArray(R"({"stock_product_count":0,"stock_value":"12.00","low_stock":[]})") << true;
        QTest::newRow("no goods counted but alerts") << QByteArray(R"({"stock_product_count":0,"stock_value":"0","low_stock":[{"product":"p"}]})") << true;
        QTest::newRow("goods counted") << QByteArray(R"({"stock_product_count":"3","stock_value":"0"})") << true;
        // "NaN" and "inf" are texts that many number parsers accept. Here both must count as 0, or
        // an infinite value would look like stock.
        QTest::newRow("unreadable counts as 0") << QByteArray(R"({"stock_product_count":"NaN","stock_value":"inf"})") << false;
    }
    void goodsCheck()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, hasGoods);
        const DashboardFigures figures(Json::parse(data.constData()));
        QCOMPARE(figures.hasGoods(), hasGoods);
        // These replies carry no widget list, so the stock card and the alerts section depend on
        // hasGoods() alone and must agree with it.
        QCOMPARE(titles(figures.secondaryCards()).contains(QStringLiteral("Current stock value")), hasGoods);
        QCOMPARE(figures.showsStockAlerts(), hasGoods);
    }

    void rewardsCheck_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("shown");
        // The card needs either the "loyalty" module or a rewards amount other than zero. Another
        // module, "serials" here, does not bring it in.
        QTest::newRow("module off, nothing redeemed") << QByteArray(R"({"dashboard_modules":["serials"],"loyalty_rewards":"0.00"})") << false;
        QTest::newRow("module off, rewards still cost") << QByteArray(R"({"dashboard_modules":[],"loyalty_rewards":"15.00"})") << true;
        QTest::newRow("module on") << QByteArray(R"({"dashboard_modules":["loyalty"],"loyalty_rewards":"0"})") << true;
        // 1e999 is beyond the range of a double. It counts as no amount, so with no module listed
        // the card stays hidden.
        QTest::newRow("unreadable rewards") << QByteArray(R"({"loyalty_rewards":"1e999"})") << false;
    }
    void rewardsCheck()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, shown);
        QCOMPARE(titles(DashboardFigures(Json::parse(data.constData())).headlineCards()).contains(QStringLiteral("Rewards redeemed")),
                 shown);
    }

    void cardsFormatThroughRecordValue()
    {
        const DashboardFigures figures(reply(R"({"currency":"KES","total":"1234.5","gross_profit":"NaN","expenses":null,
                                                 "net_operating_profit":"1e999","sale_count":12,"refund_count":"2",
                                                 "presentation":{"widgets":["sales","gross_profit","expenses","net_profit","sale_count"]}})"));
        // The indexes below follow the headline order: sales, gross profit, expenses, net profit.
        // The reply has no loyalty data, so no rewards card joins them.
        const QList<DashboardFigures::Metric> cards = figures.headlineCards();
        // Money is grouped by thousands and given two decimals: "1234.5" becomes 1,234.50.
        QCOMPARE(cards[0].value, QStringLiteral("KES 1,234.50"));
        QCOMPARE(cards[1].value, QStringLiteral("KES Not set"));  // "NaN" is no figure
        // A null figure keeps its currency and reads "Not set", so it cannot be taken for a real
        // zero.
        QCOMPARE(cards[2].value, QStringLiteral("KES Not set"));
        QCOMPARE(cards[3].value, QStringLiteral("KES Not set"));  // nor is a number too large to hold
        const QList<DashboardFigures::Metric> secondary = figures.secondaryCards();
        // The count arrives as the number 12 and the refunds as the text "2"; both are shown
        // plainly, without currency or decimals.
        QCOMPARE(secondary.last().value, QStringLiteral("12"));
        QCOMPARE(secondary.last().caption, QStringLiteral("2 refunds recorded in the selected period."));
    }

    void activityCardsKeepTheirValuesAndRoutes()
    {
        const DashboardFigures figures(reply(R"({"currency":"KES","industry_cards":[
            {"key":"unpaid_commissions","title":"Unpaid commissions","value":"6257.2","scope":"Earned","route":"Staff commissions"},
            {"key":"open_jobs","title":"Open job cards","value":7,"scope":"Open","route":"Service desk"},
            {"key":"something_new","title":"New","value":"x","scope":"s","route":"Custom page"}]})"));
        QVERIFY(figures.showsActivity());
        const QList<DashboardFigures::Metric> cards = figures.activityCards();
        // Commissions gain the currency, but the figure is kept as sent: 6257.2 is neither grouped
        // nor padded, unlike the headline cards.
        QCOMPARE(cards[0].value, QStringLiteral("KES 6257.2"));
        QCOMPARE(cards[0].icon, FinanceIcon::Payments);
        QCOMPARE(cards[1].value, QStringLiteral("7"));
        QCOMPARE(cards[1].icon, FinanceIcon::Wrench);
        // A key with no icon of its own falls back to the briefcase, and its route is still passed
        // on, so a new kind of card remains usable.
        QCOMPARE(cards[2].icon, FinanceIcon::Briefcase);
        QCOMPARE(*cards[2].route, QStringLiteral("Custom page"));
        QVERIFY(!DashboardFigures(reply(R"({"industry_cards":[]})")).showsActivity());
    }

    void eightAlertsShowSix()
    {
        Json alerts = Json::array();
        for (int i = 0; i < 8; ++i)
            alerts.push_back(Json{{"product", "p" + std::to_string(i)}, {"product_name", "Item"}, {"branch_name", "Main"},
                                  {"quantity", "2.5000"}, {"reorder_level", "10"}});
        // stockAlerts() is static and takes the list itself. Of p0 to p7 the first six are kept,
        // in the order given.
        const QList<DashboardFigures::StockAlert> rows = DashboardFigures::stockAlerts(alerts);
        QCOMPARE(rows.size(), 6);
        // Trailing zeros are dropped from quantities: "2.5000" is shown as 2.5.
        QCOMPARE(rows[0].quantity, QStringLiteral("2.5"));
        QCOMPARE(rows[0].subtitle, QStringLiteral("Main · Alert level 10"));
        const DashboardFigures figures(reply(R"({"low_stock_count":8,"out_of_stock_count":1})"));
        // The number comes from low_stock_count, not from the rows: this reply has no low_stock
        // list at all and the title still says 8. A missing count reads as 0.
        QCOMPARE(figures.lowStockTitle(), QStringLiteral("Low stock items (8)"));
        QCOMPARE(figures.lowStockSubtitle(), QStringLiteral("1 out of stock. Current stock is independent of the date filter."));
        QCOMPARE(DashboardFigures(reply("{}")).lowStockTitle(), QStringLiteral("Low stock items (0)"));
    }

    void recentSalesAndBestSellers()
    {
        const DashboardFigures figures(reply(R"({"currency":"KES","generated_at":"2024-03-05T08:07:00Z",
            "recent_sales":[{"receipt":"R-1","occurred_at":"2024-03-05T08:07:00Z","branch":"Main","cashier":"ann","total":"1500"}],
            "top_products":[{"product_name":"Milk","sku":"M1","quantity":"3.50","net_sales":"1200","gross_profit":"-5"}]})"));
        const DashboardFigures::RecentSale sale = figures.recentSales().first();
        // 08:07 UTC plus three hours gives 11:07, the zone set in initTestCase().
        QCOMPARE(sale.when, QStringLiteral("05 Mar 2024, 11:07"));
        QCOMPARE(sale.total, QStringLiteral("KES 1,500.00"));
        const DashboardFigures::TopProduct product = figures.topProducts().first();
        QCOMPARE(product.heading, QStringLiteral("Milk (M1)"));
        // Units lose their trailing zero, 3.50 to 3.5, while money below always gets two decimals.
        // A negative amount has its minus sign after the currency.
        QCOMPARE(product.units, QStringLiteral("Net units: 3.5"));
        QCOMPARE(product.sales, QStringLiteral("Sales before tax: KES 1,200.00"));
        QCOMPARE(product.profit, QStringLiteral("Gross profit: KES -5.00"));
        // The update time comes from generated_at and is formatted in local time like the sales
        // above.
        QCOMPARE(figures.closingNote(),
                 QStringLiteral("Updated 05 Mar 2024, 11:07. Only server-received records are included; unsynchronised "
                                "sales and unrecorded expenses are excluded."));
    }
};

QTEST_GUILESS_MAIN(DashboardFiguresTest)
#include "tst_dashboard_figures.moc"
