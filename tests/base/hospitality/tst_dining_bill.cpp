/*
 * Builds dining orders in memory and checks how a bill turns their unpaid lines into editable
 * entries, and the entries into the lines handed to the till. A test constructs a DiningBill from
 * order JSON, may overwrite the text of an entry, then reads back the chosen lines or the refusal.
 * Refusals arrive as AppError, and their wording is compared because the user sees it. The last
 * test covers the whole map for the till, where the order of the keys counts as well as the
 * values.
 */
#include <QTest>

#include "base/hospitality/dining_bill.h"
#include "base/util/app_error.h"

// One bill of a dining order: entries per product, the quantities checked and written plainly,
// and the map handed to the till.
class DiningBillTest : public QObject {
    Q_OBJECT

    static Json line(const char *product, const char *remaining, const char *price = "50.00")
    {
        Json line = Json::object();
        line["product"] = product;
        line["description"] = std::string("Item ") + product;
        // Quantity and remaining quantity start out equal, so a test that bills part of a line can
        // tell afterwards which of the two was rewritten.
        line["quantity"] = remaining;
        line["remaining_quantity"] = remaining;
        line["unit_price"] = price;
        line["tax_rate"] = "16.00";
        line["tax_inclusive"] = true;
        line["instructions"] = "";
        return line;
    }
    static Json order(Json lines)
    {
        Json order = Json::object();
        // mapIsTheOrderInItsOwnKeyOrder expects these keys back in the order they are put in here,
        // so moving or adding one changes that test.
        order["id"] = "o-9";
        order["reference"] = "DO-9";
        order["status"] = "ready";
        order["branch"] = "b-1";
        order["lines"] = std::move(lines);
        order["bills"] = Json::array();
        return order;
    }
    // An empty string means that chosenLines() went through. Just AppError is caught, so any other
    // exception still fails the test that called this.
    static QString failureOf(const DiningBill &bill)
    {
        try {
            bill.chosenLines();
        } catch (const AppError &error) {
            return error.text();
        }
        return QString();
    }

private Q_SLOTS:
    void quantities_data()
    {
        QTest::addColumn<QString>("unpaid");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");  // the quantity handed over, or the refusal
        const QString range = QStringLiteral("Choose quantities within the unpaid balance, with at most four decimal places.");
        QTest::newRow("whole unpaid") << "1.5" << "1.5" << "1.5";
        // The spaces and the trailing zeros both go: " 1.50000 " is handed over as "1.5".
        QTest::newRow("trailing zeros") << "2" << " 1.50000 " << "1.5";
        QTest::newRow("exponent") << "10" << "1e1" << "10";
        QTest::newRow("four places") << "1" << "0.0005" << "0.0005";
        // 0.00005 lies well within the unpaid 1 but needs five decimal places, so it is refused;
        // 0.0005 in the row above needs four and passes.
        QTest::newRow("five places") << "1" << "0.00005" << range;
        QTest::newRow("negative") << "2" << "-1" << range;
        QTest::newRow("above unpaid") << "2" << "2.0001" << range;
        // Zero is a valid quantity that drops its entry. As this is the bill's one entry, the
        // refusal comes from having nothing left to bill.
        QTest::newRow("zero leaves it out") << "2" << "0" << "Choose at least one item.";
        QTest::newRow("not a number") << "2" << "abc" << "abc is not a valid format";
        QTest::newRow("empty") << "2" << "" << "Enter valid quantities.";
    }
    void quantities()
    {
        QFETCH(QString, unpaid);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        DiningBill bill(order(Json::array({line("p-1", unpaid.toUtf8().constData())})));
        QCOMPARE(bill.entries().size(), 1);
        // An untouched entry proposes the whole unpaid quantity, in the same text as the order
        // gave it.
        QCOMPARE(bill.entries().first().text, unpaid);
        bill.entries()[0].text = typed;
        // chosenLines() runs in here and again at the end of the test, so it has to leave the
        // entries as they were.
        const QString failure = failureOf(bill);
        if (!failure.isEmpty()) {
            // A row that expects a quantity also fails here if the bill refuses it, since the
            // refusal's text then differs from the number.
            QCOMPARE(failure, sent);
            return;
        }
        QCOMPARE(json::textAt(bill.chosenLines().at(0), "quantity"), sent);
    }

