/*
 * Checks the state behind a stock transfer form: when it cannot be opened, which input it refuses,
 * and what body it produces. Tests parse the two JSON constants into a state, write straight to
 * its source, destination and lines fields as a form would, and then ask for refusal() or body().
 * Each test builds its own state, so no result depends on the order of the tests.
 */
#include <QTest>

#include "base/records/transfer_form_state.h"
#include "base/util/app_error.h"

namespace {

const char *Branches = R"([{"id": "b-1", "name": "Main Street"}, {"id": "b-2", "name": "Airport Road"}])";
// Two of the four can be transferred. The service p-3 and the archived p-4 are there to be
// filtered out, and p-2 has serial tracking so that the body test can tell it from p-1.
const char *Products = R"([{"id": "p-1", "name": "Sugar", "sku": "GR-1"},
                           {"id": "p-2", "name": "Smartphone", "sku": "EL-2", "serial_tracking": true},
                           {"id": "p-3", "name": "Delivery", "sku": "SV", "item_kind": "service"},
                           {"id": "p-4", "name": "Old", "sku": "OL", "archived": true}])";

}  // namespace

class TransferFormStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cannotOpen()
    {
        // One branch is too few even though the product list is usable, so the branch message
        // comes back.
        QCOMPARE(TransferFormState(Json::parse(R"([{"id": "b-1"}])"), CompactList::fromJson(Json::parse(Products))).cannotOpen(),
                 std::optional<QString>(QStringLiteral("Add at least two branches before transferring stock.")));
        // The list is not empty here, yet it counts as having no products because a service and an
        // archived item are both left out.
        QCOMPARE(TransferFormState(Json::parse(Branches), CompactList::fromJson(Json::parse(R"([{"id": "p-3", "item_kind": "service"}, {"id": "p-4", "archived": true}])")))
                     .cannotOpen(),
                 std::optional<QString>(QStringLiteral("Add products before creating a stock transfer.")));
        // Four entries go in and two remain: p-1 and p-2.
        QCOMPARE(TransferFormState(Json::parse(Branches), CompactList::fromJson(Json::parse(Products))).products().size(), std::size_t(2));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QStringList>("products");
        QTest::addColumn<QStringList>("quantities");
        QTest::addColumn<QString>("message");
        // Shared by four rows: a zero, negative or empty quantity and a missing product give the
        // same text.
        const QString rows = QStringLiteral("Choose a product and enter a quantity greater than zero for every row.");
        QTest::newRow("same branch") << "b-1" << "b-1" << QStringList{"p-1"} << QStringList{"1"} << "Select two different branches.";
        QTest::newRow("no destination") << "b-1" << "" << QStringList{"p-1"} << QStringList{"1"} << "Select two different branches.";
        QTest::newRow("zero") << "b-1" << "b-2" << QStringList{"p-1"} << QStringList{"0"} << rows;
        QTest::newRow("negative") << "b-1" << "b-2" << QStringList{"p-1"} << QStringList{"-2"} << rows;
        QTest::newRow("empty") << "b-1" << "b-2" << QStringList{"p-1"} << QStringList{""} << rows;
        QTest::newRow("no product") << "b-1" << "b-2" << QStringList{""} << QStringList{"1"} << rows;
        QTest::newRow("same product twice") << "b-1" << "b-2" << QStringList{"p-1", "p-1"} << QStringList{"1", "2"}
                                            << "Use one row per product. Combine repeated products into one quantity.";
        QTest::newRow("fine") << "b-1" << "b-2" << QStringList{"p-1", "p-2"} << QStringList{"1.5", "2"} << "";
    }
    void refusals()
    {
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QFETCH(QStringList, products);
        QFETCH(QStringList, quantities);
        QFETCH(QString, message);
        TransferFormState state(Json::parse(Branches), CompactList::fromJson(Json::parse(Products)));
        // An empty column means the field is not assigned, so the state keeps the value it was
        // constructed with.
        if (!source.isEmpty())
            state.source = source;
        if (!destination.isEmpty())
            state.destination = destination;
        for (qsizetype i = 0; i < products.size(); ++i) {
            // The first row is written without addLine(), because a new state already holds one
            // line. Two products therefore need one call.
            if (i > 0)
                state.addLine();
            if (!products.at(i).isEmpty())
                state.lines[i].product = products.at(i);
            state.lines[i].quantity = quantities.at(i);
        }
        // No refusal becomes an empty string, which is what the "fine" row expects.
        QCOMPARE(state.refusal().value_or(QString()), message);
    }

    void bodyKeepsTypedQuantitiesAndTrackedSerialsOnly()
    {
        TransferFormState state(Json::parse(Branches), CompactList::fromJson(Json::parse(Products)));
        state.source = QStringLiteral("b-1");
        state.destination = QStringLiteral("b-2");
        state.lines[0].product = QStringLiteral("p-1");
        // The blanks and the trailing zero must reach the body as typed: " 2.50 ", not "2.5".
        state.lines[0].quantity = QStringLiteral(" 2.50 ");
        // p-1 has no serial tracking, so these serials must be missing from its line in the body.
        state.lines[0].serials = QStringList{"stale"};
        state.addLine();
        state.lines[1].product = QStringLiteral("p-2");
        state.lines[1].quantity = QStringLiteral("2");
        state.lines[1].serials = QStringList{"u-1", "u-2"};
        QString body = json::toText(state.body());
        // The operation id is swapped for a fixed word so that the whole body can be compared as
        // one text, key order included.
        body.replace(state.operationId(), QStringLiteral("OP"));
        QCOMPARE(body, QStringLiteral(R"({"operation_id":"OP","source":"b-1","destination":"b-2","lines":[)"
                                      R"({"product":"p-1","quantity":" 2.50 "},{"product":"p-2","quantity":"2","serials":["u-1","u-2"]}]})"));
    }

    void serialQuantitiesAreWholeUnits()
    {
        QCOMPARE(TransferFormState::wholeUnits(QStringLiteral("2")), 2);
        try {
            TransferFormState::wholeUnits(QStringLiteral("1.5"));
            // Reached when nothing was thrown. QFAIL records the failure and returns, so a silent
            // acceptance of 1.5 cannot pass.
            QFAIL("a part of a unit was taken");
        } catch (const AppError &refusal) {
            QCOMPARE(refusal.text(), QStringLiteral("Serialized transfer quantities must be whole individual units."));
        }
    }
};

QTEST_GUILESS_MAIN(TransferFormStateTest)
#include "tst_transfer_form_state.moc"
