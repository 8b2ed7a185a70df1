/*
 * Drives StockSerialChoice directly, with no server or dialog, by calling it in the order a dialog
 * would: construct it with a quantity, report loads as started, succeeded or failed, and tick ids.
 * The ticked ids are kept apart from the listed units, which is why they survive a new list and
 * can be set without one. Using the choice depends on both the number of ticks and the loading
 * state. The static helpers for the quantity and the address are checked on their own with data
 * rows.
 */
#include <QTest>
#include <QUrlQuery>

#include "base/util/format_error.h"
#include "base/service/stock_serial_choice.h"

// The serial picker's rules without its dialog: the quantity it accepts, the address it loads,
// and how the ticked ids, the loading state and the error text behave across loads.
class StockSerialChoiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows sit on both sides of each limit: 0 and 1 at the lower end, 1000 and 1001 at the
    // upper.
    void quantityFromOneToThousand_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("zero") << 0 << false;
        QTest::newRow("negative") << -3 << false;
        QTest::newRow("one") << 1 << true;
        QTest::newRow("thousand") << 1000 << true;
        QTest::newRow("thousand and one") << 1001 << false;
    }
    void quantityFromOneToThousand()
    {
        QFETCH(int, quantity);
        QFETCH(bool, accepted);
        // Stays empty when nothing is thrown, so one comparison covers both acceptance and the
        // exact wording of the refusal.
        QString refusal;
        try {
            StockSerialChoice::checkQuantity(quantity);
        } catch (const FormatError &error) {
            refusal = error.text();
        }
        QCOMPARE(refusal, accepted ? QString() : QStringLiteral("Choose a whole quantity from 1 to 1000 for serial-tracked goods."));
    }

    void addressKeepsEveryValueInItsField_data()
    {
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("sentSearch");
        QTest::newRow("plain ids, empty search") << "b1" << "p1" << "" << "";
        QTest::newRow("search trimmed") << "b1" << "p1" << "  3567 " << "3567";
        QTest::newRow("ampersand, plus and space") << "b1" << "p1" << " R&D+7 sample " << "R&D+7 sample";
        // If the & got through raw, the text would add a second branch field and could list
        // another branch's units.
        QTest::newRow("search that looks like a field") << "b1" << "p1" << "x&branch=b2" << "x&branch=b2";
        QTest::newRow("ids with delimiters") << "b&1" << "p#1?x=1" << "s" << "s";
        QTest::newRow("non-ASCII") << "b1" << "p1" << "Ünit ø" << "Ünit ø";
    }
    void addressKeepsEveryValueInItsField()
    {
        QFETCH(QString, branch);
        QFETCH(QString, product);
        QFETCH(QString, search);
        QFETCH(QString, sentSearch);
        const QString path = StockSerialChoice::unitsPath(branch, product, search);
        QVERIFY(path.startsWith(QLatin1String("/api/industry/serials/units/?available=true&product=")));
        const QString query = path.mid(path.indexOf(QLatin1Char('?')) + 1);
        // Checked on the raw text because parsing would hide it: QUrlQuery leaves a + as it is,
        // while servers that decode form data read it as a space. A raw # would start the fragment
        // and cut off the rest of the query.
        QVERIFY2(!query.contains(QLatin1Char('#')) && !query.contains(QLatin1Char('+'))
                     && !query.contains(QLatin1Char(' ')),
                 qPrintable(query));
        const QUrlQuery read(query);
        // Four fields and no more: an unencoded "x&branch=b2" would be split in two and make five.
        QCOMPARE(read.queryItems().size(), 4);
        QCOMPARE(read.queryItemValue(QStringLiteral("available"), QUrl::FullyDecoded), QStringLiteral("true"));
        QCOMPARE(read.queryItemValue(QStringLiteral("product"), QUrl::FullyDecoded), product);
        QCOMPARE(read.queryItemValue(QStringLiteral("branch"), QUrl::FullyDecoded), branch);
        QCOMPARE(read.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded), sentSearch);
        // An empty search is still sent as a field with no value, not left out.
        if (sentSearch.isEmpty())
            QVERIFY(path.endsWith(QLatin1String("&search=")));
    }

    // The order is that of text, not of numbers or of a locale: "10" comes before "9" because 1
    // sorts before 9, and capital B (0x42) comes before small b (0x62).
    void answerIsSortedByCodeUnits()
    {
        StockSerialChoice choice(4);
        for (const char *id : {"9", "b", "10", "B"})
            choice.setSelected(QString::fromLatin1(id), true);
        QCOMPARE(choice.answer(), (QStringList{"10", "9", "B", "b"}));
    }

    void useNeedsExactlyTheQuantityAndNoLoad_data()
    {
        QTest::addColumn<int>("ticked");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("usable");
        QTest::newRow("fewer") << 1 << false << false;
        QTest::newRow("exactly") << 2 << false << true;
        QTest::newRow("more") << 3 << false << false;
        QTest::newRow("exactly while loading") << 2 << true << false;
    }
    void useNeedsExactlyTheQuantityAndNoLoad()
    {
        QFETCH(int, ticked);
        QFETCH(bool, loading);
        QFETCH(bool, usable);
        StockSerialChoice choice(2);
        QVERIFY(choice.loading());  // the first load starts as the dialog shows
        QVERIFY(!choice.canUse());
        // Ends the initial loading state, which would otherwise block canUse in every row. The
        // empty list does not stop ids from being ticked.
        choice.loadSucceeded(Json::array());
        for (int i = 0; i < ticked; ++i)
            choice.setSelected(QString::number(i), true);
        // Started after the ticking, so this row has the right count and is refused for the
        // running load alone.
        if (loading)
            choice.loadStarted();
        QCOMPARE(choice.canUse(), usable);
        QCOMPARE(choice.summary(),
                 QStringLiteral("Select exactly 2 serial numbers. Selected: %1. Only available units are listed; "
                                "returned units need inspection before resale.")
                     .arg(ticked));
    }

    // Follows one choice through a success, a failure and a second success, so each step builds on
    // the state left by the one before.
    void tickedIdsOutliveLoadsAndErrorsOutliveNewLoads()
    {
        StockSerialChoice choice(2);
        choice.loadSucceeded(json::parse(R"([{"id":7,"serial":"A"},{"id":"8","serial":"B"}])"));
        // The id arrives as the number 7 and unitId gives it as text, so it equals the "7" ticked
        // next and the count stays at 1.
        choice.setSelected(StockSerialChoice::unitId(choice.units()[0]), true);
        choice.setSelected(QStringLiteral("7"), true);  // ticking twice counts once
        QCOMPARE(choice.selectedCount(), 1);

        choice.loadStarted();
        choice.loadFailed(QStringLiteral("No connection."));
        QCOMPARE(int(choice.units().size()), 2);  // the list shown before stays
        choice.loadStarted();
        QCOMPARE(choice.error(), QStringLiteral("No connection."));  // until a load succeeds

        choice.loadSucceeded(json::parse(R"([{"id":"9","serial":"C"}])"));
        QVERIFY(choice.error().isEmpty());
        QVERIFY(choice.isSelected(QStringLiteral("7")));  // hidden by the search, still chosen
        choice.setSelected(QStringLiteral("9"), true);
        // Usable again: 7 from the first list and 9 from the second make the two required, and no
        // load is running.
        QVERIFY(choice.canUse());
        QCOMPARE(choice.answer(), (QStringList{"7", "9"}));
        choice.setSelected(QStringLiteral("7"), false);
        QCOMPARE(choice.answer(), QStringList{"9"});
    }
};

// Creates no application object, which is enough because nothing here needs an event loop.
QTEST_APPLESS_MAIN(StockSerialChoiceTest)
#include "tst_stock_serial_choice.moc"
