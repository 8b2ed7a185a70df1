/*
 * Feeds plain values into the till's rules and compares what comes back, so no window or server is
 * needed. Product JSON becomes a CompactList for TillSearch and the offline checks; TillFacts,
 * with the cashier's inputs inside, goes through TillControls::from to give what is enabled and
 * shown; desk maps go through CheckoutHandOver or the hand-over gate. Refusals appear as an
 * AppError or as a returned text, and the tables compare the wording in full. The search tests
 * depend on call order, because TillSearch keeps its index and last answer between calls.
 */
#include <QTest>

#include <functional>

#include "base/checkout/checkout_hand_over.h"
#include "base/checkout/hand_over_gate.h"
#include "base/checkout/offline_sale.h"
#include "base/checkout/sale_checks.h"
#include "base/checkout/till_controls.h"
#include "base/checkout/till_search.h"
#include "base/util/decimal.h"
#include "base/session/session.h"

// The till's rules without widgets: the cached product search, which controls the till offers,
// the offline sale checks and the hand-over gate.
namespace {

// Extra keys replace the defaults, and a null does so too, which is how a record without a display
// name is made.
Json product(const char *id, const char *name, Json extra = Json::object())
{
    Json record = {{"id", id}, {"name", name}, {"display_name", name}, {"item_kind", "goods"},
                   {"selling_price", "100.00"}, {"tax_rate", "16.00"}, {"bargainable", false}};
    for (auto &[key, value] : extra.items())
        record[key] = value;
    return record;
}

// Chosen so that a search can tell the fields apart: p1 has sku and barcode, p2 only a sku, p4 a
// style code and a null barcode, and p5 a null display name. p3 is archived but has Sugar in its
// name, so it would turn up if the archived flag were ignored.
Json catalogueJson()
{
    return Json::array({
        product("p1", "Jogoo Sugar 1kg", {{"sku", "SU-1"}, {"barcode", "6160000000011"}}),
        product("p2", "Pembe Maize Flour", {{"sku", "MF-2"}}),
        product("p3", "Archived Sugar", {{"archived", true}}),
        product("p4", "Cola Soda", {{"style_code", "RED-330"}, {"barcode", nullptr}}),
        product("p5", "Sugar Cane Juice", {{"display_name", nullptr}}),
    });
}

// The catalogue as the Session holds it.
CompactList catalogue(Json records = catalogueJson())
{
    // Uses the session's own column list, so the rules are tested on the same columns they read in
    // the till.
    return CompactList::fromJson(records, Session::productColumns());
}

// The search answers with positions in the list, not ids, so they only make sense with the list
// that was searched.
QStringList ids(const CompactList &products, const std::vector<qsizetype> &found)
{
    QStringList list;
    for (qsizetype index : found)
        list.append(products[std::size_t(index)].id());
    return list;
}

// An empty text means nothing was thrown. Exceptions other than AppError pass through, so an
// unexpected one is not mistaken for a refusal.
QString failureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const AppError &error) {
        return error.text();
    }
    return QString();
}

// The default product id matches the p1 rows in the stock tables. The sale unit is set only when
// the key is there, since having one at all makes the line a converted unit.
Cart cartOf(const Json &line, const QString &productId = QStringLiteral("p1"))
{
    Cart cart;
    CartLine cartLine;
    cartLine.name = QStringLiteral("Line");
    cartLine.quantity = Decimal::parse(json::textAt(line, "quantity"));
    cartLine.price = Decimal::parse(json::textAt(line, "price"));
    if (line.contains("sale_unit"))
        cartLine.saleUnit = json::textAt(line, "sale_unit");
    cart.put(productId, cartLine);
    return cart;
}

}  // namespace

class TillRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void searchMatchesNamesAndCodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty keeps all but archived") << "" << QStringList{"p1", "p2", "p4", "p5"};
        QTest::newRow("capitals match any case") << "SUGAR" << QStringList{"p1", "p5"};
        QTest::newRow("sku") << "mf-2" << QStringList{"p2"};
        QTest::newRow("barcode") << "616000" << QStringList{"p1"};
        QTest::newRow("style code") << "red-330" << QStringList{"p4"};
        QTest::newRow("name when no display name") << "cane" << QStringList{"p5"};
        // p4 has a null barcode and p5 a null display name; if those were turned into the word
        // "null" for the search, both would be found here.
        QTest::newRow("missing values are not the word null") << "nul" << QStringList{};
        QTest::newRow("archived never") << "archived" << QStringList{};
    }
    void searchMatchesNamesAndCodes()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        const CompactList products = catalogue();
        TillSearch search;
        QCOMPARE(ids(products, search.matching(products, text)), expected);
    }

    // Follows one search through typing, deleting and a refresh. indexBuilds counts how often the
    // search lines were made, and typing alone must not raise it.
    void searchIsRecomputedOnlyForANewListOrText()
    {
        CompactList products = catalogue();
        TillSearch search;
        // Only the address is kept for the comparison below; it is not read through, so later
        // searches cannot spoil the test.
        const std::vector<qsizetype> *first = &search.matching(products, QStringLiteral("s"));
        QCOMPARE(search.indexBuilds(), 1);
        // typing narrows within the earlier answer, and going back widens again
        QCOMPARE(ids(products, search.matching(products, QStringLiteral("su"))), (QStringList{"p1", "p5"}));
        QCOMPARE(ids(products, search.matching(products, QStringLiteral("sug"))), (QStringList{"p1", "p5"}));
        // p4, Cola Soda, matches "s" but not "sug". Its return shows that a shorter text is not
        // answered from the narrowed result.
        QCOMPARE(ids(products, search.matching(products, QStringLiteral("s"))), (QStringList{"p1", "p4", "p5"}));
        QCOMPARE(&search.matching(products, QStringLiteral("s")), first);
        QCOMPARE(search.indexBuilds(), 1);

        // a refresh replaces the list with another one holding the same kind of records
        QCOMPARE(ids(products, search.matching(products, QStringLiteral("sugar"))), (QStringList{"p1", "p5"}));
        Json refreshed = catalogueJson();
        // The name of p1 still says Sugar, yet only p5 is found afterwards: a display name takes
        // the place of the name in the search.
        refreshed[0]["display_name"] = "Renamed Rice";
        // The new list goes into the same variable and has the same length, so neither its address
        // nor its size can tell the search that it changed.
        products = catalogue(refreshed);
        QCOMPARE(ids(products, search.matching(products, QStringLiteral("sugar"))), QStringList{"p5"});
        QCOMPARE(search.indexBuilds(), 2);
        QCOMPARE(ids(products, search.matching(products, QStringLiteral("rice"))), QStringList{"p1"});
    }

    // The search lines of a big catalogue are built on a worker: meanwhile the search finds
    // nothing and says so, and the till hears when it can search.
    void bigCatalogueIsIndexedOnAWorker()
    {
        Json records = Json::array();
        // The id text is a temporary that lives until the end of this statement, long enough for
        // product to copy it into the record. Only number 4321 is a kettle, which leaves 4999 for
        // "sugar".
        for (int i = 0; i < 5000; ++i)
            records.push_back(product(QStringLiteral("p%1").arg(i).toUtf8().constData(), i == 4321 ? "Kifaru Kettle" : "Sugar"));
        const CompactList products = catalogue(records);
        TillSearch search;
        int ready = 0;
        // Set before the first search, because that call is what starts the indexing.
        search.setOnReady([&ready] { ++ready; });
        // The kettle is in the list, so an empty answer here means "not yet"; indexing() tells the
        // two cases apart.
        QVERIFY(search.matching(products, QStringLiteral("kettle")).empty());
        QVERIFY(search.indexing());
        // Keeps processing events while it waits; a plain comparison would run before the worker
        // had finished.
        QTRY_COMPARE(ready, 1);
        QVERIFY(!search.indexing());
        QCOMPARE(ids(products, search.matching(products, QStringLiteral("kettle"))), QStringList{"p4321"});
        QCOMPARE(search.matching(products, QStringLiteral("sugar")).size(), std::size_t(4999));
        QCOMPARE(search.indexBuilds(), 1);
    }

    void controlsFollowTheTillState_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("retained");
        QTest::addColumn<bool>("foregroundSync");
        QTest::addColumn<bool>("completeEnabled");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<bool>("editsEnabled");
        QTest::addColumn<QString>("text");
        QTest::newRow("idle") << false << false << false << true << true << true << "Complete sale";
        QTest::newRow("recording") << true << false << false << false << false << false << "Recording...";
        // the button is how a retained sale is sent again; the key never resends it
        QTest::newRow("retained") << false << true << false << true << false << false << "Complete sale";
        // During a visible sync the button stays enabled while the key and the edits are blocked,
        // just as with a retained sale; what differs is the uncertain note, shown only for the
        // retained one.
        QTest::newRow("visible sync") << false << false << true << true << false << false << "Complete sale";
    }
    void controlsFollowTheTillState()
    {
        QFETCH(bool, recording);
        QFETCH(bool, retained);
        QFETCH(bool, foregroundSync);
        TillFacts facts;
        facts.recording = recording;
        facts.retained = retained;
        facts.foregroundSync = foregroundSync;
        // Lines and an open shift are given, so the results depend only on the three flags of the
        // row.
        facts.cartEmpty = false;
        facts.shiftOpen = true;
        const TillControls controls = TillControls::from(facts);
        // QTEST compares with the column of the given name, so these names must match those in the
        // data slot.
        QTEST(controls.completeEnabled, "completeEnabled");
        QTEST(controls.completeByKeyAllowed, "byKey");
        QTEST(controls.lineEditsEnabled, "editsEnabled");
        QCOMPARE(controls.choicesEnabled, controls.lineEditsEnabled);
        QTEST(controls.completeText, "text");
        QCOMPARE(controls.showUncertainNote, retained);
    }

    void completeNeedsLinesAndAShift()
    {
        TillFacts facts;
        facts.cartEmpty = false;
        // Fresh facts have no open shift, and that alone blocks completing although there are
        // lines. The second half turns it round: shift open, cart empty.
        QVERIFY(!TillControls::from(facts).completeEnabled);
        QVERIFY(TillControls::from(facts).showOpenShift);
        facts.shiftOpen = true;
        facts.cartEmpty = true;
        QVERIFY(!TillControls::from(facts).completeEnabled);
    }

    // The wallet needs the prepaid module. A desk record also needs a customer before it is
    // offered, while the walk-in till offers it with none chosen yet.
    void paymentMethodsOffered_data()
    {
        QTest::addColumn<QString>("kind");  // "-": walk-in till
        QTest::addColumn<bool>("prepaid");
        QTest::addColumn<bool>("customer");
        QTest::addColumn<QStringList>("methods");
        QTest::newRow("walk-in") << "-" << false << false << QStringList{"cash", "mpesa", "bank", "card"};
        QTest::newRow("walk-in prepaid") << "-" << true << false << QStringList{"cash", "mpesa", "bank", "card", "wallet"};
        QTest::newRow("desk record without customer") << "dining" << true << false << QStringList{"cash", "mpesa", "bank", "card"};
        QTest::newRow("desk record with customer") << "dining" << true << true << QStringList{"cash", "mpesa", "bank", "card", "wallet"};
    }
    void paymentMethodsOffered()
    {
        QFETCH(QString, kind);
        QFETCH(bool, prepaid);
        QFETCH(bool, customer);
        QFETCH(QStringList, methods);
        // The facts hold a pointer into this optional, so it has to stay in scope for as long as
        // they are used.
        std::optional<CheckoutHandOver> handOver;
        if (kind != QLatin1String("-"))
            handOver = CheckoutHandOver::read({{"id", "d-1"}, {"_kind", json::toStd(kind)}, {"lines", Json::array()}});
        TillFacts facts;
        facts.handOver = handOver ? &*handOver : nullptr;
        if (prepaid)
            facts.modules.insert(QStringLiteral("prepaid"));
        if (customer)
            facts.inputs.customerId = QStringLiteral("c-1");
        QStringList offered;
        // methods is a data member, so the temporary TillControls lives until the loop ends;
        // reached through a function returning a reference, it could be gone before the first
        // pass.
        for (const PaymentMethodChoice &choice : TillControls::from(facts).methods)
            offered.append(choice.value);
        QCOMPARE(offered, methods);
        QCOMPARE(TillControls::from(facts).methods.first().label, QStringLiteral("Cash"));
    }

    // The setters keep the choices consistent, but the fields can also be written directly. The
    // test does both, to see the setter clear a split and the method change clear everything at
    // once.
    void creditAndSplitExcludeEachOther()
    {
        TillPaymentInputs inputs;
        inputs.splitPayment = true;
        inputs.setPartCredit(true);
        QVERIFY(!inputs.splitPayment);
        TillFacts facts;
        facts.inputs = inputs;
        QVERIFY(!TillControls::from(facts).splitEnabled);
        QVERIFY(TillControls::from(facts).showCreditInputs);

        // Writing the field directly goes round the setter, so part credit and split are both on
        // here. Choosing another method has to undo both.
        inputs.splitPayment = true;
        inputs.rewardPoints = QStringLiteral("20");
        inputs.cashReceived = QStringLiteral("500");
        inputs.mpesaCode = QStringLiteral("QWE123RTY9");
        inputs.chooseMethod(QStringLiteral("mpesa_prompt"));
        QVERIFY(!inputs.partCredit && !inputs.splitPayment);
        QVERIFY(inputs.rewardPoints.isEmpty() && inputs.cashReceived.isEmpty() && inputs.mpesaCode.isEmpty());

        inputs.rewardPoints = QStringLiteral("20");
        // Going to the wallet is the exception to the clearing above: reward points survive it.
        inputs.chooseMethod(QStringLiteral("wallet"));
        QCOMPARE(inputs.rewardPoints, QStringLiteral("20"));  // points stay with the prepaid balance
        facts.inputs = inputs;
        // With the wallet chosen, part credit is no longer offered.
        QVERIFY(!TillControls::from(facts).partCreditEnabled);
    }

    // Change is the cash received less the part due in cash: 150 - 100.00 = 50.00 without a split.
    // Cash that is too little or unreadable gives no line at all, not a negative or zero one.
    void computedLines_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<bool>("split");
        QTest::addColumn<QString>("cashSplit");
        QTest::addColumn<QString>("change");  // "-": not shown
        QTest::newRow("change") << "100.00" << "150" << false << "" << "Change: KES 50.00";
        QTest::newRow("cash below total") << "100.00" << "90" << false << "" << "-";
        QTest::newRow("not a number") << "100.00" << "1oo" << false << "" << "-";
        // In a split only the cash part is set against the cash received. "x" counts as 0, so 20 -
        // 0 = 20.00 is given back, although 20 is far below the total.
        QTest::newRow("split cash part not a number counts 0") << "100.00" << "20" << true << "x" << "Change: KES 20.00";
    }
    void computedLines()
    {
        QFETCH(QString, total);
        QFETCH(QString, cash);
        QFETCH(bool, split);
        QFETCH(QString, cashSplit);
        QFETCH(QString, change);
        TillFacts facts;
        facts.cartTotal = Decimal::parse(total);
        facts.inputs.cashReceived = cash;
        facts.inputs.splitPayment = split;
        // Filled in for the rows without a split as well, where it must have no effect on the
        // change.
        facts.inputs.splitAmounts.insert(QStringLiteral("cash"), cashSplit);
        const TillControls controls = TillControls::from(facts);
        QCOMPARE(controls.changeLine.value_or(QStringLiteral("-")), change);
        QCOMPARE(controls.totalLine, QStringLiteral("Total KES ") + total);
    }

    // A hire with no security still shows the security line: 1200 - 0 = 1200.00 to collect.
    void rentalShowsSecurityAndNoChange()
    {
        const CheckoutHandOver hire = CheckoutHandOver::read(
            {{"id", "h-1"}, {"_kind", "rental"}, {"deposit_to_apply", "0"}, {"lines", Json::array()}});
        TillFacts facts;
        facts.handOver = &hire;
        facts.cartTotal = Decimal::parse("1200");
        // More than the bill, so a walk-in sale would show 800.00 change. A hire shows none.
        facts.inputs.cashReceived = QStringLiteral("2000");
        const TillControls controls = TillControls::from(facts);
        QCOMPARE(controls.securityLine.value_or(QString()),
                 QStringLiteral("Security applied: KES 0.00 · Collect now: KES 1200.00"));
        QVERIFY(!controls.changeLine);
        QVERIFY(!controls.partCreditEnabled);
        QVERIFY(!controls.showCustomerChoice);
        QCOMPARE(tillText::cartTab(1), QStringLiteral("Cart (1)"));
        QCOMPARE(tillText::reviewButton(false, Decimal::parse("1200")), QStringLiteral("Review sale · KES 1200.00"));
        QCOMPARE(tillText::reviewButton(true, Decimal()), QStringLiteral("Cart is empty · Add a product"));
    }

    // The desk hands over the security as typed in older maps; the till shows it with two
    // decimals, never a negative amount to collect, and refuses to complete a bill smaller than
    // the security applied to it.
    void rentalSecurityIsShownPlainlyAndNeverAboveTheBill_data()
    {
        QTest::addColumn<QString>("deposit");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("completes");
        // The exponent form is read as a number and written out plainly: 1e3 is 1000.00, leaving
        // 1200 - 1000 = 200.00.
        QTest::newRow("exponent") << "1e3" << "1200" << "Security applied: KES 1000.00 · Collect now: KES 200.00" << true;
        // Security equal to the bill is the limit that still completes, with nothing left to
        // collect.
        QTest::newRow("all of the bill") << "1200.00" << "1200" << "Security applied: KES 1200.00 · Collect now: KES 0.00" << true;
        // 1200 - 1300 would be -100, but the amount to collect stops at 0.00. The reason for the
        // refusal follows on a second line of the same text.
        QTest::newRow("more than the bill") << "1300" << "1200"
                                            << QStringLiteral("Security applied: KES 1300.00 · Collect now: KES 0.00\n")
                                                   + CheckoutHandOver::SecurityAboveBill
                                            << false;
    }
    void rentalSecurityIsShownPlainlyAndNeverAboveTheBill()
    {
        QFETCH(QString, deposit);
        QFETCH(QString, total);
        QFETCH(QString, line);
        QFETCH(bool, completes);
        const CheckoutHandOver hire = CheckoutHandOver::read(
            {{"id", "h-1"}, {"_kind", "rental"}, {"deposit_to_apply", json::toStd(deposit)}, {"lines", Json::array()}});
        TillFacts facts;
        facts.handOver = &hire;
        facts.cartTotal = Decimal::parse(total);
        // With lines and an open shift, only the size of the security can keep the sale from
        // completing.
        facts.cartEmpty = false;
        facts.shiftOpen = true;
        const TillControls controls = TillControls::from(facts);
        QCOMPARE(controls.securityLine.value_or(QString()), line);
        QCOMPARE(controls.completeEnabled, completes);
        TillPaymentInputs inputs;
        inputs.method = QStringLiteral("cash");
        if (completes) {
            // The plan may be empty only when the security pays the whole bill, as in the second
            // row; otherwise something is left to pay and needs an entry.
            QVERIFY(!saleChecks::paymentPlan(inputs, facts.cartTotal, Decimal(0), &hire).entries().empty()
                    || facts.cartTotal == hire.deposit());
        } else {
            // The plan refuses by itself too, so a bill below its security is stopped even where
            // the disabled button was not consulted.
            QVERIFY_THROWS_EXCEPTION(AppError, saleChecks::paymentPlan(inputs, facts.cartTotal, Decimal(0), &hire));
        }
    }

    // An empty failure means the sale may go ahead offline. The refused rows mostly change one
    // thing from the plain cash sale, so the message shows which check answered.
    void offlineSaleChecks_data()
    {
        QTest::addColumn<QByteArray>("productExtra");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("stock");
        QTest::addColumn<QByteArray>("sale");
        QTest::addColumn<QString>("failure");
        const QByteArray stocked = R"([{"product": "p1", "branch": "b1", "quantity": "5.000"}])";
        // Used for rows with other totals as well: the row at 95 passes with 200.00 paid. The
        // offline check looks at how the sale is paid, not whether the amount fits the cart.
        const QByteArray cash = R"({"customer": null, "payments": [{"method": "cash", "amount": "200.00"}]})";
        const QString online = QStringLiteral("Services, serialized goods, converted units and batch-controlled "
                                              "products currently require an online connection. Your cart has been kept.");
        const QString bounds = QStringLiteral("Price is outside authorised bounds");
        const QString shortStock = QStringLiteral("Insufficient local stock");
        QTest::newRow("plain cash sale") << QByteArray("{}") << QByteArray(R"({"quantity": "2", "price": "100"})")
                                         << stocked << cash << QString();
        QTest::newRow("service") << QByteArray(R"({"item_kind": "service"})") << QByteArray(R"({"quantity": "1", "price": "100"})")
                                 << stocked << cash << online;
        QTest::newRow("serial") << QByteArray(R"({"serial_tracking": true})") << QByteArray(R"({"quantity": "1", "price": "100"})")
                                << stocked << cash << online;
        QTest::newRow("batch") << QByteArray(R"({"batch_tracking": true})") << QByteArray(R"({"quantity": "1", "price": "100"})")
                               << stocked << cash << online;
        QTest::newRow("converted unit") << QByteArray("{}") << QByteArray(R"({"quantity": "1", "price": "100", "sale_unit": "u"})")
                                        << stocked << cash << online;
        // Without bargaining the price has to equal the selling price of 100.00; one cent less is
        // refused.
        QTest::newRow("non-bargainable one cent off") << QByteArray("{}") << QByteArray(R"({"quantity": "1", "price": "99.99"})")
                                                     << stocked << cash << bounds;
        QTest::newRow("bargainable within bounds")
            << QByteArray(R"({"bargainable": true, "minimum_price": "90.00"})")
            << QByteArray(R"({"quantity": "1", "price": "95"})") << stocked << cash << QString();
        // Together with the row above this fixes the lower bound: 95 passes, 89.99 is one cent
        // under the minimum of 90.00.
        QTest::newRow("bargainable below lowest")
            << QByteArray(R"({"bargainable": true, "minimum_price": "90.00"})")
            << QByteArray(R"({"quantity": "1", "price": "89.99"})") << stocked << cash << bounds;
        // There are 9 in stock, but in branch b2. The sale is made in b1, where a missing row
        // counts as no stock.
        QTest::newRow("no stock row here") << QByteArray("{}") << QByteArray(R"({"quantity": "1", "price": "100"})")
                                           << QByteArray(R"([{"product": "p1", "branch": "b2", "quantity": "9"}])")
                                           << cash << shortStock;
        // 5.5 asked for against 5.000 held; quantities are compared as decimals.
        QTest::newRow("not enough") << QByteArray("{}") << QByteArray(R"({"quantity": "5.5", "price": "100"})")
                                    << stocked << cash << shortStock;
        // The two rows hold 52 together, but only the first one, with 2, is compared with the 3
        // wanted.
        QTest::newRow("only the first row counts")
            << QByteArray("{}") << QByteArray(R"({"quantity": "3", "price": "100"})")
            << QByteArray(R"([{"product": "p1", "branch": "b1", "quantity": "2"}, {"product": "p1", "branch": "b1", "quantity": "50"}])")
            << cash << shortStock;
        QTest::newRow("card payment") << QByteArray("{}") << QByteArray(R"({"quantity": "1", "price": "100"})") << stocked
                                      << QByteArray(R"({"customer": null, "payments": [{"method": "card", "amount": "100.00"}]})")
                                      << QStringLiteral("Offline mode supports cash-only sales without a selected customer. "
                                                        "Mixed payments require a connection. Your cart has been kept.");
        QTest::newRow("customer") << QByteArray("{}") << QByteArray(R"({"quantity": "1", "price": "100"})") << stocked
                                  << QByteArray(R"({"customer": "c-1", "payments": []})")
                                  << QStringLiteral("Offline mode supports cash-only sales without a selected customer. "
                                                    "Mixed payments require a connection. Your cart has been kept.");
        // numbers held on this device that are not numbers stop the sale with their name
        QTest::newRow("unreadable stock") << QByteArray("{}") << QByteArray(R"({"quantity": "1", "price": "100"})")
                                          << QByteArray(R"([{"product": "p1", "branch": "b1", "quantity": "n/a"}])") << cash
                                          << QStringLiteral("The stock of \"Sugar\" held on this device is not a valid number: \"n/a\".");
        QTest::newRow("unreadable lowest price")
            << QByteArray(R"({"bargainable": true, "minimum_price": "ninety"})")
            << QByteArray(R"({"quantity": "1", "price": "95"})") << stocked << cash
            << QStringLiteral("The lowest allowed price of \"Sugar\" is not a valid number: \"ninety\".");
    }
    void offlineSaleChecks()
    {
        QFETCH(QByteArray, productExtra);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, stock);
        QFETCH(QByteArray, sale);
        QFETCH(QString, failure);
        // The product is named Sugar because the messages about unreadable numbers quote the name.
        const CompactList products = catalogue(Json::array({product("p1", "Sugar", Json::parse(productExtra.toStdString()))}));
        const Cart cart = cartOf(Json::parse(line.toStdString()));
        // The check reports a refusal by throwing, and failureOf turns it into text, so passing
        // and refused rows share one comparison.
        QCOMPARE(failureOf([&] {
                     offlineSale::check(cart, products,
                                        CompactList::fromJson(Json::parse(stock.toStdString()), Session::stockColumns()),
                                        QStringLiteral("b1"),
                                        Json::parse(sale.toStdString()));
                 }),
                 failure);
    }

    // Selling offline lowers the same row that the stock check reads, the first one for the
    // product in the branch. Here 42.000 - 2.25 = 39.75, while the b2 row and the second b1 row
    // keep their quantities.
    void offlineStockTakesOffTheFirstRowOfTheBranch()
    {
        const Json stock = Json::parse(R"([
            {"product": "p1", "branch": "b2", "quantity": "9"},
            {"product": "p1", "branch": "b1", "quantity": "42.000"},
            {"product": "p1", "branch": "b1", "quantity": "7"},
            {"product": "p2", "branch": "b1", "quantity": "1.5"}])");
        Cart cart = cartOf({{"quantity", "2.25"}, {"price", "1"}});
        // cartOf builds a cart with a single entry, so its line is taken from position 0 and put
        // under another product id.
        cart.put(QStringLiteral("p2"), cartOf({{"quantity", "1.5"}, {"price", "1"}}).entries()[0].line);
        const CompactList reduced
            = offlineSale::reducedStock(CompactList::fromJson(stock, Session::stockColumns()), cart, QStringLiteral("b1"));
        // Compared as text, so row order and number format count as well: selling the last 1.5 of
        // p2 leaves "0", and its row stays in the list.
        QCOMPARE(json::toText(reduced.toJson()),
                 json::toText(Json::parse(R"([
            {"product": "p1", "branch": "b2", "quantity": "9"},
            {"product": "p1", "branch": "b1", "quantity": "39.75"},
            {"product": "p1", "branch": "b1", "quantity": "7"},
            {"product": "p2", "branch": "b1", "quantity": "0"}])")));
        QCOMPARE(offlineSale::branchName(Json::parse(R"([{"id": "b1", "name": "Main"}])"), QStringLiteral("b1")),
                 QStringLiteral("Main"));
        // A branch that is not in the list gets a general word instead of an empty name.
        QCOMPARE(offlineSale::branchName(Json::array(), QStringLiteral("b1")), QStringLiteral("Branch"));
    }

    // Billing a desk record needs an open shift in the record's own branch, here b-main. The kind
    // of record only changes the end of the sentence; an empty kind stands for a job.
    void handOverGateRefusals_data()
    {
        QTest::addColumn<QString>("desk");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("refusal");  // empty: accepted
        QTest::newRow("accepted") << "Service desk" << "" << true << "b-main" << "";
        QTest::newRow("no shift") << "Service desk" << "" << false << "b-main"
                                  << "Open a shift in Main before billing this job.";
        // A shift is open, but the till is in b-airport. The text names Main, the branch of the
        // record, since that is where the shift is needed.
        QTest::newRow("shift in another branch") << "Tables & kitchen" << "dining" << true << "b-airport"
                                                 << "Open a shift in Main before billing this order.";
        QTest::newRow("no branch chosen") << "Rentals & hire" << "rental" << true << ""
                                          << "Open a shift in Main before settling this hire.";
        QTest::newRow("memberships") << "Memberships" << "membership" << false << "b-main"
                                     << "Open a shift in Main before taking membership payment.";
        QTest::newRow("rooms") << "Rooms & accommodation" << "accommodation" << false << "b-main"
                               << "Open a shift in Main before taking room payment.";
        QTest::newRow("quotations") << "Quotations" << "quotation" << false << "b-main"
                                    << "Open a shift in Main before converting this quotation.";
        // The desk is Dashboard, which says nothing about the work, so the wording has to come
        // from the record's kind.
        QTest::newRow("desk named by its record") << "Dashboard" << "rental" << false << "b-main"
                                                  << "Open a shift in Main before settling this hire.";
    }
    void handOverGateRefusals()
    {
        QFETCH(QString, desk);
        QFETCH(QString, kind);
        QFETCH(bool, shift);
        QFETCH(QString, branch);
        QFETCH(QString, refusal);
        Json map = {{"id", "r-1"}, {"branch", "b-main"}, {"branch_name", "Main"}, {"lines", Json::array()}};
        // Left out altogether for an empty kind, because a job card has no _kind key.
        if (!kind.isEmpty())
            map["_kind"] = json::toStd(kind);
        // The flags of the row become optionals: an absent shift or branch is passed as nullopt,
        // not as an empty text.
        const auto answer = handOverGate::refusal(map, shift ? std::optional<QString>(QStringLiteral("s-1")) : std::nullopt,
                                                  branch.isEmpty() ? std::nullopt : std::optional<QString>(branch), desk);
        QCOMPARE(answer.value_or(QString()), refusal);
    }

    // Stamping marks a hand-over with the user and business it was made for, so that it can be
    // told apart after a change of either.
    void handOverGateStampsACopyAndReturnsToTheDesk()
    {
        const Json map = {{"id", "r-1"}, {"_session_user", "someone else"}, {"lines", Json::array()}};
        // The map already names another user. The stamp has to replace that value in the copy and
        // leave the desk's own map alone.
        const Json held = handOverGate::stamped(map, QStringLiteral("7"), QStringLiteral("biz"));
        QCOMPARE(json::textAt(held, "_session_user"), QStringLiteral("7"));
        QCOMPARE(json::textAt(held, "_business"), QStringLiteral("biz"));
        QCOMPARE(json::textAt(map, "_session_user"), QStringLiteral("someone else"));
        // Both parts must match: the same user in another business, or another user in the same
        // business, does not own the record.
        QVERIFY(handOverGate::belongsTo(held, QStringLiteral("7"), QStringLiteral("biz")));
        QVERIFY(!handOverGate::belongsTo(held, QStringLiteral("7"), QStringLiteral("other")));
        QVERIFY(!handOverGate::belongsTo(held, QStringLiteral("8"), QStringLiteral("biz")));
        // A kind that is empty or unknown leads back to the service desk, so there is a page to
        // return to in either case.
        const QList<QPair<QString, QString>> pages = {
            {"accommodation", "Rooms & accommodation"}, {"quotation", "Quotations"}, {"membership", "Memberships"},
            {"rental", "Rentals & hire"},               {"dining", "Tables & kitchen"}, {"", "Service desk"},
            {"something else", "Service desk"}};
        for (const auto &[kind, page] : pages)
            QCOMPARE(handOverGate::returnPage(kind), page);
    }
};

// Creates an application object without a GUI; the test that waits for the worker needs it to
// process events.
QTEST_GUILESS_MAIN(TillRulesTest)
#include "tst_till_rules.moc"