    void linesOfOneProductBillAsOneEntry()
    {
        // Unpaid 2 and 1 of one product: one entry of 3, handed over as one line of 3, which the
        // till's one cart line per product can bill in full.
        DiningBill bill(order(Json::array({line("chapati", "2"), line("stew", "1"), line("chapati", "1")})));
        // Three lines make two entries, placed by first appearance: chapati at index 0 and stew at
        // index 1. The indexes below rely on that.
        QCOMPARE(bill.entries().size(), 2);
        QCOMPARE(bill.entries().at(0).label, QStringLiteral("Item chapati · unpaid 3"));
        QCOMPARE(bill.entries().at(0).text, QStringLiteral("3"));
        Json chosen = bill.chosenLines();
        QCOMPARE(chosen.size(), std::size_t(2));
        QCOMPARE(json::textAt(chosen.at(0), "product"), QStringLiteral("chapati"));
        QCOMPARE(json::textAt(chosen.at(0), "quantity"), QStringLiteral("3"));

        bill.entries()[0].text = QStringLiteral("2.5");
        // Zero drops the stew, which leaves one chosen line: 2.5 of the 3 unpaid chapati.
        bill.entries()[1].text = QStringLiteral("0");
        chosen = bill.chosenLines();
        QCOMPARE(chosen.size(), std::size_t(1));
        QCOMPARE(json::textAt(chosen.at(0), "quantity"), QStringLiteral("2.5"));
        // The limit is the merged 3, so 3.5 is refused although the 2.5 before it was more than
        // either chapati line held alone.
        bill.entries()[0].text = QStringLiteral("3.5");
        QVERIFY(failureOf(bill).startsWith(QStringLiteral("Choose quantities within")));
    }

    void oneProductAtTwoPricesIsBilledSeparately()
    {
        DiningBill bill(order(Json::array({line("tea", "1", "150.00"), line("tea", "1", "120.00")})));
        QCOMPARE(bill.entries().size(), 2);
        // Both entries start at their unpaid 1, so leaving them untouched already mixes the two
        // prices. Setting one to zero is enough to lift the refusal.
        QCOMPARE(failureOf(bill), QStringLiteral("Item tea is unpaid at two prices: bill them separately."));
        bill.entries()[1].text = QStringLiteral("0");
        QCOMPARE(json::textAt(bill.chosenLines().at(0), "unit_price"), QStringLiteral("150.00"));
    }

    void paidLinesAreNotOffered()
    {
        DiningBill bill(order(Json::array({line("a", "0"), line("b", "0.000")})));
        // What remains is judged as a number and not as text, so "0.000" counts as paid just like
        // "0".
        QVERIFY(bill.entries().isEmpty());
        QCOMPARE(failureOf(bill), QStringLiteral("Choose at least one item."));
    }

    void mapIsTheOrderInItsOwnKeyOrder()
    {
        const Json source = order(Json::array({line("p-1", "2")}));
        DiningBill bill(source);
        bill.entries()[0].text = QStringLiteral("1");
        const Json map = bill.handOverMap(bill.chosenLines());
        QStringList keys;
        for (const auto &[key, value] : map.items())
            keys << QString::fromStdString(key);
        // The marker key is added after the order's own keys, which keep their places.
        QCOMPARE(keys, (QStringList{"id", "reference", "status", "branch", "lines", "bills", "_kind"}));
        QCOMPARE(json::textAt(map, "_kind"), QStringLiteral("dining"));
        const Json &handed = map.at("lines").at(0);
        QCOMPARE(json::textAt(handed, "quantity"), QStringLiteral("1"));
        QCOMPARE(json::textAt(handed, "remaining_quantity"), QStringLiteral("2"));
        // The bill of 1 must not write through to the order it was built from, whose line still
        // says 2.
        QCOMPARE(json::textAt(source.at("lines").at(0), "quantity"), QStringLiteral("2"));
    }
};

QTEST_GUILESS_MAIN(DiningBillTest)
#include "tst_dining_bill.moc"
