/*
 * Tests how a sale queued offline becomes the data map of a receipt, and how that map prints. The
 * helpers supply a small product cache, a sale payload and a business profile; offlineReceiptData
 * joins them, taking names and tax rates from the cache and quantities, prices and payments from
 * the sale. Most cases change the shared payload with a JSON merge patch and compare selected
 * amounts or the error text. The last test sends the map through the PDF builder and reads the
 * text back.
 */
#include <QTest>

#include "base/util/decimal.h"
#include "base/receipts/offline_receipt.h"
#include "base/receipts/receipt_assets.h"
#include "print/receipts/receipt_document.h"
#include "base/receipts/receipt_reference.h"
#include "support/receipt_samples.h"

namespace {

Json products()
{
    // The three products differ on purpose: a rate given as a number, a rate given as text, and no
    // rate at all. The first also has both names, so that display_name can be seen to win over
    // name.
    return json::parse(R"([
        {"id": "p-oil", "display_name": "Cooking oil 1L", "name": "oil", "tax_rate": 16, "tax_inclusive": true},
        {"id": "p-bread", "name": "Bread", "tax_rate": "16", "tax_inclusive": false},
        {"id": "p-salt", "name": "Salt"}])");
}

// A sale payload as the till queues it offline.
Json salePayload()
{
    // p-gone is not among the cached products, so its line must still come out, as "Product" and
    // without tax. The payments add up to 224.40, exactly the sale's total, which leaves a balance
    // of 0.
    return json::parse(R"({
        "id": "6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b", "branch": "br-1", "device": "dev-1", "shift": "sh-1",
        "receipt": "TV-N4OCWOSNLZHWBCT3TQGR4LZ2JM", "occurred_at": "2025-03-01T11:22:05.123Z",
        "lines": [{"product": "p-oil", "quantity": "2", "unit_price": "50"},
                  {"product": "p-bread", "quantity": "1.5", "unit_price": "60"},
                  {"product": "p-gone", "quantity": "1", "unit_price": "20", "serials": ["s1"]}],
        "customer": "c-1", "cash_tendered": "500.00",
        "payments": [{"method": "cash", "amount": "124.40"},
                     {"method": "mpesa", "amount": "100.00", "reference": "QWE123", "reference_kind": "mpesa_code"}]})");
}

Json profile()
{
    return Json{{"id", "biz-1"}, {"name", "Mama Mboga"}, {"currency", "KES"}, {"timezone", "Africa/Nairobi"}};
}

}  // namespace

class OfflineReceiptTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mapFromSalePayload()
    {
        // The branch name comes from the argument, not from the payload's branch id. The customer
        // id is not carried over either: the map's customer is empty.
        const Json map = offlineReceiptData(QStringLiteral("Town Centre"), profile(),
                                            QStringLiteral("achieng"), products(), salePayload());
        const Json expected = json::parse(R"({
            "version": 1, "id": "6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b",
            "receipt": "TV-N4OCWOSNLZHWBCT3TQGR4LZ2JM", "occurred_at": "2025-03-01T11:22:05.123Z",
            "business": {"id": "biz-1", "name": "Mama Mboga", "currency": "KES", "timezone": "Africa/Nairobi"},
            "branch": "Town Centre", "cashier": "achieng", "customer": "", "offline": true,
            "lines": [
                {"description": "Cooking oil 1L", "quantity": "2", "unit_price": "50", "net": "86.21", "tax": "13.79", "total": "100"},
                {"description": "Bread", "quantity": "1.5", "unit_price": "60", "net": "90", "tax": "14.4", "total": "104.4"},
                {"description": "Product", "quantity": "1", "unit_price": "20", "net": "20", "tax": "0", "total": "20"}],
            "net": "196.21", "tax": "28.19", "total": "224.4", "paid": "224.4", "balance": "0",
            "payments": [{"method": "cash", "amount": "124.40"},
                         {"method": "mpesa", "amount": "100.00", "reference": "QWE123", "reference_kind": "mpesa_code"}],
            "cash_tendered": "500.00", "cash_change": "375.60"})");
        // Key order included: the map is stored and shown as built.
        QCOMPARE(json::toText(map), json::toText(expected));
        QCOMPARE(json::textAt(map, "receipt"), json::textAt(salePayload(), "receipt"));
    }

    void lineTaxFromCachedProduct_data()
    {
        QTest::addColumn<QByteArray>("product");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("unitPrice");
        QTest::addColumn<QStringList>("netTaxTotal");
        QTest::newRow("inclusive 16%") << QByteArray(R"({"tax_rate": 16, "tax_inclusive": true})")
                                       << "2" << "50" << QStringList{"86.21", "13.79", "100"};
        QTest::newRow("exclusive 16%") << QByteArray(R"({"tax_rate": 16, "tax_inclusive": false})")
                                       << "2" << "50" << QStringList{"100", "16", "116"};
        // 10 / 1.16 is 8.6206..., so net is rounded to 8.62 and tax is the remainder, 1.38. Net
        // and tax therefore still add up to the price paid.
        QTest::newRow("inclusive, quotient does not end") << QByteArray(R"({"tax_rate": "16", "tax_inclusive": true})")
                                                          << "1" << "10" << QStringList{"8.62", "1.38", "10"};
        // 3 × 33.33 = 99.99, and 7.5% of that is 7.49925, which becomes 7.50 and is written "7.5".
        // With no tax_inclusive in the product, tax is added on top.
        QTest::newRow("exclusive tax rounded half up") << QByteArray(R"({"tax_rate": "7.5"})")
                                                       << "3" << "33.33" << QStringList{"99.99", "7.5", "107.49"};
        QTest::newRow("gross rounded before tax") << QByteArray(R"({"tax_rate": 0})")
                                                  << "0.333" << "10" << QStringList{"3.33", "0", "3.33"};
        // The flag counts only as a JSON boolean. The text "true" is treated as exclusive, so 100
        // gains 16 of tax instead of containing it.
        QTest::newRow("inclusive text true is not true") << QByteArray(R"({"tax_rate": 16, "tax_inclusive": "true"})")
                                                         << "1" << "100" << QStringList{"100", "16", "116"};
        QTest::newRow("product no longer cached") << QByteArray("null") << "2" << "50"
                                                  << QStringList{"100", "0", "100"};
    }
    void lineTaxFromCachedProduct()
    {
        QFETCH(QByteArray, product);
        QFETCH(QString, quantity);
        QFETCH(QString, unitPrice);
        QFETCH(QStringList, netTaxTotal);
        Json cached = Json::array();
        // The text "null" marks a product that is gone from the cache: the list then stays empty,
        // although the sale still refers to p-1.
        if (product != "null") {
            Json record = json::parse(product);
            record["id"] = "p-1";
            record["name"] = "Tea";
            cached.push_back(record);
        }
        const Json sale{{"id", "00"},
                        {"lines", Json::array({Json{{"product", "p-1"},
                                                    {"quantity", json::toStd(quantity)},
                                                    {"unit_price", json::toStd(unitPrice)}}})},
                        {"payments", Json::array()}};
        const Json map = offlineReceiptData(QStringLiteral("B"), profile(), QString(), cached, sale);
        const Json &line = map["lines"][0];
        QCOMPARE(json::textAt(line, "description"), product == "null" ? QStringLiteral("Product") : QStringLiteral("Tea"));
        QCOMPARE((QStringList{json::textAt(line, "net"), json::textAt(line, "tax"), json::textAt(line, "total")}),
                 netTaxTotal);
        // With a single line, the sale's sums must equal that line's amounts, so one expected list
        // serves both comparisons.
        QCOMPARE((QStringList{json::textAt(map, "net"), json::textAt(map, "tax"), json::textAt(map, "total")}),
                 netTaxTotal);
    }

    void changeAndBalance_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QByteArray>("cashTendered");
        QTest::addColumn<QByteArray>("cashChange");
        QTest::addColumn<QString>("balance");
        // In a merge patch null removes the member, so this sale has no cash_tendered at all. The
        // map must still contain both cash fields, as JSON null.
        QTest::newRow("no cash tendered") << QByteArray(R"({"cash_tendered": null})")
                                          << QByteArray("null") << QByteArray("null") << "0";
        // Change is 500 - 430 = 70.00, from cash alone. The negative card amount brings the sum
        // paid to 430 - 205.6 = 224.4, the sale's total, so the balance is 0.
        QTest::newRow("other methods do not reduce the change")
            << QByteArray(R"({"cash_tendered": "500", "payments": [{"method": "cash", "amount": "430"},
                             {"method": "card", "amount": "-205.6"}]})")
            << QByteArray(R"("500")") << QByteArray(R"("70.00")") << "0";
        // The patch replaces the whole payments array, since merge patches do not merge arrays.
        // 224.4 - 100.00 leaves 124.4 owing.
        QTest::newRow("credit sale owes the rest")
            << QByteArray(R"({"cash_tendered": null, "payments": [{"method": "mpesa", "amount": "100.00"}]})")
            << QByteArray("null") << QByteArray("null") << "124.4";
        QTest::newRow("nothing paid now") << QByteArray(R"({"cash_tendered": null, "payments": []})")
                                          << QByteArray("null") << QByteArray("null") << "224.4";
    }
    void changeAndBalance()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QByteArray, cashTendered);
        QFETCH(QByteArray, cashChange);
        QFETCH(QString, balance);
        Json sale = salePayload();
        sale.merge_patch(json::parse(patch));
        if (!sale.contains("payments"))
            sale["payments"] = Json::array();
        const Json map = offlineReceiptData(QStringLiteral("B"), profile(), QString(), products(), sale);
        // The two cash fields are compared as JSON text, which keeps a real null apart from the
        // string "null" and shows the quotes of "70.00".
        QCOMPARE(json::toText(map["cash_tendered"]), QString::fromUtf8(cashTendered));
        QCOMPARE(json::toText(map["cash_change"]), QString::fromUtf8(cashChange));
        QCOMPARE(json::textAt(map, "balance"), balance);
    }

    void unreadableSaleValuesFailClearly_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("message");
        // Lines and payments are counted from 1 in the messages, and the unreadable value is
        // quoted.
        QTest::newRow("quantity") << QByteArray(R"({"lines": [{"product": "p-oil", "quantity": "two", "unit_price": "1"}]})")
                                  << "The quantity of line 1 is not a valid number: \"two\".";
        // A missing value has its own wording, as there is no text to quote.
        QTest::newRow("unit price missing") << QByteArray(R"({"lines": [{"product": "p-oil", "quantity": "1"}]})")
                                            << "The unit price of line 1 is missing or not a number.";
        QTest::newRow("payment amount") << QByteArray(R"({"payments": [{"method": "cash", "amount": "KES 5"}]})")
                                        << "The amount of payment 1 is not a valid number: \"KES 5\".";
        QTest::newRow("cash tendered") << QByteArray(R"({"cash_tendered": "lots"})")
                                       << "The cash received is not a valid number: \"lots\".";
        // The patch leaves the payload's receipt number in place, so the id is checked even when a
        // number is already given.
        QTest::newRow("sale id") << QByteArray(R"({"id": "offline-7"})")
                                 << "The sale id \"offline-7\" cannot name a receipt.";
    }
    void unreadableSaleValuesFailClearly()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, message);
        Json sale = salePayload();
        sale.merge_patch(json::parse(patch));
        try {
            offlineReceiptData(QStringLiteral("B"), profile(), QString(), products(), sale);
            // Reached when no exception was thrown, which must count as a failure. An exception
            // that is not an AppError is not caught below and fails the test too.
            QFAIL("the map was built");
        } catch (const AppError &error) {
            QCOMPARE(error.text(), message);
        }
    }

    void taxRateThatIsNotANumberFails()
    {
        Json cached = products();
        // Text as such is allowed for a rate, as "16" in the same list shows; what fails is text
        // that is not a number. The error type is DecimalError, not the worded message used for
        // bad values in the sale.
        cached[0]["tax_rate"] = "sixteen";
        QVERIFY_THROWS_EXCEPTION(DecimalError, offlineReceiptData(QStringLiteral("B"), profile(), QString(),
                                                                  cached, salePayload()));
    }

    void offlineMapPrintsAsOfflineReceipt()
    {
        const Json map = offlineReceiptData(QStringLiteral("Branch"), profile(), QStringLiteral("achieng"),
                                            products(), salePayload());
        receipt_samples::PdfReader reader(
            buildReceiptPdf(map, QStringLiteral("80"), readReceiptAssets(receiptAssetsFolder())));
        QVERIFY(reader.isValid());
        const QString text = reader.allText();
        // Amounts print with two decimals although the map has "20" and "224.4", and the time
        // prints in UTC although the profile names another time zone.
        for (const char *part : {"OFFLINE RECEIPT · PENDING SYNC", "Receipt: TV-N4OCWOSNLZHWBCT3TQGR4LZ2JM",
                                 "2025-03-01 11:22:05 UTC", "Branch: Branch", "Product 1 × 20.00",
                                 "TOTAL KES 224.40", "Change given KES 375.60",
                                 "M-Pesa reference: QWE123 (manually recorded)",
                                 "Electronic payment recorded by cashier; not independently verified.",
                                 "Saved on this device. Awaiting server synchronisation."})
            QVERIFY2(receipt_samples::containsText(text, QString::fromUtf8(part)), qPrintable(text));
        // Both lines are left out when they have nothing to say: the map's customer is empty and
        // its balance is 0.
        QVERIFY(!text.contains(QStringLiteral("Customer:")));
        QVERIFY(!text.contains(QStringLiteral("Balance due")));
    }
};

QTEST_MAIN(OfflineReceiptTest)
#include "tst_offline_receipt.moc"
