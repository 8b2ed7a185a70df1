/*
 * Exercises time parsing, page address checks, form encoding and document names through Qt Test
 * tables and a few direct comparisons. Times are parsed to an instant, written out as UTC and as
 * Nairobi time, then parsed again to show that nothing is lost. Addresses are either handed back
 * unchanged or refused with a FormatError. The zone set in initTestCase must be in place before a
 * time is read or shown.
 */
#include <QTest>

#include <ctime>

#include "base/util/document_name.h"
#include "base/util/form_query.h"
#include "base/util/page_address.h"
#include "base/util/utc_instant.h"
#include "core/format_error.h"

// The small pieces the desks share: microsecond instants and their texts, the next-page address
// rule, form query text and file-system-safe document names.
class DeskHelpersTest : public QObject {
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
        QTest::addColumn<QString>("local");
        QTest::newRow("milliseconds") << "2025-03-04T06:15:00.120Z" << "2025-03-04T06:15:00.120Z" << "2025-03-04 09:15:00.120";
        QTest::newRow("microseconds") << "2025-03-04T06:15:00.123456Z" << "2025-03-04T06:15:00.123456Z"
                                      << "2025-03-04 09:15:00.123456";
        QTest::newRow("offset") << "2025-03-04T09:15:00+03:00" << "2025-03-04T06:15:00.000Z" << "2025-03-04 09:15:00.000";
        // Digits past the sixth are cut, not rounded: .1234569 gives .123456, where rounding would
        // give .123457.
        QTest::newRow("nanoseconds cut") << "2025-03-04T06:15:00.1234569Z" << "2025-03-04T06:15:00.123456Z"
                                         << "2025-03-04 09:15:00.123456";
        QTest::newRow("no zone is local") << "2025-03-04 09:15" << "2025-03-04T06:15:00.000Z" << "2025-03-04 09:15:00.000";
        // One microsecond before the epoch is below zero when counted from 1970, so a split into
        // seconds and fraction has to round down. Three hours later it is 02:59:59.999999 on 1
        // January.
        QTest::newRow("before the epoch") << "1969-12-31T23:59:59.999999Z" << "1969-12-31T23:59:59.999999Z"
                                          << "1970-01-01 02:59:59.999999";
    }
    void instantsKeepMicroseconds()
    {
        QFETCH(QString, text);
        QFETCH(QString, iso);
        QFETCH(QString, local);
        const std::optional<UtcInstant> instant = UtcInstant::parse(text);
        // QVERIFY returns from the slot on failure, so the optional is not dereferenced when
        // parsing gave nothing.
        QVERIFY(instant);
        QCOMPARE(instant->isoText(), iso);
        QCOMPARE(instant->localText(), local);
        // The row's own text may have an offset or extra digits; the UTC text must read back as
        // the same instant, microseconds included.
        QCOMPARE(UtcInstant::parse(instant->isoText()), instant);
    }

    void notATimeIsShownAsSent()
    {
        // Month 13 has the right shape but is no date, so parse must check ranges as well as
        // layout.
        QVERIFY(!UtcInstant::parse(u"2025-13-01T00:00:00Z"));
        QVERIFY(!UtcInstant::parse(u"soon"));
        QCOMPARE(localTimeText(Json("soon")), QStringLiteral("soon"));
        // A null value has no text to fall back on, so it shows as an empty string.
        QCOMPARE(localTimeText(Json()), QString());
    }

    void nextAddressesStayOnTheServer_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("followed");
        QTest::newRow("relative") << "/api/x/?page=2" << true;
        QTest::newRow("same origin") << "https://api.example.com/api/x/?page=2" << true;
        QTest::newRow("same origin, default port") << "https://api.example.com:443/api/x/" << true;
        QTest::newRow("another host") << "https://evil.example.com/api/x/" << false;
        QTest::newRow("another scheme") << "http://api.example.com/api/x/" << false;
        QTest::newRow("another port") << "https://api.example.com:8443/api/x/" << false;
        QTest::newRow("scheme-relative elsewhere") << "//evil.example.com/api/x/" << false;
    }
    void nextAddressesStayOnTheServer()
    {
        QFETCH(QString, next);
        QFETCH(bool, followed);
        const QString base = QStringLiteral("https://api.example.com");
        if (followed) {
            // The address comes back exactly as given: a relative path is not completed and an
            // explicit :443 is not removed.
            QCOMPARE(checkedPageAddress(base, next, QStringLiteral("Invalid pagination address.")), next);
            return;
        }
        try {
            checkedPageAddress(base, next, QStringLiteral("Invalid pagination address."));
            // QFAIL records the failure and returns. A refusal goes to the catch below instead,
            // where the error text must be the message the caller passed in.
            QFAIL("followed");
        } catch (const FormatError &error) {
            QCOMPARE(error.text(), QStringLiteral("Invalid pagination address."));
        }
    }

    void formQueryWritesSpacesAsPlus()
    {
        QCOMPARE(formQueryComponent(QStringLiteral("gas cylinder")), QStringLiteral("gas+cylinder"));
        QCOMPARE(formQueryComponent(QStringLiteral("a+b=c&d")), QStringLiteral("a%2Bb%3Dc%26d"));
        QCOMPARE(formQueryComponent(QStringLiteral("Wanjikũ")), QStringLiteral("Wanjik%C5%A9"));
    }

    void documentNamesAreSafe_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "TAVOLY_HIRE-0001" << "TAVOLY_HIRE-0001";
        // Only the slash and the colon are replaced here; the dots stay, since with no separator
        // left they cannot name a parent folder.
        QTest::newRow("path and colon") << "TAVOLY_../HIRE:7" << "TAVOLY_.._HIRE_7";
        QTest::newRow("spaces and quotes") << "TAVOLY_A \"B\"" << "TAVOLY_A__B_";
        QTest::newRow("only dots") << ".." << "document";
        QTest::newRow("empty") << "" << "document";
    }
    void documentNamesAreSafe()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(safeDocumentName(name), safe);
    }
};

QTEST_GUILESS_MAIN(DeskHelpersTest)
#include "tst_desk_helpers.moc"
