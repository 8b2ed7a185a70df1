/*
 * Checks four shared helpers against tables of input and expected output: which pagination
 * addresses are followed, how text is form-encoded, how ISO times appear in local time, and how a
 * document name is made fit for a file system. Qt Test calls a _data function first and then runs
 * the slot of the same name once per row. The zone is fixed before the tests, and the expected
 * local times depend on it.
 */
#include <QTest>

#include "base/util/document_name.h"
#include "base/util/form_query.h"
#include "base/util/local_time_text.h"
#include "base/util/next_page_address.h"
#include "core/format_error.h"

// The small pieces the desks share: the next page they follow, form-encoded search text, times
// with microseconds and document names made from records.
class DeskAddressesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the other tests. tzset() makes the C library read TZ again, so 10:00 UTC is
    // expected as 13:00 whatever zone the machine has.
    void initTestCase()
    {
        qputenv("TZ", "Africa/Nairobi");  // UTC+3, no daylight saving
        tzset();
    }

    void nextPage_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("followed");  // empty: refused
        const QString base = QStringLiteral("https://api.example.com");
        QTest::newRow("path") << "/api/x/?page=2" << "/api/x/?page=2";
        QTest::newRow("same origin") << "https://api.example.com/api/x/?page=2" << "https://api.example.com/api/x/?page=2";
        QTest::newRow("default port") << "https://api.example.com:443/api/x/" << "https://api.example.com:443/api/x/";
        QTest::newRow("other host") << "https://evil.example.com/api/x/" << "";
        QTest::newRow("other scheme") << "http://api.example.com/api/x/" << "";
        QTest::newRow("other port") << "https://api.example.com:8443/api/x/" << "";
        // With no scheme written, https would come from the base, yet the host still differs and
        // the address is refused.
        QTest::newRow("scheme-relative host") << "//evil.example.com/api/x/" << "";
    }
    void nextPage()
    {
        QFETCH(QString, next);
        QFETCH(QString, followed);
        try {
            QCOMPARE(nextPageAddress(next, QStringLiteral("https://api.example.com")), followed);
            // Reached only when nothing was thrown. An empty result would equal an empty followed
            // and pass the comparison above, so this line makes a refused row fail unless
            // FormatError is thrown.
            QVERIFY2(!followed.isEmpty(), "a foreign address was followed");
        } catch (const FormatError &error) {
            QVERIFY(followed.isEmpty());
            QCOMPARE(error.text(), QStringLiteral("Invalid pagination address"));
        }
    }

    void formEncoding()
    {
        QCOMPARE(formEncoded(QStringLiteral("Room 12")), QStringLiteral("Room+12"));
        // A plus in the text must become %2B because a bare plus stands for a space.
        QCOMPARE(formEncoded(QStringLiteral("a+b&c=d")), QStringLiteral("a%2Bb%26c%3Dd"));
        QCOMPARE(formEncoded(QStringLiteral("café")), QStringLiteral("caf%C3%A9"));
    }

    void localTime_data()
    {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("shown");
        QTest::newRow("utc, whole seconds") << "2024-03-01T10:00:00Z" << "2024-03-01 13:00:00.000";
        QTest::newRow("microseconds") << "2024-03-01T10:00:00.123456Z" << "2024-03-01 13:00:00.123456";
        QTest::newRow("zero microseconds dropped") << "2024-03-01T10:00:00.250000Z" << "2024-03-01 13:00:00.250";
        // 10:00:00.5 at +01:00 is 09:00:00.5 UTC, which is 12:00:00.500 in Nairobi.
        QTest::newRow("offset") << "2024-03-01T10:00:00.5+01:00" << "2024-03-01 12:00:00.500";
        QTest::newRow("no zone is local") << "2024-03-01T10:00:00.001002" << "2024-03-01 10:00:00.001002";
        QTest::newRow("not a time") << "yesterday" << "yesterday";
    }
    void localTime()
    {
        QFETCH(QString, iso);
        QFETCH(QString, shown);
        QCOMPARE(localTimeText(iso), shown);
    }

    void documentNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "TAVOLY_ST-00001.pdf" << "TAVOLY_ST-00001.pdf";
        // The leading dots are dropped and each separator becomes an underscore, so ../A loses its
        // step up and starts with _A.
        QTest::newRow("path separators") << "../A/B\\C.pdf" << "_A_B_C.pdf";
        QTest::newRow("windows reserved") << "DO:1*?<>|\".pdf" << "DO_1______.pdf";
        QTest::newRow("trailing dots") << "ref. " << "ref";
        QTest::newRow("nothing left") << "..." << "document";
    }
    void documentNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(safeDocumentName(name), safe);
    }
};

QTEST_GUILESS_MAIN(DeskAddressesTest)
#include "tst_desk_addresses.moc"
