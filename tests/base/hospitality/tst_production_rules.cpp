/*
 * Checks how production figures are rounded and worded and how recipe and run requests are built
 * from typed text, with no desk, session or network. The functions take JSON or strings and give
 * back a text, a body or an AppError whose wording is compared in full. Whole bodies are compared
 * as text, so the order of the keys and the difference between an empty text and null count along
 * with the values.
 */
#include <QTest>

#include "base/hospitality/production_rules.h"
#include "base/util/app_error.h"

// The production desk's figures and bodies.
class ProductionRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void productionNumber_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("shown");
        QTest::newRow("rounds half up") << "12.345" << 2 << "12.35";
        QTest::newRow("pads") << "7" << 2 << "7.00";
        // A half is rounded away from zero, giving -1.01. In binary floating point 1.005 lies
        // slightly below its written value and would round to 1.00, so the text has to be handled
        // as a decimal.
        QTest::newRow("negative half away") << "-1.005" << 2 << "-1.01";
        // -0.001 rounds to zero at two places, and the minus sign must not survive the rounding.
        QTest::newRow("negative zero has no sign") << "-0.001" << 2 << "0.00";
        QTest::newRow("four places") << "0.33335" << 4 << "0.3334";
        QTest::newRow("exponent") << "1.5e2" << 2 << "150.00";
        // Text that cannot be read as a number is shown as it came, without padding or an error.
        QTest::newRow("not a number") << "n/a" << 2 << "n/a";
    }
    void productionNumber()
    {
        QFETCH(QString, value);
        QFETCH(int, places);
        QFETCH(QString, shown);
        // The leading :: is needed because this slot has the same name as the function under test
        // and would hide it inside the class.
        QCOMPARE(::productionNumber(Json(json::toStd(value)), places), shown);
    }
    void numberFromJsonNumber() { QCOMPARE(::productionNumber(Json(2.5)), QStringLiteral("2.50")); }

    void plannedQuantity_data()
    {
        QTest::addColumn<QString>("yield");
        QTest::addColumn<QString>("multiplier");
        QTest::addColumn<QString>("planned");  // empty: the typed quantity is left alone
        // 12 times 1.5 is 18.0, written without the trailing zero.
        QTest::newRow("one and a half") << "12" << "1.5" << "18";
        QTest::newRow("a quarter") << "12" << "0.25" << "3";
        QTest::newRow("decimal yield") << "2.5" << "3" << "7.5";
        QTest::newRow("not a number") << "12" << "x" << "";
        QTest::newRow("empty") << "12" << "" << "";
    }
    void plannedQuantity()
    {
        QFETCH(QString, yield);
        QFETCH(QString, multiplier);
        QFETCH(QString, planned);
        // When the multiplier cannot be read there is no value, which the empty text in the rows
        // stands for.
        QCOMPARE(production_rules::plannedQuantity(yield, multiplier).value_or(QString()), planned);
    }

    void runLines()
    {
        const Json run = json::parse(R"({"reference":"PR-1","branch_name":"Lakeside","created_at":"not a time",)"
                                     R"("recipe_revision":2,"planned_quantity":"24","output_quantity":"23",)"
                                     R"("material_cost":"330","additional_cost":"40.005","total_cost":"370.005",)"
                                     R"("unit_cost":"16.08695","output_batch":"MZ-1","output_expiry":null})");
        // A creation time that cannot be parsed is shown as it stands, so the reference line is
        // still complete.
        QCOMPARE(production_rules::runReference(run), QStringLiteral("PR-1 · Lakeside · not a time"));
        QCOMPARE(production_rules::runQuantities(run), QStringLiteral("Recipe revision 2 · Planned 24 · Actual 23"));
        // 40.005 rounds up to 40.01 at two places, and the whole 330 is padded to 330.00.
        QCOMPARE(production_rules::runCosts(run), QStringLiteral("Materials: 330.00 · Other direct costs: 40.01"));
        // The unit cost has four places: 16.08695 rounds up to 16.0870 and keeps its last zero,
        // while the total has two.
        QCOMPARE(production_rules::runTotals(run), QStringLiteral("Total cost: 370.01 · Cost per finished unit: 16.0870"));
        QCOMPARE(production_rules::runBatch(run), QStringLiteral("Batch MZ-1 · Expiry not specified"));
        // Without a batch there is no line at all, whereas a missing expiry above is put into
        // words.
        QCOMPARE(production_rules::runBatch(json::parse(R"({"output_batch":null})")), QString());
    }

    void bodies()
    {
        // The name and the quantities are trimmed, and the quantities stay text so that no digits
        // are lost on the way.
        QCOMPARE(json::toText(production_rules::recipeBody("id", " Mandazi ", "p-out", " 24 ", {{"p-1", " 1.5 "}})),
                 QStringLiteral(R"({"id":"id","name":"Mandazi","output":"p-out","yield_quantity":"24",)"
                                R"("ingredients":[{"product":"p-1","quantity":"1.5"}]})"));
        try {
            production_rules::recipeBody("id", "x", "p-out", "1", {});
            // QFAIL leaves the test function, so it is reached just when no exception was thrown.
            QFAIL("a recipe without raw materials was built");
        } catch (const AppError &error) {
            QCOMPARE(error.text(), QStringLiteral("Choose a finished product and at least one raw material."));
        }
        const Json plain = json::parse(R"({"id":"rc-1","batch_tracking":false})");
        production_rules::RunInputs inputs{"b-1", " 1.5 ", " 18 ", " 0 ", " note ", "MZ-9", QDate(2030, 1, 2)};
        // This recipe does not track batches, so the batch number and the date typed above are
        // dropped: the one is sent empty, the other as null.
        QCOMPARE(json::toText(production_rules::runBody("run-1", plain, inputs)),
                 QStringLiteral(R"({"id":"run-1","recipe":"rc-1","branch":"b-1","scale":"1.5","output_quantity":"18",)"
                                R"("additional_cost":"0","notes":"note","batch_number":"","expires_on":null})"));
        const Json tracked = json::parse(R"({"id":"rc-2","batch_tracking":true})");
        // The same inputs with a tracked recipe let both values through, the date in
        // year-month-day form.
        const Json body = production_rules::runBody("run-2", tracked, inputs);
        QCOMPARE(json::textAt(body, "batch_number"), QStringLiteral("MZ-9"));
        QCOMPARE(json::textAt(body, "expires_on"), QStringLiteral("2030-01-02"));
        // Nothing else changes from the accepted run-2 inputs, so the missing branch is the one
        // reason for the refusal.
        inputs.branch.clear();
        try {
            production_rules::runBody("run-3", tracked, inputs);
            QFAIL("a run without a branch was built");
        } catch (const AppError &error) {
            QCOMPARE(error.text(), QStringLiteral("Choose the production branch."));
        }
    }
};

QTEST_GUILESS_MAIN(ProductionRulesTest)
#include "tst_production_rules.moc"
