/*
 * Pins how recordLabel() turns a record's key into display text: some keys have a fixed wording,
 * and others are split into words whose first letters are raised. The rows cover both ways and the
 * odd keys, such as empty ones and doubled underscores.
 */
#include <QTest>

#include "base/records/record_label.h"

class RecordLabelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void labelsKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("fixed selling_price") << "selling_price" << "Selling price";
        QTest::newRow("fixed tax_rate") << "tax_rate" << "Tax rate (%)";
        // The word rule would give "Sku", so this row fails if the fixed wording is lost.
        QTest::newRow("fixed sku") << "sku" << "Product code";
        QTest::newRow("fixed tax_inclusive") << "tax_inclusive" << "Price includes tax";
        QTest::newRow("status value in_transit") << "in_transit" << "On the way";
        QTest::newRow("word rule") << "opening_stock" << "Opening Stock";
        QTest::newRow("one word") << "quantity" << "Quantity";
        // Raising the first letter must not lower the rest, or "ID" would become "Id".
        QTest::newRow("rest of word unchanged") << "vat_ID" << "Vat ID";
        QTest::newRow("empty key") << "" << "";
        // The empty part between the two underscores is kept: "a", "" and "b" joined with blanks
        // give two blanks.
        QTest::newRow("double underscore keeps both blanks") << "a__b" << "A  B";
        QTest::newRow("leading underscore") << "_internal" << " Internal";
        // The bytes are é and É in UTF-8, so the letter must be raised as a character, not as a
        // byte.
        QTest::newRow("non-ASCII first letter") << QString::fromUtf8("\xc3\xa9tat_civil")
                                                << QString::fromUtf8("\xc3\x89tat Civil");
        QTest::newRow("blank in key splits too") << "unit price" << "Unit Price";
    }
    void labelsKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QCOMPARE(recordLabel(key), label);
    }
};

QTEST_GUILESS_MAIN(RecordLabelTest)
#include "tst_record_label.moc"
