/*
 * Builds whole receipt PDFs from sample sale data and reads them back to check page sizes, page
 * counts, text and pixels. A test typically takes the sample, changes it by a JSON patch or by
 * direct assignment, passes it through pdf() to buildReceiptPdf and opens the bytes with
 * PdfReader. The brand assets in m_assets must be loaded first, which Qt Test ensures by running
 * initTestCase before the other slots. Heights from receiptDocumentFormat are compared with the
 * pages really produced, since a roll's length is reckoned before anything is laid out.
 */
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "base/util/app_error.h"
#include "base/util/decimal.h"
#include "base/receipts/receipt_assets.h"
#include "print/receipts/receipt_document.h"
#include "print/receipts/receipt_page_format.h"
#include "support/receipt_samples.h"

using namespace receipt_samples;

namespace {

// The sample with a JSON merge patch applied (null removes a key).
Json patched(const QByteArray &patch)
{
    // Objects in the patch are merged key by key, but an array replaces the old one whole: a patch
    // with one payment drops the sample's others. A null in a patched object therefore tests a
    // missing key, not a key that holds null.
    Json data = receipt();
    if (!patch.isEmpty())
        data.merge_patch(json::parse(patch));
    return data;
}

QByteArray pngBase64(const QColor &color)
{
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64();
}

// Counts the pixels in the area that satisfy match. The area has to lie inside the image, as
// pixel() gives no meaningful colour outside it. Both loops include their end value because
// QRect's bottom() and right() are the last row and column inside the rectangle.
int pixelsLike(const QImage &image, const QRect &area, bool (*match)(QRgb))
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += match(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// With TAVOLY_RECEIPT_PNG_DIR set, rendered pages are kept there for a person to look at.
void keepPicture(const QImage &page, const QString &name)
{
    const QString folder = qEnvironmentVariable("TAVOLY_RECEIPT_PNG_DIR");
    if (folder.isEmpty())
        return;
    QImage white(page.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so the drawing is finished before
    // the image is saved.
    QPainter(&white).drawImage(0, 0, page);
    // save() makes no folders, so the directory named by the variable must exist already.
    white.save(QDir(folder).filePath(name));
}

// The limits leave room for blended edges: pure red (255, 0, 0) passes, while white fails on green
// and blue, and black fails on red.
bool isRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; }
bool isInk(QRgb p) { return qGray(p) < 128; }

}  // namespace

class ReceiptPdfTest : public QObject {
    Q_OBJECT
private:
    // Filled once by initTestCase and only read afterwards; the test that needs damaged assets
    // changes a copy.
    ReceiptAssets m_assets;

    QByteArray pdf(const Json &data, const QString &paper)
    {
        return buildReceiptPdf(data, paper, m_assets);
    }

private Q_SLOTS:
    void initTestCase() { m_assets = readReceiptAssets(receiptAssetsFolder()); }

    void pageSizeFollowsPaper_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<double>("widthMm");
        QTest::addColumn<double>("heightMm");
        // Three lines, the longest 20 characters plus 54 of serial text; a 2-line footer.
        // 58: 166 + 3 x 10 + 4 x (1 + 1 + 3) rows + 4 x (2 + 2) footer rows + 4.
        QTest::newRow("58 mm roll") << "58" << 58.0 << 236.0;
        // 80: 150 + 3 x 10 + 4 x (1 + 1 + 2) rows + 4 x (1 + 2) footer rows + 4.
        QTest::newRow("80 mm roll") << "80" << 80.0 << 212.0;
        QTest::newRow("A4") << "a4" << 210.0 << 297.0;
        QTest::newRow("unknown paper is the 80 mm roll") << "110" << 80.0 << 212.0;
    }
    void pageSizeFollowsPaper()
    {
        QFETCH(QString, paper);
        QFETCH(double, widthMm);
        QFETCH(double, heightMm);
        const Json data = receipt();
        QCOMPARE(receiptDocumentFormat(data, paper).sizeMm().height(), heightMm);
        PdfReader reader(pdf(data, paper));
        QVERIFY(reader.isValid());
        QCOMPARE(reader.pageCount(), 1);
        // Half a point is 0.5 x 25.4 / 72 = 0.18 mm, so the 0.2 mm limits below cover that
        // rounding and little more.
        const QSizeF size = reader.pageSizeMm(0);
        // PDF page boxes are whole points: within half a point of the paper.
        QVERIFY2(qAbs(size.width() - widthMm) < 0.2, qPrintable(QString::number(size.width())));
        QVERIFY2(qAbs(size.height() - heightMm) < 0.2, qPrintable(QString::number(size.height())));
    }

