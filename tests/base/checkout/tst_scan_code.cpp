/*
 * Checks how a scanned text is reduced to a product code, and how lists of held carts are named,
 * limited and checked when read back. The scan tests are a plain table of text and code. The
 * held-cart test writes through HeldCartStore and also straight into the secure store beneath it,
 * since the store itself refuses to save the bad lists the test needs.
 */
#include <QTest>

#include "base/checkout/held_carts.h"
#include "base/checkout/scan_code.h"
#include "base/platform/secure_store.h"
#include "base/platform/memory_secure_store.h"
#include "base/util/app_error.h"
#include "support/http_test_task.h"

namespace {

// An outcome carries its failure as an exception pointer, so the text can only be had by throwing
// it again. No failure gives an empty text, which then differs from the expected message.
template <typename Outcome>
QString failureText(const Outcome &outcome)
{
    if (!outcome.failure)
        return QString();
    try {
        std::rethrow_exception(outcome.failure);
    } catch (const AppError &error) {
        return error.text();
    } catch (...) {
        return QStringLiteral("other failure");
    }
}

}  // namespace

// What a scanned text stands for, and the held-cart list kept per server, business and user.
class ScanCodeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void labelsGiveTheirCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::newRow("plain, trimmed") << "  6001234567890 \n" << "6001234567890";
        QTest::newRow("json label sku") << R"(  {"type":"tavoly_product","sku":" A1 "}  )" << "A1";
        // A barcode that is present but empty ends the search, so the sku is not tried. Null, in
        // the next row, counts as absent and the search goes on, with the number 42 turned into
        // text.
        QTest::newRow("json label: empty barcode stops there")
            << R"({"type":"tavoly_product","barcode":"","sku":"A1"})" << "";
        QTest::newRow("json label: null barcode is skipped")
            << R"({"type":"tavoly_product","barcode":null,"product":42})" << "42";
        QTest::newRow("json of another type is the whole text") << R"({"type":"menu","sku":"A1"})"
                                                                << R"({"type":"menu","sku":"A1"})";
        QTest::newRow("not json") << "{A1" << "{A1";
        // Unlike in a JSON label, an empty barcode in an address is passed over. The sku is
        // decoded first and trimmed after, so %20A1%20 ends as A1.
        QTest::newRow("https: empty barcode skipped, spaces decoded")
            << "https://shop.example/p?barcode=&sku=%20A1%20" << "A1";
        // The pluses become " A 1 "; trimming takes the outer spaces and leaves the inner one.
        QTest::newRow("plus is a space") << "tavoly://p?sku=+A+1+" << "A 1";
        QTest::newRow("scheme in capitals") << "HTTP://x/?product=p%2F7" << "p/7";
        QTest::newRow("address without a code is the whole text") << "https://shop.example/p?q=1"
                                                                  << "https://shop.example/p?q=1";
        QTest::newRow("ftp is the whole text") << "ftp://x/?sku=A1" << "ftp://x/?sku=A1";
    }
    void labelsGiveTheirCode()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QCOMPARE(productScanCode(text), code);
    }

    // The literal fixes both the order and the encoding of the three parts. Changing either would
    // leave lists stored under the earlier key unfound.
    void heldCartKeyIsTheEncodedOwner()
    {
        QCOMPARE(HeldCartStore::key(QStringLiteral("https://api.tavoly.example"), QStringLiteral("b?1"),
                                    QStringLiteral("7")),
                 QStringLiteral("tavoly-held-WyJodHRwczovL2FwaS50YXZvbHkuZXhhbXBsZSIsImI_MSIsIjciXQ=="));
    }

    void heldCartListRefusesMoreThanTenAndDamage()
    {
        MemorySecureStore secure;
        HeldCartStore store(secure);
        const QString key = QStringLiteral("tavoly-held-k");
        // A key with nothing stored reads as an empty list, not as a failure.
        QVERIFY(*outcomeOf(store.read(key)).value == Json::array());

        Json ten = Json::array();
        for (int i = 0; i < 10; ++i)
            ten.push_back(Json{{"id", std::to_string(i)}});
        QVERIFY(outcomeOf(store.write(key, ten)).succeeded());
        Json eleven = ten;
        eleven.push_back(Json{{"id", "10"}});
        QCOMPARE(failureText(outcomeOf(store.write(key, eleven))), QString::fromLatin1(HeldCartStore::kFullText));
        // The refused write must leave the ten stored carts as they were.
        QVERIFY(*outcomeOf(store.read(key)).value == ten);

        // Two kinds of damage: valid JSON that is not a list, and a list of eleven, one over the
        // limit. Both go in through the secure store, because store.write would refuse them.
        for (const QString &damaged : {QStringLiteral("{}"), QString::fromStdString(eleven.dump())}) {
            QVERIFY(outcomeOf(secure.write(key, damaged)).succeeded());
            QCOMPARE(failureText(outcomeOf(store.read(key))), QString::fromLatin1(HeldCartStore::kDamagedText));
        }
    }
};

QTEST_GUILESS_MAIN(ScanCodeTest)
#include "tst_scan_code.moc"
