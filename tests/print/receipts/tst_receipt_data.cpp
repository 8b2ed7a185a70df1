/*
 * Checks the texts and page measures a receipt is made from, without laying out or painting a
 * page. Each test feeds table rows of JSON or plain text to a free function and compares the
 * returned string, size or error with a literal. Qt Test pairs the functions by name, running X
 * once for each row that X_data adds, so both must be renamed together and the column names must
 * match the QFETCH names. The class holds no state, so no test depends on another.
 */
#include <QTest>

#include "base/util/decimal.h"
#include "base/receipts/receipt_data.h"
#include "print/receipts/receipt_page_format.h"
#include "base/receipts/receipt_reference.h"
#include "base/receipts/receipt_sale_time.h"

class ReceiptDataTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void referenceIsUnpaddedBase32OfTheId_data()
    {
        QTest::addColumn<QString>("saleId");
        QTest::addColumn<QString>("reference");
        // A full id is 16 bytes, or 128 bits. Base32 takes 5 bits per character, so 25 characters
        // hold 125 bits and a 26th holds the last 3, filled with zeros on the right. For all f
        // those last bits become 11100 = 28, which is '4' in the alphabet A-Z, 2-7, after 25 times
        // 31 = '7'.
        QTest::newRow("all zero") << "00000000-0000-0000-0000-000000000000"
                                  << "TV-" + QString(26, u'A');
        QTest::newRow("all f") << "ffffffff-ffff-ffff-ffff-ffffffffffff"
                               << "TV-" + QString(25, u'7') + u'4';
        QTest::newRow("counting") << "12345678-9abc-def0-1234-56789abcdef0"
                                  << "TV-CI2FM6E2XTPPAERUKZ4JVPG66A";
        QTest::newRow("upper case digits") << "12345678-9ABC-DEF0-1234-56789ABCDEF0"
                                           << "TV-CI2FM6E2XTPPAERUKZ4JVPG66A";
        QTest::newRow("without hyphens") << "6f1c2b3a4d5e4f608a7b9c0d1e2f3a4b"
                                         << "TV-N4OCWOSNLZHWBCT3TQGR4LZ2JM";
        QTest::newRow("one byte keeps its last 3 bits") << "ff" << "TV-74";
    }
    void referenceIsUnpaddedBase32OfTheId()
    {
        QFETCH(QString, saleId);
        QFETCH(QString, reference);
        QCOMPARE(receiptReference(saleId), reference);
        if (saleId.size() == 36)
            QCOMPARE(reference.size(), 29);
    }

    void referenceRefusesIdsThatAreNotHex_data()
    {
        QTest::addColumn<QString>("saleId");
        QTest::newRow("odd digit count") << "abc";
        // Hyphens are dropped before the digits are counted: four characters here, but three
        // digits, which make no whole number of bytes.
        QTest::newRow("odd after hyphens") << "ab-c";
        QTest::newRow("not hex") << "12345678-9abc-def0-1234-56789abcdefg";
        // The length is even, so it is the blank itself that has to be refused, not skipped as a
        // hyphen is.
        QTest::newRow("blank inside") << "12 4";
    }
    void referenceRefusesIdsThatAreNotHex()
    {
        QFETCH(QString, saleId);
        QVERIFY_THROWS_EXCEPTION(ReceiptReferenceError, receiptReference(saleId));
    }

    void moneyHasTwoPlacesAndGroups_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("grouped") << QByteArray(R"("1234567.891")") << "1,234,567.89";
        QTest::newRow("negative") << QByteArray(R"("-1234.5")") << "-1,234.50";
        QTest::newRow("rounds up a group") << QByteArray(R"("999.995")") << "1,000.00";
        // The sign is decided after rounding, so a value that rounds to zero prints no minus.
        QTest::newRow("tiny negative has no sign") << QByteArray(R"("-0.004")") << "0.00";
        // Null counts as zero, while an empty string is refused in
        // moneyRefusesWhatIsNotANumber_data.
        QTest::newRow("missing") << QByteArray("null") << "0.00";
        QTest::newRow("json integer") << QByteArray("1500") << "1,500.00";
        QTest::newRow("json fraction read exactly") << QByteArray("0.1") << "0.10";
    }
    void moneyHasTwoPlacesAndGroups()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        QCOMPARE(receiptMoney(json::parse(value)), text);
    }

    void moneyRefusesWhatIsNotANumber_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("message");
        // There are two messages: text that does not parse is quoted back, while a boolean or an
        // object gets the shorter one. Grouped text is refused too, so receiptMoney cannot read
        // back its own output of 1,000 or more.
        QTest::newRow("words") << QByteArray(R"("ten")") << "The receipt's total is not a valid number: \"ten\".";
        QTest::newRow("empty") << QByteArray(R"("")") << "The receipt's total is not a valid number: \"\".";
        QTest::newRow("grouped text") << QByteArray(R"("1,000")")
                                      << "The receipt's total is not a valid number: \"1,000\".";
        QTest::newRow("boolean") << QByteArray("true") << "The receipt's total is missing or not a number.";
        QTest::newRow("object") << QByteArray(R"({"amount": 1})")
                                << "The receipt's total is missing or not a number.";
    }
    void moneyRefusesWhatIsNotANumber()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, message);
        try {
            const QString text = receiptMoney(json::parse(value), QStringLiteral("The receipt's total"));
            // Reached only when nothing was thrown; the message then shows what the bad value was
            // taken for.
            QFAIL(qPrintable(QStringLiteral("read as ") + text));
        } catch (const DecimalError &error) {
            QCOMPARE(error.text(), message);
        }
    }

    void warrantyTextListsEachSerialOnce_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("text");
        // Serials are matched without regard to case: ab1 in stock is the AB1 under warranty, so
        // it is printed once, with the warranty's spelling and date, after the uncovered unit. Its
        // returned mark is not printed either.
        QTest::newRow("covered unit printed with its warranty")
            << QByteArray(R"({"stock_serials": [{"serial": "ab1", "returned": true}, {"serial": "CD2"}],
                             "warranties": [{"serial": "AB1", "ends_on": "2026-01-31"}]})")
            << "\nSerial: CD2\nSerial: AB1 · Warranty to 2026-01-31";
        // Only the JSON value true marks a unit as returned; the string "yes" does not.
        QTest::newRow("returned unit")
            << QByteArray(R"({"stock_serials": [{"serial": "X9", "returned": true}, {"serial": "Y1", "returned": "yes"}]})")
            << "\nSerial: X9 (RETURNED)\nSerial: Y1";
        QTest::newRow("entries that are not objects are skipped")
            << QByteArray(R"({"stock_serials": ["Z1", null], "warranties": [7, {"serial": "W1", "ends_on": "2027-05-01"}]})")
            << "\nSerial: W1 · Warranty to 2027-05-01";
        // Each serial brings its own leading newline, so a line with no serials adds nothing at
        // all, not even a blank row.
        QTest::newRow("neither") << QByteArray(R"({"description": "Soap"})") << "";
    }
    void warrantyTextListsEachSerialOnce()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, text);
        QCOMPARE(receiptWarrantyText(json::parse(line)), text);
    }

    void saleTimeStaysInTheNamedZone_data()
    {
        QTest::addColumn<QString>("occurredAt");
        QTest::addColumn<QString>("timezone");  // empty: the profile names none
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("printed");
        const QString nairobi = QStringLiteral("Africa/Nairobi");
        QTest::newRow("already in the zone's offset")
            << "2025-03-01T14:22:05.123456+03:00" << nairobi << false
            << "2025-03-01  14:22:05 (Africa/Nairobi)";
        // Nairobi is three hours ahead of UTC, so 11:22 becomes 14:22. The next row shows the date
        // moving too, from 22:30 on 1 March to 01:30 on 2 March.
        QTest::newRow("UTC converted") << "2025-03-01T11:22:05.123Z" << nairobi << false
                                       << "2025-03-01  14:22:05 (Africa/Nairobi)";
        QTest::newRow("UTC converted past midnight") << "2025-03-01T22:30:00Z" << nairobi << false
                                                     << "2025-03-02  01:30:00 (Africa/Nairobi)";
        QTest::newRow("other offset converted") << "2025-03-01T14:22:05+01:00" << nairobi << false
                                                << "2025-03-01  16:22:05 (Africa/Nairobi)";
        QTest::newRow("summer time offset kept") << "2025-07-01T13:00:00+01:00" << "Europe/London"
                                                 << false << "2025-07-01  13:00:00 (Europe/London)";
        QTest::newRow("winter offset converted to summer time")
            << "2025-07-01T12:00:00+00:00" << "Europe/London" << false
            << "2025-07-01  13:00:00 (Europe/London)";
        QTest::newRow("no zone named means UTC") << "2025-03-01T14:22:05+03:00" << "" << false
                                                 << "2025-03-01  11:22:05 (UTC)";
        QTest::newRow("UTC text without zone") << "2025-03-01T11:22:05Z" << "" << false
                                               << "2025-03-01  11:22:05 (UTC)";
        // A time with no offset is taken as already being the clock of the named zone, so the
        // digits stay.
        QTest::newRow("no offset written") << "2025-03-01T14:22:05" << nairobi << false
                                           << "2025-03-01  14:22:05 (Africa/Nairobi)";
        // A zone name that cannot be resolved does not fail the receipt: the UTC digits stay and
        // the name is printed as given.
        QTest::newRow("zone unknown here") << "2025-03-01T11:22:05Z" << "Mars/Olympus" << false
                                           << "2025-03-01  11:22:05 (Mars/Olympus)";
        // Offline receipts print in UTC and ignore the business's zone; in the next row 14:22:05
        // at +03:00 comes out as 11:22:05.
        QTest::newRow("offline UTC") << "2025-03-01T11:22:05.123Z" << nairobi << true
                                     << "2025-03-01  11:22:05 UTC";
        QTest::newRow("offline with an offset") << "2025-03-01T14:22:05.123456+03:00" << nairobi
                                                << true << "2025-03-01  11:22:05 UTC";
        // Without seconds the text does not get the zone format. What still parses comes back as
        // ISO text with milliseconds, and what does not, such as 30 February, comes back
        // unchanged.
        QTest::newRow("bare date") << "2025-03-01" << nairobi << false << "2025-03-01T00:00:00.000";
        QTest::newRow("short UTC time") << "2025-03-01T14:22Z" << nairobi << false
                                        << "2025-03-01T14:22:00.000Z";
        QTest::newRow("short text that is no date") << "yesterday" << nairobi << false << "yesterday";
        QTest::newRow("impossible date") << "2025-02-30" << nairobi << false << "2025-02-30";
        QTest::newRow("missing") << "" << nairobi << false << "";
    }
    void saleTimeStaysInTheNamedZone()
    {
        QFETCH(QString, occurredAt);
        QFETCH(QString, timezone);
        QFETCH(bool, offline);
        QFETCH(QString, printed);
        Json data{{"business", Json::object()}, {"offline", offline}};
        // An empty column stands for a key that is absent from the JSON, not for an empty string
        // in it.
        if (!occurredAt.isEmpty())
            data["occurred_at"] = json::toStd(occurredAt);
        if (!timezone.isEmpty())
            data["business"]["timezone"] = json::toStd(timezone);
        QCOMPARE(receiptSaleTime(data), printed);
    }

    void basePageFormats_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QMarginsF>("margins");
        // A millimetre is 72 / 25.4 points, so 3 mm is 8.504 and 4 mm is 11.339. The roll widths
        // follow the same way, 58 mm being 164.41 points, and the rolls' height of 841.89 is 297
        // mm.
        const double mm3 = 8.503937007874017, mm4 = 11.338582677165356;
        QTest::newRow("58") << "58" << QSizeF(164.40944881889766, 841.8897637795277)
                            << QMarginsF(mm3, mm3, mm3, mm3);
        QTest::newRow("80") << "80" << QSizeF(226.7716535433071, 841.8897637795277)
                            << QMarginsF(mm4, mm4, mm4, mm4);
        QTest::newRow("a4") << "a4" << QSizeF(595.275590551181, 841.8897637795275)
                            << QMarginsF(32, 28, 32, 28);
        // Names are matched by exact case: "A4" is not "a4" and gets the 80 mm roll.
        QTest::newRow("other") << "A4" << QSizeF(226.7716535433071, 841.8897637795277)
                               << QMarginsF(mm4, mm4, mm4, mm4);
    }
    void basePageFormats()
    {
        QFETCH(QString, paper);
        QFETCH(QSizeF, size);
        QFETCH(QMarginsF, margins);
        const ReceiptPageFormat format = receiptPageFormat(paper);
        QCOMPARE(format.size, size);
        QCOMPARE(format.margins, margins);
    }

    void rollHeightFollowsContent_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<double>("heightMm");
        const QByteArray sample = R"({"business": {"id": "b", "name": "TAVOLY POS", "currency": "KES"},
            "lines": [{"description": "Sample product", "quantity": "2", "unit_price": "50", "total": "100"}],
            "payments": [{"method": "cash", "amount": "100", "verified": true}]})";
        // A roll's height is reckoned in millimetres and then limited: 150 + 10 + 4 = 164 is
        // raised to 170 on the 80 mm roll, while the same data on 58 mm starts from 166, and its
        // 180 needs no change.
        QTest::newRow("one short line: 164 raised to 170") << "80" << sample << 170.0;
        QTest::newRow("the same on 58 mm: 166 + 10 + 4") << "58" << sample << 180.0;
        QTest::newRow("A4 whatever the content") << "a4" << sample << 297.0;
        // moc misreads a backslash inside a raw string, so this one is spelled plainly.
        QByteArray many = "{\"business\": {\"footer\": \"Ten chars.\\n" + QByteArray(40, 'f')
                          + "\"}, \"payments\": [], \"lines\": [";
        for (int i = 0; i < 20; ++i)
            many += (i ? "," : "") + QByteArray(R"({"description": ")") + QByteArray(30, 'd') + "\"}";
        many += "]}";
        // 297 mm is the length of an A4 page. Content reckoned longer than that, here 542 mm, gets
        // pages of 297 mm and has to run over onto more of them.
        QTest::newRow("542 lowered to 297") << "58" << many << 297.0;
        QTest::newRow("serial text counts") << "80"
            << QByteArray(R"({"business": {}, "payments": [], "lines": [{"description": "Phone",
                  "stock_serials": [{"serial": "A1"}, {"serial": "B2"}, {"serial": "C3"}, {"serial": "D4"}]}]})")
            << 170.0;
    }
    void rollHeightFollowsContent()
    {
        QFETCH(QString, paper);
        QFETCH(QByteArray, data);
        QFETCH(double, heightMm);
        const ReceiptPageFormat format = receiptDocumentFormat(json::parse(data), paper);
        // Formats are kept in points, so the expected millimetres are converted by 72 / 25.4.
        // Width and margins must stay those of the bare paper; only the height may depend on the
        // data.
        QCOMPARE(format.size.height(), heightMm * 72 / 25.4);
        QCOMPARE(format.size.width(), receiptPageFormat(paper).size.width());
        QCOMPARE(format.margins, receiptPageFormat(paper).margins);
    }

    void paymentLabels_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("label");
        QTest::newRow("cash") << "cash" << "Cash paid";
        QTest::newRow("mpesa") << "mpesa" << "M-Pesa paid";
        QTest::newRow("card") << "card" << "Card paid";
        QTest::newRow("bank") << "bank" << "Bank paid";
        QTest::newRow("wallet") << "wallet" << "Customer prepaid balance paid";
        QTest::newRow("rewards") << "rewards" << "Loyalty rewards paid";
        QTest::newRow("deposit") << "deposit" << "Security deposit applied";
        // An unlisted method falls back to its raw name followed by "paid", with no capital added.
        QTest::newRow("unknown") << "cheque" << "cheque paid";
    }
    void paymentLabels()
    {
        QFETCH(QString, method);
        QFETCH(QString, label);
        QCOMPARE(receiptPaymentLabel(method), label);
    }
};

QTEST_MAIN(ReceiptDataTest)
#include "tst_receipt_data.moc"