    // The roll's height is reckoned from the map without a layout; a receipt that it says fits
    // on one page must print on one page, or the roll prints a second header for a few lines.
    void rollReceiptsPrintOnTheirReckonedPage_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QByteArray>("patch");
        const QByteArray logoAndSplit = R"({"rental_reference": "HA-1", "job_reference": "JC-2",
            "dining_reference": "DO-3", "dining_table": "Table 5", "dining_waiter": "Otieno",
            "loyalty": {"earned": 10, "redeemed": 5}, "balance": "100", "offline": true,
            "lines": [{"description": "Tent hire, 3 days", "quantity": "1", "unit_price": "100", "total": "100"}],
            "payments": [{"method": "rewards", "amount": "1"}, {"method": "deposit", "amount": "1"},
                         {"method": "cash", "amount": "1"}, {"method": "mpesa", "amount": "1", "reference": "ABC"},
                         {"method": "card", "amount": "1"}, {"method": "bank", "amount": "1"}]})";
        for (const char *paper : {"58", "80"}) {
            QTest::addRow("%s sample with logo", paper) << paper << QByteArray("{}");
            QTest::addRow("%s logo, desks and six payments", paper) << paper << logoAndSplit;
            // Both counts stay under the 297 mm limit by the sum used in
            // pageSizeFollowsPaper_data: 58 mm gives 166 + 6 x 10 + 6 x 4 + 16 + 4 = 270, and 80
            // mm gives 150 + 8 x 10 + 8 x 4 + 12 + 4 = 278. The name is wrapped in QByteArray
            // because == on two char pointers would compare addresses.
            const int lines = QByteArray(paper) == "58" ? 6 : 8;
            // Each repeated item ends in a comma and the final one does not, so the array stays
            // valid JSON.
            QTest::addRow("%s %d lines", paper, lines) << paper
                << QByteArray(R"({"lines": [)") + QByteArray(R"({"description": "Sugar 1kg", "quantity": "1", "unit_price": "1", "total": "1"},)").repeated(lines - 1)
                       + QByteArray(R"({"description": "Salt", "quantity": "1", "unit_price": "1", "total": "1"}]})");
        }
    }
    void rollReceiptsPrintOnTheirReckonedPage()
    {
        QFETCH(QString, paper);
        QFETCH(QByteArray, patch);
        Json data = patched(patch);
        // Set after the patch so that each row carries a logo, which needs room of its own on the
        // page.
        data["business"]["logo_base64"] = pngBase64(Qt::darkGreen).toStdString();
        const ReceiptPageFormat format = receiptDocumentFormat(data, paper);
        // A height of 297 may be one that was cut down to the limit, and such a receipt may need
        // more pages. Only below it does the promise of a single page hold.
        QVERIFY(format.sizeMm().height() < 297);
        PdfReader reader(pdf(data, paper));
        QVERIFY(reader.isValid());
        QCOMPARE(reader.pageCount(), 1);
    }

    void printsSaleLinesTotalsAndPayments_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::newRow("58") << "58";
        QTest::newRow("80") << "80";
        QTest::newRow("a4") << "a4";
    }
    void printsSaleLinesTotalsAndPayments()
    {
        QFETCH(QString, paper);
        PdfReader reader(pdf(receipt(), paper));
        QVERIFY(reader.isValid());
        const QString text = reader.allText();
        // The sample's figures agree with each other: 379.00 + 630.00 + 15,999.00 = 17,008.00,
        // which is also 14,662.07 + 2,345.93 and 2,008.00 + 15,000.00; 2,100.00 received less
        // 2,008.00 leaves 92.00. If one amount in the sample changes, the others that depend on it
        // have to follow here.
        const QStringList expected = {
            "Mama Mboga Supermarket", "Moi Avenue 12, Nairobi", "+254 700 000 111",
            "shop@example.com", "SALES RECEIPT", "Receipt: TV-BN6J6HRKIRGT5GSVD4GC2PSPKA",
            "2025-03-01 14:22:05 (Africa/Nairobi)", "Branch: Town Centre", "Cashier: Achieng",
            "Customer: Wanjiru Kamau", "ITEM / QTY × UNIT PRICE", "AMOUNT",
            "Maize flour 2kg 2 × 189.50", "379.00", "Cooking oil 1L 1.5 × 420.00", "630.00",
            "Tecno Spark 20 phone 1 × 15,999.00 Serial: IMEI-3561 · Warranty to 2026-01-31",
            "15,999.00", "Subtotal before tax KES 14,662.07", "Tax KES 2,345.93",
            "TOTAL KES 17,008.00", "M-Pesa reference: SGH7K2L9QX (manually recorded)",
            "Cash paid KES 2,008.00", "M-Pesa paid KES 15,000.00", "Amount paid KES 17,008.00",
            "Cash received KES 2,100.00", "Change given KES 92.00",
            "Electronic payment recorded by cashier; not independently verified.",
            "Thank you for shopping with us. Goods once sold are not returnable."};
        for (const QString &part : expected)
            QVERIFY2(containsText(text, part), qPrintable(part + QStringLiteral("\n--- in ---\n") + text));
        QVERIFY(!text.contains(QStringLiteral("Balance due")));
        QVERIFY(!text.contains(QStringLiteral("OFFLINE")));
        // The warranty covers the unit, so its serial is printed once.
        QCOMPARE(text.count(QStringLiteral("IMEI-3561")), 1);
    }

    void conditionalLinesFollowTheData_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // The offline flag changes the title, the time zone and the closing note together. The
        // blank customer removes its whole line rather than leaving a bare label.
        QTest::newRow("offline receipt")
            << QByteArray(R"({"offline": true, "customer": "", "occurred_at": "2025-03-01T11:22:05.123Z"})")
            << QStringList{"OFFLINE RECEIPT · PENDING SYNC", "2025-03-01 11:22:05 UTC",
                           "Saved on this device. Awaiting server synchronisation."}
            << QStringList{"SALES RECEIPT", "Customer:", "Africa/Nairobi"};
        QTest::newRow("references of desks")
            << QByteArray(R"({"rental_reference": "HA-17", "job_reference": "JC-4",
                             "dining_reference": "DO-9", "dining_table": "Table 5", "dining_waiter": "Otieno"})")
            << QStringList{"Hire agreement: HA-17", "Job: JC-4", "Order: DO-9",
                           "Table / service: Table 5", "Waiter: Otieno"}
            << QStringList{};
        // The table belongs to the order: without dining_reference the patch's dining_table prints
        // nothing, and an empty rental reference counts as none.
        QTest::newRow("no desk references")
            << QByteArray(R"({"rental_reference": "", "dining_table": "Table 5"})") << QStringList{}
            << QStringList{"Hire agreement", "Job:", "Order:", "Table / service", "Waiter:"};
        // 5,000 paid and 12,008 owing make up the 17,008 total. The payments array is replaced by
        // one cash entry, so the M-Pesa reference and the note on electronic payments disappear
        // with the entry that caused them. Points are given once as a number and once as text, and
        // both forms are read.
        QTest::newRow("credit sale with points")
            << QByteArray(R"({"paid": "5000", "balance": "12008", "loyalty": {"earned": 17, "redeemed": "0"},
                             "payments": [{"method": "cash", "amount": "5000"}], "cash_tendered": null,
                             "cash_change": null})")
            << QStringList{"Balance due KES 12,008.00", "Reward points earned: 17 | Redeemed: 0"}
            << QStringList{"Cash received", "Change given", "not independently verified",
                           "M-Pesa reference"};
        // A negative balance such as -0.50 gives no balance line. The points line vanishes when
        // both counts are zero; in the row above, 17 earned was enough to print the pair.
        QTest::newRow("settled balance and zero points print nothing")
            << QByteArray(R"({"balance": "-0.50", "loyalty": {"earned": 0, "redeemed": 0}})")
            << QStringList{} << QStringList{"Balance due", "Reward points"};
        // Each payment here is marked verified, which keeps the note away even for the card and
        // the bank. The voucher is not a known method, so its raw name is printed, and its zero
        // amount still gets a line.
        QTest::newRow("other payment methods")
            << QByteArray(R"({"payments": [{"method": "deposit", "amount": "1000", "verified": true},
                             {"method": "wallet", "amount": "8", "verified": true},
                             {"method": "rewards", "amount": "500", "verified": true},
                             {"method": "card", "amount": "500", "verified": true},
                             {"method": "bank", "amount": "15000", "verified": true},
                             {"method": "voucher", "amount": "0", "verified": true}]})")
            << QStringList{"Security deposit applied KES 1,000.00",
                           "Customer prepaid balance paid KES 8.00", "Loyalty rewards paid KES 500.00",
                           "Card paid KES 500.00", "Bank paid KES 15,000.00", "voucher paid KES 0.00"}
            << QStringList{"not independently verified"};
        // A payment without a verified key counts as not verified, so the note appears for the
        // card.
        QTest::newRow("unverified card payment")
            << QByteArray(R"({"payments": [{"method": "card", "amount": "17008"}]})")
            << QStringList{"Electronic payment recorded by cashier; not independently verified."}
            << QStringList{"M-Pesa reference"};
        // Blank text and missing keys are treated alike. The absent "@" and "KES" are searched for
        // in the whole text: no email is left, and no amount keeps the sample's currency.
        QTest::newRow("no footer, no contact lines, other currency")
            << QByteArray(R"({"business": {"footer": "  ", "address": " ", "phone": null, "email": null,
                             "currency": "UGX"}})")
            << QStringList{"TOTAL UGX 17,008.00"}
            << QStringList{"Thank you", "Moi Avenue", "+254", "@", "KES"};
        // Unlike the customer line, these labels stay, with a dash for a missing or empty value.
        QTest::newRow("missing names show a dash")
            << QByteArray(R"({"receipt": null, "branch": "", "cashier": null})")
            << QStringList{"Receipt: —", "Branch: —", "Cashier: —"} << QStringList{};
    }
    void conditionalLinesFollowTheData()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        PdfReader reader(pdf(patched(patch), QStringLiteral("80")));
        QVERIFY(reader.isValid());
        const QString text = reader.allText();
        for (const QString &part : present)
            QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral("\n--- in ---\n") + text));
        for (const QString &part : absent)
            QVERIFY2(!text.contains(part), qPrintable(part + QStringLiteral("\n--- in ---\n") + text));
    }

    void longReceiptRepeatsHeaderOnEveryPage_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("descriptionLength");
        QTest::newRow("58 mm, 20 lines of 30 characters") << "58" << 20 << 30;
        QTest::newRow("80 mm, 60 lines") << "80" << 60 << 30;
        QTest::newRow("A4, 150 lines") << "a4" << 150 << 40;
    }
    void longReceiptRepeatsHeaderOnEveryPage()
    {
        QFETCH(QString, paper);
        QFETCH(int, lines);
        QFETCH(int, descriptionLength);
        Json data = longReceipt(lines, descriptionLength);
        data["business"]["footer"] = "Thank you.\nReturns within 7 days with this receipt, please.";
        const ReceiptPageFormat format = receiptDocumentFormat(data, paper);
        PdfReader reader(pdf(data, paper));
        QVERIFY(reader.isValid());
        // The rest depends on this: with a single page the repeated header would prove nothing,
        // and rendering page index 1 at the end would have no page to draw.
        QVERIFY2(reader.pageCount() > 1, qPrintable(QString::number(reader.pageCount())));
        QString all;
        for (int page = 0; page < reader.pageCount(); ++page) {
            QVERIFY(qAbs(reader.pageSizeMm(page).height() - format.sizeMm().height()) < 0.2);
            const QString text = reader.text(page);
            for (const char *part : {"Mama Mboga Supermarket", "SALES RECEIPT",
                                     "Receipt: TV-BN6J6HRKIRGT5GSVD4GC2PSPKA", "Cashier: Achieng"})
                QVERIFY2(containsText(text, QLatin1String(part)),
                         qPrintable(QStringLiteral("page %1 lacks %2").arg(page + 1).arg(part)));
            // Every page the table runs on starts with its header row.
            if (text.contains(QStringLiteral("Item ")))
                QVERIFY2(text.contains(QStringLiteral("ITEM / QTY × UNIT PRICE")),
                         qPrintable(QStringLiteral("page %1 lacks the table header").arg(page + 1)));
            // The space keeps the last word of a page apart from the first of the next, so an item
            // number at a page's end is still followed by the blank searched for below.
            all += text + u' ';
        }
        // Every line exactly once, in order, and the totals after them.
        qsizetype at = 0;
        for (int i = 1; i <= lines; ++i) {
            // Numbers are padded to four digits, Item 0001 to Item 0150 on A4, and the search text
            // ends in a blank, so one item cannot be found inside another.
            const QString item = QStringLiteral("Item %1 ").arg(i, 4, 10, QLatin1Char('0'));
            QCOMPARE(all.count(item), 1);
            const qsizetype found = all.indexOf(item);
            QVERIFY2(found > at, qPrintable(item));
            at = found;
        }
        QVERIFY(all.indexOf(QStringLiteral("TOTAL KES")) > at);
        QVERIFY(reader.text(reader.pageCount() - 1).contains(QStringLiteral("Returns within 7 days")));
        // Page indexes start at 0, so 1 is the second page; the 8 is a scale in pixels per
        // millimetre.
        keepPicture(reader.render(1, 8), QStringLiteral("receipt_%1_page2.png").arg(paper));
    }

    void lineTallerThanAPageIsCutBetweenLines()
    {
        // One item gets 120 serials, each on a text row of its own, which makes that single table
        // row taller than a page. It has to be split between text lines, and finding each serial
        // exactly once shows that none is lost or printed twice at a cut.
        Json data = receipt();
        Json serials = Json::array();
        for (int i = 1; i <= 120; ++i)
            serials.push_back(Json{{"serial", json::toStd(QStringLiteral("SN-%1").arg(i, 4, 10, QLatin1Char('0')))}});
        data["lines"][0]["stock_serials"] = serials;
        PdfReader reader(pdf(data, QStringLiteral("80")));
        QVERIFY(reader.isValid());
        QVERIFY(reader.pageCount() >= 2);
        const QString all = reader.allText();
        for (int i = 1; i <= 120; ++i)
            QCOMPARE(all.count(QStringLiteral("Serial: SN-%1").arg(i, 4, 10, QLatin1Char('0'))), 1);
    }

    void badValuesFailWithClearErrors_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("message");
        QTest::newRow("total text")
            << QByteArray(R"({"total": "17,008"})")
            << "The receipt's total is not a valid number: \"17,008\".";
        QTest::newRow("empty tax") << QByteArray(R"({"tax": ""})")
                                   << "The receipt's tax is not a valid number: \"\".";
        QTest::newRow("line quantity")
            << QByteArray(R"({"lines": [{"description": "Soap", "quantity": "two", "unit_price": "1", "total": "2"}]})")
            << "The quantity of receipt line 1 is not a valid number: \"two\".";
        QTest::newRow("line unit price object")
            << QByteArray(R"({"lines": [{"description": "Soap", "quantity": "1", "unit_price": {"v": 1}, "total": "2"}]})")
            << "The unit price of receipt line 1 is missing or not a number.";
        QTest::newRow("payment amount")
            << QByteArray(R"({"payments": [{"method": "cash", "amount": "KES 10"}]})")
            << "The amount of payment 1 is not a valid number: \"KES 10\".";
        QTest::newRow("change") << QByteArray(R"({"cash_change": true})")
                                << "The receipt's change given is missing or not a number.";
        QTest::newRow("balance") << QByteArray(R"({"balance": "n/a"})")
                                 << "The receipt's balance due is not a valid number: \"n/a\".";
        QTest::newRow("business") << QByteArray(R"({"business": "Mama Mboga"})")
                                  << "The receipt has no business details.";
        // A patch object laid over an array replaces the array, so lines becomes an object with
        // the key "0" and is refused for its type, not for being empty.
        QTest::newRow("lines") << QByteArray(R"({"lines": {"0": {}}})")
                               << "The receipt has no list of items.";
        QTest::newRow("payments") << QByteArray(R"({"payments": null})")
                                  << "The receipt has no list of payments.";
        QTest::newRow("line entry") << QByteArray(R"({"lines": ["Soap"]})")
                                    << "Line 1 of the receipt cannot be read.";
    }
    void badValuesFailWithClearErrors()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, message);
        try {
            pdf(patched(patch), QStringLiteral("80"));
            QFAIL("the receipt was laid out");
        } catch (const AppError &error) {
            QCOMPARE(error.text(), message);
        }
    }

    void missingAmountsPrintAsZero()
    {
        // The nulls remove the keys, and an absent amount prints as 0.00. An empty string is
        // different: the "empty tax" row above fails the receipt.
        const QString text = PdfReader(pdf(patched(R"({"net": null, "tax": null, "balance": null})"),
                                           QStringLiteral("80")))
                                 .allText();
        QVERIFY(text.contains(QStringLiteral("Subtotal before tax KES 0.00")));
        QVERIFY(text.contains(QStringLiteral("Tax KES 0.00")));
    }

    void unusableBrandAssetsFailTheReceipt_data()
    {
        QTest::addColumn<int>("broken");
        QTest::newRow("regular font") << 0;
        QTest::newRow("bold font") << 1;
        QTest::newRow("brand logo") << 2;
    }
    void unusableBrandAssetsFailTheReceipt()
    {
        QFETCH(int, broken);
        // Copied so that m_assets stays usable for the tests that follow; target then refers to a
        // font or the logo inside this copy, so writing to it changes what is passed on.
        ReceiptAssets assets = m_assets;
        QByteArray &target = broken == 0 ? assets.regular : (broken == 1 ? assets.bold : assets.logo);
        target = QByteArrayLiteral("not a font or a picture");
        // Brand assets are required, so one bad file stops the receipt, unlike a business logo
        // that does not decode, which is simply left out.
        QVERIFY_THROWS_EXCEPTION(AppError, buildReceiptPdf(receipt(), QStringLiteral("80"), assets));
    }

    void businessLogoPrintsWhenItDecodes_data()
    {
        QTest::addColumn<QByteArray>("logo");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("png") << pngBase64(Qt::red) << true;
        QTest::newRow("not base64") << QByteArray("%%% not base64 %%%") << false;
        QTest::newRow("base64 of no picture") << QByteArray("aGVsbG8gd29ybGQ=") << false;
    }
    void businessLogoPrintsWhenItDecodes()
    {
        QFETCH(QByteArray, logo);
        QFETCH(bool, drawn);
        Json data = receipt();
        data["business"]["logo_base64"] = logo.toStdString();
        PdfReader reader(pdf(data, QStringLiteral("80")));
        QVERIFY(reader.isValid());
        QVERIFY(reader.text(0).contains(QStringLiteral("Mama Mboga Supermarket")));
        // Rendered at 4 pixels per millimetre, so 25 mm is 100 pixel rows and 100 red pixels cover
        // about 6 square millimetres. The two rows without a drawn logo also show that little else
        // at the top of the page is red.
        const QImage page = reader.render(0, 4);
        const QRect top(0, 0, page.width(), 4 * 25);  // the first 25 mm
        QCOMPARE(pixelsLike(page, top, isRed) > 100, drawn);
    }

    // Renders the first page of each paper and finds ink on it.
    void pagesRenderWithInk_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<bool>("offline");
        QTest::newRow("58") << "58" << false;
        QTest::newRow("80") << "80" << false;
        QTest::newRow("a4") << "a4" << false;
        QTest::newRow("80 offline") << "80" << true;
    }
    void pagesRenderWithInk()
    {
        QFETCH(QString, paper);
        QFETCH(bool, offline);
        Json data = receipt();
        data["business"]["logo_base64"] = pngBase64(QColor(20, 60, 140)).toStdString();
        if (offline) {
            data["offline"] = true;
            data["customer"] = "";
        }
        PdfReader reader(pdf(data, paper));
        QVERIFY(reader.isValid());
        const QImage page = reader.render(0, 8);
        QVERIFY(!page.isNull());
        QVERIFY(pixelsLike(page, page.rect(), isInk) > 2000);
        // The suffix keeps the offline picture from overwriting the ordinary 80 mm one.
        keepPicture(page, QStringLiteral("receipt_%1%2.png").arg(paper, offline ? "_offline" : ""));
    }
};

QTEST_MAIN(ReceiptPdfTest)
#include "tst_receipt_pdf.moc"
