/*
 * Checks UtcInstant: text is parsed to a moment, written as UTC, converted to a local QDateTime
 * and parsed again from its own UTC text. The UTC text keeps microseconds, while the local text
 * ends at milliseconds because that is all a QDateTime holds. Nairobi is set first, since text
 * without a zone is read as local time.
 */
#include <QTest>

#include <ctime>

#include "base/util/local_time_text.h"
#include "base/util/utc_instant.h"

// Moments to the microsecond: reading ISO-8601 with a zone, an offset or none (local time),
// and the UTC text request bodies carry.
class UtcInstantTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TZ", "Africa/Nairobi");
        tzset();
    }

    void instantsKeepMicroseconds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("local");  // to the millisecond
        QTest::newRow("milliseconds") << "2025-03-04T06:15:00.120Z" << "2025-03-04T06:15:00.120Z" << "2025-03-04 09:15:00.120";
        QTest::newRow("microseconds") << "2025-03-04T06:15:00.123456Z" << "2025-03-04T06:15:00.123456Z"
                                      << "2025-03-04 09:15:00.123";
        QTest::newRow("offset") << "2025-03-04T09:15:00+03:00" << "2025-03-04T06:15:00.000Z" << "2025-03-04 09:15:00.000";
        // The seventh digit is cut rather than rounded, and the local text then drops 456 as well.
        QTest::newRow("nanoseconds cut") << "2025-03-04T06:15:00.1234569Z" << "2025-03-04T06:15:00.123456Z"
                                         << "2025-03-04 09:15:00.123";
        QTest::newRow("no zone is local") << "2025-03-04 09:15" << "2025-03-04T06:15:00.000Z" << "2025-03-04 09:15:00.000";
        // This is one microsecond before the epoch. The local milliseconds must round down to
        // .999; cutting towards zero would give 03:00:00.000.
        QTest::newRow("before the epoch") << "1969-12-31T23:59:59.999999Z" << "1969-12-31T23:59:59.999999Z"
                                          << "1970-01-01 02:59:59.999";
    }
    void instantsKeepMicroseconds()
    {
        QFETCH(QString, text);
        QFETCH(QString, iso);
        QFETCH(QString, local);
        const std::optional<UtcInstant> instant = UtcInstant::parse(text);
        QVERIFY(instant);
        QCOMPARE(instant->isoText(), iso);
        QCOMPARE(local_time_text::of(instant->toLocal()), local);
        QCOMPARE(UtcInstant::parse(instant->isoText()), instant);
    }

    void notATimeReadsAsNothing()
    {
        QVERIFY(!UtcInstant::parse(u"2025-13-01T00:00:00Z"));
        QVERIFY(!UtcInstant::parse(u"soon"));
        QVERIFY(!UtcInstant::fromJson(Json()));
        // A number is not read as a count of seconds or milliseconds; fromJson gives nothing for
        // it, as for null.
        QVERIFY(!UtcInstant::fromJson(Json(12)));
    }
};

QTEST_GUILESS_MAIN(UtcInstantTest)
#include "tst_utc_instant.moc"
