/*
 * Feeds pasted-table text to import_text::importTextRows and compares the rows, dumped as compact
 * JSON, or the text of the FormatError it throws. The table tests are split in two: a _data slot
 * fills the cases, and QtTest then runs the slot of the same name once per case. Comparing dumped
 * text makes field order part of the check as well as the values. The last test builds ImportRow
 * directly from JSON, without going through the text reader.
 */
#include <QtTest>

#include "base/catalogue/import_row.h"
#include "base/catalogue/import_text.h"
#include "base/util/format_error.h"

namespace {

// Builds a header plus count numbered rows, with the separator between lines but not after the
// last. For count 2 the rows are "Item 0,SKU-0,0" and "Item 1,SKU-1,1", since arg fills each %1 in
// the pattern.
QString dataLines(int count, const QString &separator = QStringLiteral("\n"))
{
    QStringList lines{QStringLiteral("name,sku,quantity")};
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("Item %1,SKU-%1,%1").arg(i);
    return lines.join(separator);
}

}  // namespace

class TestImportText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTables_data();
    void readsTables();
    void refusesTables_data();
    void refusesTables();
    void limitCountsOnlyNonBlankRecords();
    void rowJsonTrimsAndOrdersFields();
};

// Each case: the text, then the rows it gives as compact JSON.
void TestImportText::readsTables_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("rows");

    // Product, Qty, Cost, Price and Code map to fixed keys. "Unit Cost" with a space is no alias:
    // it is only lowercased and stays a separate column, so its 9 does not overwrite the 1.5 from
    // Cost.
    QTest::newRow("aliases") << QStringLiteral("Product,Qty,Cost,Price,Code,Unit Cost\nTea,2,1.5,3,T1,9")
                             << QByteArray(R"([{"name":"Tea","quantity":"2","unit_cost":"1.5","selling_price":"3","sku":"T1","unit cost":"9"}])");
    QTest::newRow("tab first line splits at tabs only")
        << QStringLiteral("name\tsku\nTea, green\tT1") << QByteArray(R"([{"name":"Tea, green","sku":"T1"}])");
    // The header alone decides the delimiter, so a tab in a later row is ordinary cell text.
    QTest::newRow("no tab in first line: commas")
        << QStringLiteral("name,sku\nTea\tgreen,T1") << QByteArray(R"([{"name":"Tea\tgreen","sku":"T1"}])");
    QTest::newRow("quoted delimiter, line break and doubled quote")
        << QStringLiteral("name,sku\n\"Tea, \"\"best\"\"\nloose\",T1")
        << QByteArray(R"([{"name":"Tea, \"best\"\nloose","sku":"T1"}])");
    QTest::newRow("two columns suffice") << QStringLiteral("name,sku\nTea,T1") << QByteArray(R"([{"name":"Tea","sku":"T1"}])");
    QTest::newRow("cells trimmed") << QStringLiteral(" Name , SKU \n  Tea  , T1 ") << QByteArray(R"([{"name":"Tea","sku":"T1"}])");
    // The tab-only line would be a single cell in a comma table, yet it is skipped as blank rather
    // than refused for its column count.
    QTest::newRow("blank and delimiter-only lines skipped")
        << QStringLiteral("name,sku\n\nTea,T1\n , \n\t\nMilk,M1\n\n\n")
        << QByteArray(R"([{"name":"Tea","sku":"T1"},{"name":"Milk","sku":"M1"}])");
    QTest::newRow("windows line ends") << QStringLiteral("name,sku\r\nTea,T1\r\nMilk,M1\r\n")
                                       << QByteArray(R"([{"name":"Tea","sku":"T1"},{"name":"Milk","sku":"M1"}])");
    // Name and Product both become "name": the later value replaces the earlier one, but the key
    // keeps the first column's position.
    QTest::newRow("later duplicate column wins in first place")
        << QStringLiteral("name,sku,Product\nTea,T1,Green tea") << QByteArray(R"([{"name":"Green tea","sku":"T1"}])");
    QTest::newRow("empty text") << QString() << QByteArray("[]");
    // Decisions: text made only of white space holds no record, and blank lines before the
    // header are skipped (the delimiter is read from the first line that is not blank).
    QTest::newRow("white space only") << QStringLiteral("  \n\t\n \r\n") << QByteArray("[]");
    QTest::newRow("leading blank lines") << QStringLiteral("\n  \nname\tsku\nTea\tT1")
                                         << QByteArray(R"([{"name":"Tea","sku":"T1"}])");
    QTest::newRow("header only") << QStringLiteral("name,sku\n") << QByteArray("[]");
    // A quote opens a quoted cell only at the start of the cell; here it follows the 5.
    QTest::newRow("quote inside an unquoted cell is kept") << QStringLiteral("name,sku\n5\" nails,N5")
                                                            << QByteArray(R"([{"name":"5\" nails","sku":"N5"}])");
    // The line break and the comma after the open quote become cell text, so two lines give one
    // row.
    QTest::newRow("unclosed quote runs to the end") << QStringLiteral("name,sku\nTea,\"T1\nMilk,M1")
                                                     << QByteArray(R"([{"name":"Tea","sku":"T1\nMilk,M1"}])");
}

