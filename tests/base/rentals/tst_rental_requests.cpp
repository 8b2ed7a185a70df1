#include <QTest>

#include "base/rentals/rental_amount.h"
#include "base/rentals/rental_requests.h"
#include "base/rentals/rental_settlement.h"
#include "base/util/app_error.h"

using namespace rental_requests;

// The request bodies of the rentals desk (key order and values as sent), the refusals of
// incomplete inputs, the start values of the security dialogs and the settlement hand-over.
class RentalRequestsTest : public QObject {
    Q_OBJECT
private:
    static UtcInstant at(const char *iso) { return *UtcInstant::parse(QString::fromLatin1(iso)); }
    static QString failure(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const AppError &error) {
            return error.text();
        }
        return QString();
    }
    const Json m_agreement = {{"id", "c-1"}, {"revision", 4}, {"starts_at", "2025-03-01T08:00:00Z"},
                              {"due_at", "2025-03-03T08:00:00Z"}};

private Q_SLOTS:
    void bodiesKeepTheirKeyOrder_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected");
        const Json line = {{"id", "l-1"}};
        QTest::newRow("reservation")
            << json::toBytes(reservation("r-1", QStringLiteral("b"), QStringLiteral("c"), {"z9", "a10", "a2"},
                                         at("2025-03-01T07:30:00Z"), at("2025-03-02T07:30:00.000250Z"), "  tent  "))
            << QByteArray(R"({"id":"r-1","branch":"b","customer":"c","assets":["a10","a2","z9"],)"
                          R"("starts_at":"2025-03-01T07:30:00.000Z","due_at":"2025-03-02T07:30:00.000250Z","notes":"tent"})");
        QTest::newRow("hand-over") << json::toBytes(custodyChange("op", m_agreement, " Out "))
                                   << QByteArray(R"({"operation_id":"op","revision":4,"note":"Out"})");
        QTest::newRow("return") << json::toBytes(lineReturn("op", m_agreement, line, "Back", "12.340", true))
                                << QByteArray(R"({"operation_id":"op","revision":4,"note":"Back","line":"l-1",)"
                                              R"("damage_charge":"12.34","maintenance":true})");
        QTest::newRow("substitution")
            << json::toBytes(substitution("op", m_agreement, line, QStringLiteral("a-9"), " Dented ", false, " Swap "))
            << QByteArray(R"({"operation_id":"op","revision":4,"line":"l-1","replacement":"a-9",)"
                          R"("original_condition":"Dented","maintenance":false,"reason":"Swap"})");
        QTest::newRow("extension")
            << json::toBytes(periodChange("op", m_agreement, true,
                                          {at("2025-03-03T08:00:00Z"), at("2025-03-01T08:00:00Z"), at("2025-03-04T08:00:00Z")},
                                          "Asked"))
            << QByteArray(R"({"operation_id":"op","revision":4,"reason":"Asked","due_at":"2025-03-04T08:00:00.000Z"})");
        QTest::newRow("rescheduling")
            << json::toBytes(periodChange("op", m_agreement, false,
                                          {at("2025-03-03T08:00:00Z"), at("2025-03-02T08:00:00Z"), at("2025-03-04T08:00:00Z")},
                                          "Asked"))
            << QByteArray(R"({"operation_id":"op","revision":4,"reason":"Asked","starts_at":"2025-03-02T08:00:00.000Z",)"
                          R"("due_at":"2025-03-04T08:00:00.000Z"})");
        QTest::newRow("security, bank, no reference")
            << json::toBytes(securityMovement("d", false, "5000.00", "bank", "", std::nullopt))
            << QByteArray(R"({"id":"d","kind":"received","amount":"5000","method":"bank","reference":"","shift":null})");
        QTest::newRow("refund in cash") << json::toBytes(securityMovement("d", true, "1e3", "cash", " x ", QStringLiteral("s1")))
                                        << QByteArray(R"({"id":"d","kind":"refunded","amount":"1000","method":"cash",)"
                                                      R"("reference":"x","shift":"s1"})");
        AssetInputs asset;
        asset.branch = QStringLiteral("b");
        asset.tag = QStringLiteral(" MT-9 ");
        asset.name = QStringLiteral("Tent");
        asset.charge = QStringLiteral("12.30");
        asset.billingPeriod = QStringLiteral("week");
        QTest::newRow("asset without serial")
            << json::toBytes(assetRegistration("a", asset))
            << QByteArray(R"({"id":"a","branch":"b","tag":"MT-9","name":"Tent","description":"","daily_rate":"12.3",)"
                          R"("late_daily_rate":"0","billing_period":"week","late_billing_period":"day","required_deposit":"0"})");
        asset.allocateSerial = true;
        asset.serial = QStringLiteral("u-1");
        const QByteArray withSerial = json::toBytes(assetRegistration("a", asset));
        QTest::newRow("asset with serial, last") << withSerial.mid(withSerial.indexOf("\"required_deposit\""))
                                                 << QByteArray(R"("required_deposit":"0","stock_serial":"u-1"})");
        const Json held = {{"id", "x"}, {"revision", 7}, {"daily_rate", "100.00"}, {"late_daily_rate", "150.00"},
                           {"required_deposit", "900.00"}, {"billing_period", "hour"}};
        QTest::newRow("future rates") << json::toBytes(futureRates(held, ratesOf(held)))
                                      << QByteArray(R"({"revision":7,"daily_rate":"100","late_daily_rate":"150",)"
                                                    R"("required_deposit":"900","billing_period":"hour","late_billing_period":"day"})");
        QTest::newRow("retire from maintenance") << json::toBytes(assetState("op", held, "retired", ""))
                                                 << QByteArray(R"({"operation_id":"op","revision":7,"status":"retired","note":""})");
        QTest::newRow("charge service") << json::toBytes(chargeService("16", true))
                                        << QByteArray(R"({"create_service":true,"tax_rate":"16","tax_inclusive":true})");
        QTest::newRow("dispatch") << json::toBytes(dispatch("t", held, QStringLiteral("b2"), " Boxed "))
                                  << QByteArray(R"({"id":"t","asset":"x","destination":"b2","revision":7,"note":"Boxed"})");
        QTest::newRow("receipt") << json::toBytes(fleetCompletion("op", held, true, true, " Fine "))
                                 << QByteArray(R"({"operation_id":"op","revision":7,"physical_receipt_confirmed":true,)"
                                               R"("maintenance":true,"note":"Fine"})");
    }
    void bodiesKeepTheirKeyOrder()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        QCOMPARE(body, expected);
    }

    void incompleteInputsAreRefused_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("due before start") << 0 << "Choose branch, customer, assets and a valid return time.";
        QTest::newRow("no assets") << 1 << "Choose branch, customer, assets and a valid return time.";
        QTest::newRow("empty note") << 2 << "Enter a custody or condition note.";
        QTest::newRow("damage 25.505") << 3 << RentalAmountRefusal;
        QTest::newRow("no replacement") << 4 << "Choose the replacement and record the original condition and approval reason.";
        QTest::newRow("extension not later") << 5 << "Enter the customer-approved reason and a valid later due time.";
        QTest::newRow("serial not chosen") << 6
                                           << "Choose a branch and enter an asset tag/name; select its stock serial when allocating stock.";
        QTest::newRow("hire charge 12.345") << 7 << RentalAmountRefusal;
        QTest::newRow("no destination") << 8 << "Select a branch and enter the dispatch note.";
        QTest::newRow("not inspected") << 9 << "Confirm physical arrival and enter its condition.";
        QTest::newRow("security -1000") << 10 << RentalAmountRefusal;
    }
    void incompleteInputsAreRefused()
    {
        QFETCH(int, which);
        QFETCH(QString, refusal);
        const Json line = {{"id", "l"}};
        AssetInputs asset;
        asset.branch = QStringLiteral("b");
        asset.tag = asset.name = QStringLiteral("x");
        const std::function<void()> calls[] = {
            [&] { reservation("r", QStringLiteral("b"), QStringLiteral("c"), {"a"}, at("2025-03-02T00:00:00Z"), at("2025-03-01T00:00:00Z"), ""); },
            [&] { reservation("r", QStringLiteral("b"), QStringLiteral("c"), {}, at("2025-03-01T00:00:00Z"), at("2025-03-02T00:00:00Z"), ""); },
            [&] { custodyChange("op", m_agreement, "   "); },
            [&] { lineReturn("op", m_agreement, line, "Back", "25.505", false); },
            [&] { substitution("op", m_agreement, line, std::nullopt, "x", false, "y"); },
            [&] { periodChange("op", m_agreement, true, {at("2025-03-03T08:00:00Z"), at("2025-03-01T08:00:00Z"), at("2025-03-03T08:00:00Z")}, "ok"); },
            [&] { AssetInputs a = asset; a.allocateSerial = true; assetRegistration("a", a); },
            [&] { AssetInputs a = asset; a.charge = QStringLiteral("12.345"); assetRegistration("a", a); },
            [&] { dispatch("t", m_agreement, std::nullopt, "note"); },
            [&] { fleetCompletion("op", m_agreement, false, false, "note"); },
            [&] { securityMovement("d", false, rental_settlement::depositStart(Json{{"required_deposit", "5000"}, {"deposit_balance", "6000"}}, false), "cash", "", std::nullopt); },
        };
        QCOMPARE(failure(calls[which]), refusal);
    }

    void periodChangesStartFromNow()
    {
        const UtcInstant now = at("2025-03-03T07:50:00Z");
        // Extending a hire due in 10 minutes proposes 24 hours after the old due.
        const Json dueSoon = {{"starts_at", "2025-03-01T08:00:00Z"}, {"due_at", "2025-03-03T08:00:00Z"}};
        QCOMPARE(periodChangeStart(dueSoon, true, now)->newDue.isoText(), QStringLiteral("2025-03-04T08:00:00.000Z"));
        // Due a minute ago: no dialog.
        QVERIFY(!periodChangeStart(dueSoon, true, at("2025-03-03T08:01:00Z")));
        // A reservation whose start and due are past: now, and now + 24 hours.
        const std::optional<PeriodChange> late = periodChangeStart(dueSoon, false, at("2025-03-05T00:00:00Z"));
        QCOMPARE(late->newStart, at("2025-03-05T00:00:00Z"));
        QCOMPARE(late->newDue, at("2025-03-06T00:00:00Z"));
        // A future reservation keeps its own times.
        const std::optional<PeriodChange> ahead = periodChangeStart(dueSoon, false, at("2025-02-01T00:00:00Z"));
        QCOMPARE(ahead->newStart, at("2025-03-01T08:00:00Z"));
        QCOMPARE(ahead->newDue, at("2025-03-03T08:00:00Z"));
    }

    void securityStartsAtWhatIsOwed_data()
    {
        QTest::addColumn<QString>("required");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("receive");
        QTest::addColumn<QString>("refund");
        QTest::newRow("part held") << "5000" << "2000" << "3000" << "2000";
        QTest::newRow("more than required") << "5000.00" << "6000.00" << "-1000" << "6000";
        QTest::newRow("nothing held") << "2500.50" << "0.00" << "2500.5" << "0";
    }
    void securityStartsAtWhatIsOwed()
    {
        QFETCH(QString, required);
        QFETCH(QString, held);
        QFETCH(QString, receive);
        QFETCH(QString, refund);
        const Json agreement = {{"required_deposit", json::toStd(required)}, {"deposit_balance", json::toStd(held)}};
        QCOMPARE(rental_settlement::depositStart(agreement, false), receive);
        QCOMPARE(rental_settlement::depositStart(agreement, true), refund);
    }

    void settleAcceptsAmountsWithinBalanceAndTotal_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("accepted");  // empty: refused
        QTest::newRow("balance above total") << "4500.00" << "6000.00" << "4500" << "4500" << "4500.00";
        QTest::newRow("balance below total") << "4500.00" << "1000.00" << "1000" << "1000" << "1000.00";
        QTest::newRow("zero") << "4500.00" << "1000.00" << "1000" << "0" << "0.00";
        QTest::newRow("exponent, handed over plainly") << "4500.00" << "1000.00" << "1000" << "1e3" << "1000.00";
        QTest::newRow("three places") << "4500.00" << "1000.00" << "1000" << "1000.005" << "";
        QTest::newRow("negative") << "4500.00" << "1000.00" << "1000" << "-1" << "";
        QTest::newRow("above the balance") << "4500.00" << "1000.00" << "1000" << "1000.01" << "";
        QTest::newRow("above the total") << "4500.00" << "6000.00" << "4500" << "4500.01" << "";
        QTest::newRow("not a number") << "4500.00" << "6000.00" << "4500" << "all" << "";
    }
    void settleAcceptsAmountsWithinBalanceAndTotal()
    {
        QFETCH(QString, total);
        QFETCH(QString, balance);
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(QString, accepted);
        const Json agreement = {{"id", "c-1"}, {"lines", Json::array({{{"tag", "A"}}, {{"tag", "B"}}})},
                                {"quote", {{"hire", "4000.00"}, {"late", "0"}, {"damage", "500.00"}, {"total", json::toStd(total)}}},
                                {"deposit_balance", json::toStd(balance)},
                                {"charge_line", {{"product", "svc"}, {"unit_price", json::toStd(total)}}}};
        const rental_settlement::SettleFigures figures = rental_settlement::settleFigures(agreement);
        QCOMPARE(figures.start(), start);
        const std::optional<Decimal> security = figures.accept(typed);
        QCOMPARE(security.has_value(), !accepted.isEmpty());
        if (!security)
            return;
        const Json map = rental_settlement::handOverMap(agreement, *security);
        QCOMPARE(json::textAt(map, "deposit_to_apply"), accepted);
        QCOMPARE(json::textAt(map, "_kind"), QStringLiteral("rental"));
        QCOMPARE(json::toBytes(json::at(map, "lines")), json::toBytes(Json::array({agreement.at("charge_line")})));
        QCOMPARE(map.begin().key(), std::string("id"));
    }

    void unreadableFiguresGiveAClearError()
    {
        QCOMPARE(failure([] { rental_settlement::settleFigures(Json{{"deposit_balance", "10"}}); }),
                 QStringLiteral("This agreement has no fee total. Refresh the list and try again."));
        QCOMPARE(failure([] { rental_settlement::settleFigures(Json{{"quote", {{"total", "10"}}}, {"deposit_balance", "ten"}}); }),
                 QStringLiteral("This agreement's security balance could not be read. Refresh the list and try again."));
        QVERIFY(!failure([] { rental_settlement::handOverMap(Json{{"id", "c"}}, Decimal(0)); }).isEmpty());
    }
};

QTEST_GUILESS_MAIN(RentalRequestsTest)
#include "tst_rental_requests.moc"
