/*
 * Checks local_time_text in both directions: server text to local display, and a picked local time
 * to the UTC text sent back. Each row names its zone, and the test sets that zone before
 * converting, so a row does not depend on the one before it.
 */
#include <QTest>

#include <ctime>

#include "base/util/local_time_text.h"

// Server times shown in the device's zone, with the zone pinned: one without summer time and
// one with it, on both sides of its change.
class LocalTimeTextTest : public QObject {
    Q_OBJECT

    static void useZone(const QByteArray &zone)
    {
        // TZ belongs to the whole process, and tzset() makes the C library take up the new value.
        // This function is not a slot, so Qt Test does not run it as a test.
        qputenv("TZ", zone);
        tzset();
    }

private Q_SLOTS:
    // The last row uses London, so Nairobi is set again once the tests are done.
    void cleanupTestCase() { useZone("Africa/Nairobi"); }

    void serverTimesShowInLocalTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Nairobi, milliseconds") << QByteArray("Africa/Nairobi") << "2026-03-01T06:30:00.120Z"
                                               << "2026-03-01 09:30:00.120";
        QTest::newRow("Nairobi, microseconds add three digits")
            << QByteArray("Africa/Nairobi") << "2026-03-01T06:30:00.123456Z" << "2026-03-01 09:30:00.123456";
        QTest::newRow("Nairobi, zero microseconds add nothing")
            << QByteArray("Africa/Nairobi") << "2026-03-01T06:30:00.250000Z" << "2026-03-01 09:30:00.250";
        // 21:00:05 UTC plus three hours passes midnight, so the date moves to 2 March.
        QTest::newRow("Nairobi, whole seconds") << QByteArray("Africa/Nairobi") << "2026-03-01T21:00:05Z"
                                                << "2026-03-02 00:00:05.000";
        QTest::newRow("offset written out") << QByteArray("Africa/Nairobi") << "2026-03-01T09:30:00.000+03:00"
                                            << "2026-03-01 09:30:00.000";
        QTest::newRow("London in winter") << QByteArray("Europe/London") << "2026-01-15T12:00:00.000Z"
                                          << "2026-01-15 12:00:00.000";
        QTest::newRow("London in summer") << QByteArray("Europe/London") << "2026-07-15T12:00:00.000Z"
                                          << "2026-07-15 13:00:00.000";
        QTest::newRow("not a time") << QByteArray("Africa/Nairobi") << "tomorrow" << "tomorrow";
    }
    void serverTimesShowInLocalTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, server);
        QFETCH(QString, shown);
        useZone(zone);
        QCOMPARE(local_time_text::fromServer(Json(server.toStdString())), shown);
    }

    void pickedTimesGoBackInUtc_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("local");
        QTest::addColumn<QString>("sent");
        QTest::newRow("Nairobi") << QByteArray("Africa/Nairobi") << QDateTime(QDate(2026, 3, 1), QTime(9, 0))
                                 << "2026-03-01T06:00:00.000Z";
        QTest::newRow("London summer") << QByteArray("Europe/London") << QDateTime(QDate(2026, 7, 1), QTime(9, 0))
                                       << "2026-07-01T08:00:00.000Z";
        QTest::newRow("London winter") << QByteArray("Europe/London") << QDateTime(QDate(2026, 12, 1), QTime(9, 0))
                                       << "2026-12-01T09:00:00.000Z";
    }
    void pickedTimesGoBackInUtc()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, local);
        QFETCH(QString, sent);
        useZone(zone);
        // The row's QDateTime was made before useZone ran for it. Only its date and time are
        // taken, and a new local time is built under the zone now in force: 09:00 in a London July
        // is sent as 08:00 UTC.
        QCOMPARE(local_time_text::utcIso(QDateTime(local.date(), local.time(), Qt::LocalTime)), sent);
        // The name must match the zone just set, so one remembered from an earlier row would fail.
        QCOMPARE(local_time_text::zoneName(), QString::fromLatin1(zone));
    }
};

QTEST_GUILESS_MAIN(LocalTimeTextTest)
#include "tst_local_time_text.moc"