void TestImportText::readsTables()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, rows);
    QCOMPARE(QByteArray::fromStdString(import_text::importTextRows(text).dump()), rows);
}

void TestImportText::refusesTables_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");

    const QString header = QString::fromLatin1(import_text::HeaderRefusal);
    const QString columns = QString::fromLatin1(import_text::ColumnCountRefusal);
    const QString tooMany = QString::fromLatin1(import_text::TooManyRowsRefusal);
    // A name column alone is not enough: the header needs a second column too.
    QTest::newRow("single name column") << QStringLiteral("name\nTea") << header;
    QTest::newRow("no name column") << QStringLiteral("sku,quantity\nT1,2") << header;
    // A row must have exactly as many cells as the header; missing cells are not filled in and
    // extra ones are not dropped.
    QTest::newRow("short row") << QStringLiteral("name,sku,quantity\nTea,T1") << columns;
    QTest::newRow("long row") << QStringLiteral("name,sku\nTea,T1,9") << columns;
    // One past the limit; limitCountsOnlyNonBlankRecords covers the accepted side with 200.
    QTest::newRow("201 rows") << dataLines(201) << tooMany;
    // Every record is read before the count: a malformed one late in the text is named.
    QTest::newRow("malformed record after the limit") << dataLines(250) + QStringLiteral("\nTea") << columns;
}

void TestImportText::refusesTables()
{
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    try {
        import_text::importTextRows(text);
        // Reached only when nothing was thrown. An exception of another type is not caught here
        // and fails the test as well.
        QFAIL("the text was accepted");
    } catch (const FormatError &error) {
        QCOMPARE(error.text(), refusal);
    }
}

void TestImportText::limitCountsOnlyNonBlankRecords()
{
    // 200 rows with blank and delimiter-only lines between them are accepted.
    const QString padded = dataLines(200, QStringLiteral("\n , \n\n"));
    // The separator also falls between header and first row, so 200 separators add 400 skipped
    // lines to the 200 counted rows.
    QCOMPARE(import_text::importTextRows(padded).size(), std::size_t(200));
}

void TestImportText::rowJsonTrimsAndOrdersFields()
{
    // Covers the conversions to text: " 12 " is trimmed, 4.5 becomes "4.5", and null, blank and
    // absent fields all become "". The unknown key "extra" is dropped, and the output order is
    // fixed whatever the input order.
    const ImportRow plain(Json{{"quantity", " 12 "}, {"extra", "x"}, {"name", "Tea"}, {"unit_cost", 4.5},
                               {"barcode", nullptr}, {"minimum_price", "   "}});
    QCOMPARE(QByteArray::fromStdString(plain.json().dump()),
             QByteArray(R"({"name":"Tea","sku":"","barcode":"","unit":"","quantity":"12","unit_cost":"4.5",)"
                        R"("selling_price":"","minimum_price":"","batch_number":"","expires_on":""})"));
    // Unlike "extra", a "product" key is kept: it comes after the fixed fields, with the number 7
    // turned into text.
    const ImportRow matched(Json{{"name", "Tea"}, {"product", 7}});
    QCOMPARE(QString::fromStdString(matched.json().back().dump()), QStringLiteral("\"7\""));
    QVERIFY(matched.json().contains("product"));
}

QTEST_GUILESS_MAIN(TestImportText)
#include "tst_import_text.moc"
