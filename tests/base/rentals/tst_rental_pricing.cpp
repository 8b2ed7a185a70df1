/*
 * Checks how hire charges are counted and worded, from the number of started periods up to the
 * proposal texts shown in the dialogs, and how typed money is turned into the text that is sent. A
 * charge is the rate times the started periods, summed over the lines, so the period table comes
 * first and the later totals build on it. Errors are compared by their text through the failure()
 * helper. The local zone is one with clock changes, to show that counting uses elapsed time.
 */
#include <QTest>

#include <ctime>

#include "base/rentals/rental_amount.h"
#include "base/rentals/rental_pricing.h"
#include "base/util/app_error.h"

// Billing periods, started-period counts in whole microseconds, rate texts, the proposals of the
// reservation and period-change dialogs, and the desk's money input.
class RentalPricingTest : public QObject {
    Q_OBJECT
private:
    // The text has to be a valid time, because the parsed result is dereferenced without a check.
    static UtcInstant at(const char *iso) { return *UtcInstant::parse(QString::fromLatin1(iso)); }
    static Json asset(const char *id, const char *rate, const char *period)
    {
        return Json{{"id", id}, {"daily_rate", rate}, {"billing_period", period}};
    }
    // Runs the call and returns the text of its AppError, or a null string if nothing was thrown.
    // Other exception types pass through and fail the test.
    static QString failure(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const AppError &error) {
            return error.text();
        }
        return QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Counts are elapsed time: a clock change in the local zone must not move them.
        qputenv("TZ", "Europe/Berlin");
        // Needed for the rows without an offset, which are read as local time in the zone set
        // above.
        tzset();
    }

    void startedPeriods_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("periods");
        // No elapsed time means no period, and the next row shows that a negative span gives 0
        // too, not a negative count.
        QTest::newRow("end equals start") << "2025-03-01T10:00:00Z" << "2025-03-01T10:00:00Z" << "hour" << 0LL;
        QTest::newRow("end before start") << "2025-03-01T10:00:00Z" << "2025-03-01T09:00:00Z" << "day" << 0LL;
        // A period counts in full as soon as it has started, so a single microsecond costs a whole
        // hour.
        QTest::newRow("hour + 1 µs") << "2025-03-01T10:00:00Z" << "2025-03-01T10:00:00.000001Z" << "hour" << 1LL;
        // An exact multiple does not start another period: two hours are 2, and one microsecond
        // more makes 3.
        QTest::newRow("two hours exactly") << "2025-03-01T10:00:00Z" << "2025-03-01T12:00:00Z" << "hour" << 2LL;
        QTest::newRow("two hours + 1 µs") << "2025-03-01T10:00:00Z" << "2025-03-01T12:00:00.000001Z" << "hour" << 3LL;
        QTest::newRow("day − 1 µs") << "2025-03-01T10:00:00Z" << "2025-03-02T09:59:59.999999Z" << "day" << 1LL;
        QTest::newRow("day exactly") << "2025-03-01T10:00:00Z" << "2025-03-02T10:00:00Z" << "day" << 1LL;
        QTest::newRow("day + 1 µs") << "2025-03-01T10:00:00Z" << "2025-03-02T10:00:00.000001Z" << "day" << 2LL;
        QTest::newRow("24 h and a second") << "2025-03-01T10:00:00Z" << "2025-03-02T10:00:01Z" << "day" << 2LL;
        QTest::newRow("null key is a day") << "2025-03-01T10:00:00Z" << "2025-03-03T10:00:00Z" << "" << 2LL;
        QTest::newRow("week exactly") << "2025-03-01T10:00:00Z" << "2025-03-08T10:00:00Z" << "week" << 1LL;
        QTest::newRow("week + 1 µs") << "2025-03-01T10:00:00Z" << "2025-03-08T10:00:00.000001Z" << "week" << 2LL;
        // 1 to 31 March is 30 days of 24 hours, exactly one period. The next row is one day longer
        // and starts a second, so the key means a fixed 720 hours and not a calendar month.
        QTest::newRow("720 hours exactly") << "2025-03-01T00:00:00Z" << "2025-03-31T00:00:00Z" << "30_days" << 1LL;
        QTest::newRow("31 calendar days") << "2025-03-01T00:00:00Z" << "2025-04-01T00:00:00Z" << "30_days" << 2LL;
        // 12:00 to 12:00 local across the spring change in Berlin is 23 elapsed hours.
        QTest::newRow("across daylight saving, hours") << "2025-03-29 12:00:00" << "2025-03-30 12:00:00" << "hour" << 23LL;
        // The 23 hours do not fill a day, but the day has started and counts as 1.
        QTest::newRow("across daylight saving, a day") << "2025-03-29 12:00:00" << "2025-03-30 12:00:00" << "day" << 1LL;
        // 13:00 at +03:00 is 10:00Z, so the span is one hour and a microsecond, which starts a
        // second hour.
        QTest::newRow("offset times") << "2025-03-01T13:00:00+03:00" << "2025-03-01T11:00:00.000001Z" << "hour" << 2LL;
    }
    void startedPeriods()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, key);
        QFETCH(qint64, periods);
        // An empty key column becomes JSON null, the form in which a record without a period
        // arrives.
        const Json periodKey = key.isEmpty() ? Json() : Json(json::toStd(key));
        QCOMPARE(rentalPeriodsBetween(*UtcInstant::parse(start), *UtcInstant::parse(end), periodKey), periods);
    }

    void unknownKeysFailWithTheirOwnTexts()
    {
        QCOMPARE(rentalPeriodLabel(Json()), QStringLiteral("24 hours"));
        QCOMPARE(rentalPeriodLabel(Json("30_days")), QStringLiteral("30 days (720 hours)"));
        QCOMPARE(failure([] { rentalPeriodLabel(Json("month")); }),
                 QStringLiteral("Unknown rental billing period. Refresh the application."));
        // A value of the wrong type, here a number, must give the same message as an unknown word
        // and not a JSON type error.
        QCOMPARE(failure([] { rentalPeriodLabel(Json(7)); }),
                 QStringLiteral("Unknown rental billing period. Refresh the application."));
        // Counting gives a shorter text than the label does, without the advice to refresh, so the
        // two messages must not be merged.
        QCOMPARE(failure([] { rentalPeriodsBetween(at("2025-03-01T10:00:00Z"), at("2025-03-02T10:00:00Z"), Json("month")); }),
                 QStringLiteral("Unknown rental billing period."));
    }

    void rateTextShowsTheRecordsOwnRates()
    {
        QCOMPARE(rateDescription(Json{{"daily_rate", "500.00"}, {"billing_period", "week"}, {"late_daily_rate", "90"},
                                      {"late_billing_period", "hour"}}),
                 QStringLiteral("Rate 500.00 / 7 days · Late 90 / Hour (60 minutes)"));
        // Rate goes before daily_rate and late_rate before late_daily_rate: 12 and 3 are shown,
        // not 10 and 2. With no period given, both read 24 hours.
        QCOMPARE(rateDescription(Json{{"rate", "12"}, {"daily_rate", "10"}, {"late_rate", "3"}, {"late_daily_rate", "2"}}),
                 QStringLiteral("Rate 12 / 24 hours · Late 3 / 24 hours"));
    }

    void reservationOfTwoAssetsIsTheWorkedExample()
    {
        // Asset c is listed but never selected, so its 9999 would show up at once if the total
        // covered the whole list.
        const Json assets = Json::array({asset("a", "1500", "day"), asset("b", "200", "hour"), asset("c", "9999", "day")});
        const rental_pricing::ReservationProposal proposal(assets);
        const UtcInstant start = at("2025-03-01T08:00:00Z");
        const UtcInstant due = at("2025-03-02T09:30:00Z");
        // The hire lasts 25.5 hours. Asset a starts 2 days at 1500, which is 3000; asset b starts
        // 26 hours at 200, which is 5200. Together that is 8200.
        QCOMPARE(proposal.total({"a", "b"}, start, due), Decimal(8200));
        QCOMPARE(proposal.line({"a", "b"}, start, due),
                 QStringLiteral("Proposed hire charge: 8200.00 at the listed rates, before any additional tax. Each "
                                "started period is charged in full. The saved agreement confirms the final tax and "
                                "security amounts."));
        // With nothing selected the line still appears, with a charge of zero.
        QVERIFY(proposal.line({}, start, due).startsWith(QStringLiteral("Proposed hire charge: 0.00 ")));
    }

    void proposalReadsRateWhenDailyRateIsMissing()
    {
        const Json assets = Json::array({Json{{"id", "old"}, {"rate", "900.00"}, {"billing_period", "day"}}});
        const rental_pricing::ReservationProposal proposal(assets);
        // Two days exactly at 900.00 make 1800, taken from rate because the record has no
        // daily_rate.
        QCOMPARE(proposal.total({"old"}, at("2025-03-01T08:00:00Z"), at("2025-03-03T08:00:00Z")), Decimal(1800));
    }

    void proposalFailsOnlyItsOwnLine()
    {
        // One asset has an unknown period and the other a rate that is no number. Building the
        // proposal must still succeed, as the problem matters only once such an asset is selected.
        const Json assets = Json::array({asset("a", "1500", "month"), asset("b", "abc", "day")});
        const rental_pricing::ReservationProposal proposal(assets);
        const UtcInstant start = at("2025-03-01T08:00:00Z");
        // line() returns the error text in place of the proposal and does not throw, so the dialog
        // can go on showing it.
        QCOMPARE(proposal.line({"a"}, start, start.plusSeconds(60)), QStringLiteral("Unknown rental billing period."));
        QVERIFY(!proposal.line({"b"}, start, start.plusSeconds(60)).startsWith(QStringLiteral("Proposed")));
        QVERIFY(proposal.line({}, start, start.plusSeconds(60)).startsWith(QStringLiteral("Proposed")));
    }

    void extensionKeepsReturnedLinesBilled()
    {
        const Json agreement = {
            {"deposit_balance", "3000.00"},
            {"charge_line", {{"tax_inclusive", true}}},
            {"lines", Json::array({{{"daily_rate", "1000"}, {"billing_period", "day"}, {"billed_periods", 2},
                                    {"returned_at", "2025-03-02T08:00:00Z"}, {"starts_at", "2025-03-01T08:00:00Z"}},
                                   {{"daily_rate", "1000"}, {"billing_period", "day"}, {"booked_days", 1},
                                    {"returned_at", nullptr}, {"starts_at", "2025-03-01T08:00:00Z"}}})},
        };
        const UtcInstant newDue = at("2025-03-04T08:00:00Z");
        // The returned line keeps its 2 billed periods, 2000, which added to the open line's 3000
        // gives 5000. The start passed here lies after the new due time, so the total would differ
        // if an extension used it.
        QCOMPARE(rental_pricing::changeTotal(agreement, true, at("2025-03-05T00:00:00Z"), newDue), Decimal(5000));
        QCOMPARE(rental_pricing::changeProposalLine(agreement, true, at("2025-03-05T00:00:00Z"), newDue),
                 QStringLiteral("Proposed hire charge: 5000.00 (rates include tax). Existing return/damage charges stay "
                                "on the agreement. Security held: 3000.00 — unchanged."));
        // Rescheduling recounts every line from the new start.
        QCOMPARE(rental_pricing::changeTotal(agreement, false, at("2025-03-03T08:00:00Z"), newDue), Decimal(2000));
    }

    void amountIsTheShortestTextOfAMoneyValue_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");  // empty: refused
        QTest::newRow("trailing zero") << "12.50" << "12.5";
        QTest::newRow("zeros dropped") << "1.230" << "1.23";
        QTest::newRow("zero") << "0.00" << "0";
        // Exponent form is accepted as input but is written out as plain digits.
        QTest::newRow("exponent") << "1e2" << "100";
        QTest::newRow("blanks around") << "  12.340 " << "12.34";
        // A third decimal place that is not zero is refused, not rounded, whereas 1.230 above
        // passes because its last digit is zero.
        QTest::newRow("three places") << "12.345" << "";
        QTest::newRow("negative") << "-1" << "";
        QTest::newRow("empty") << "" << "";
        // A decimal comma is refused as well, so 12,5 is not read as 12.5 or 125.
        QTest::newRow("not a number") << "12,5" << "";
    }
    void amountIsTheShortestTextOfAMoneyValue()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        // An empty expectation means a refusal, and all refused inputs share one text. Zero is not
        // among them: it is sent as "0".
        if (sent.isEmpty())
            QCOMPARE(failure([&] { rentalAmount(typed); }), RentalAmountRefusal);
        else
            QCOMPARE(rentalAmount(typed), sent);
    }
};

QTEST_GUILESS_MAIN(RentalPricingTest)
#include "tst_rental_pricing.moc"
