/*
 * Checks the quick on-screen receipt at two levels: fastReceiptRows(), which turns receipt data
 * into a list of typed rows, and FastReceiptPreview, the widget built from the same data. Most
 * checks compare the visible texts in order, and one sets them against the PDF that receiptBytes()
 * makes. The last test covers writing a receipt file to disk. The tests share no state; the
 * helpers supply a decodable picture and reduce rows to their text.
 */
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "base/receipts/fast_receipt_content.h"
#include "gui/receipts/fast_receipt_preview.h"
#include "base/receipts/receipt_file_io.h"
#include "print/receipts/receipt_rendering.h"
#include "support/receipt_samples.h"
#include "support/http_test_task.h"

using Kind = FastReceiptRow::Kind;

namespace {

// The colour and size do not matter, only that the bytes decode as an image.
QByteArray pngBytes()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Logos and dividers are skipped, so the text comparisons say nothing about where those stand; a
// test that cares looks at the row kinds itself.
QStringList texts(const QList<FastReceiptRow> &rows)
{
    QStringList shown;
    for (const FastReceiptRow &row : rows) {
        if (row.kind != Kind::BusinessLogo && row.kind != Kind::BrandLogo && row.kind != Kind::Divider)
            shown.append(row.text);
    }
    return shown;
}

}  // namespace

class FastReceiptPreviewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsShowTheMapAsItStands()
    {
        // Amounts appear as the data holds them: 379 + 630 + 15999 = 17008 has no decimals, while
        // the change keeps its "92.00". A payment's reference follows a dot, as for mpesa; the
        // cash row has none and ends at the amount.
        const QList<FastReceiptRow> rows = fastReceiptRows(receipt_samples::receipt());
        QCOMPARE(texts(rows),
                 QStringList({"Mama Mboga Supermarket", "Moi Avenue 12, Nairobi", "Receipt TV-BN6J6HRKIRGT5GSVD4GC2PSPKA",
                              "Town Centre · Achieng", "Maize flour 2kg", "2 × KES 189.5 = KES 379", "Cooking oil 1L",
                              "1.5 × KES 420 = KES 630", "Tecno Spark 20 phone", "1 × KES 15999 = KES 15999",
                              "TOTAL: KES 17008", "cash: KES 2008", "mpesa: KES 15000 · SGH7K2L9QX",
                              "Change: KES 92.00",
                              "Thank you for shopping with us.\nGoods once sold are not returnable."}));
        QCOMPARE(rows.first().kind, Kind::BusinessName);
        QCOMPARE(rows.last().kind, Kind::BrandLogo);
    }

    void whatTheMapLacksIsLeftOut_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QStringList>("expected");
        // Labels stay even when their value is missing, which leaves "Receipt " and " · " with
        // nothing filled in, and the currency falls back to KES. Address, payments and change get
        // no row at all.
        QTest::newRow("bare map") << QByteArray(R"({"business":{"name":"Duka"}})")
                                  << QStringList({"Duka", "Receipt ", " · ", "TOTAL: KES "});
        // The line holding just a quantity becomes "Item" with empty amounts, and the entry that
        // is no object is passed over. An empty address or reference and a null change count as
        // absent.
        QTest::newRow("line names and other currency")
            << QByteArray(R"({"business":{"name":"Duka","currency":"UGX","address":""},"receipt":"TV-1","total":1500,
                 "lines":[{"name":"Soda","quantity":"2","unit_price":"750","total":"1500"},{"quantity":"1"},"junk"],
                 "payments":[{"method":"card","amount":"1500","reference":""}],"cash_change":null})")
            << QStringList({"Duka", "Receipt TV-1", " · ", "Soda", "2 × UGX 750 = UGX 1500", "Item", "1 × UGX  = UGX ",
                            "TOTAL: UGX 1500", "card: UGX 1500"});
    }
    void whatTheMapLacksIsLeftOut()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QStringList, expected);
        QCOMPARE(texts(fastReceiptRows(json::parse(patch))), expected);
    }

    void logoOnlyWhenItIsBase64_data()
    {
        QTest::addColumn<QString>("logo");
        QTest::addColumn<bool>("row");
        // The two flags differ on purpose: a row is made when the text is valid Base64, but the
        // widget shows a logo only if the decoded bytes are a picture.
        QTest::addColumn<bool>("shown");
        QTest::newRow("picture") << QString::fromLatin1(pngBytes().toBase64()) << true << true;
        QTest::newRow("Base64 that is no picture") << QStringLiteral("aGVsbG8=") << true << false;
        QTest::newRow("not Base64") << QStringLiteral("not base64!") << false << false;
        QTest::newRow("empty") << QString() << false << false;
    }
    void logoOnlyWhenItIsBase64()
    {
        QFETCH(QString, logo);
        QFETCH(bool, row);
        QFETCH(bool, shown);
        Json data = receipt_samples::receipt();
        data["business"]["logo_base64"] = json::toStd(logo);
        QCOMPARE(fastReceiptRows(data).first().kind == Kind::BusinessLogo, row);
        const FastReceiptPreview preview(data);
        QCOMPARE(preview.showsBusinessLogo(), shown);
        // The logo contributes no text in any of the cases, so the business name stays first.
        QCOMPARE(preview.texts().first(), QStringLiteral("Mama Mboga Supermarket"));
    }

    void previewShowsAmountsAsHeldWhileThePdfFormatsThem()
    {
        Json data = receipt_samples::receipt();
        // Only the total is replaced, so it no longer equals the sum of the lines, and the PDF is
        // still made. The preview shows "1500" as held; the PDF writes it as 1,500.00.
        data["total"] = "1500";
        const FastReceiptPreview preview(data);
        QVERIFY(preview.texts().contains(QStringLiteral("TOTAL: KES 1500")));
        const auto pdf = outcomeOf(receiptBytes(data, QStringLiteral("80")));
        QVERIFY(pdf.succeeded());
        receipt_samples::PdfReader reader(*pdf.value);
        QVERIFY(receipt_samples::containsText(reader.allText(), QStringLiteral("TOTAL KES 1,500.00")));
    }

    void receiptFileReplacesWhatWasThere()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("TAVOLY_Receipt_TV-A.pdf"));
        // The first content is longer than the second on purpose: 21 bytes against 11. Overwriting
        // without truncating would leave the tail of the first behind the second.
        QVERIFY(outcomeOf(writeReceiptFile(path, QByteArray("%PDF-first and longer"))).succeeded());
        QVERIFY(outcomeOf(writeReceiptFile(path, QByteArray("%PDF-second"))).succeeded());
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("%PDF-second"));

        // The folder "missing" does not exist, and the write has to report failure instead of
        // creating it.
        const auto refused = outcomeOf(writeReceiptFile(folder.filePath(QStringLiteral("missing/x.pdf")), "x"));
        QVERIFY(!refused.succeeded());
    }
};

QTEST_MAIN(FastReceiptPreviewTest)
#include "tst_fast_receipt_preview.moc"
