/*
 * Checks safeDocumentName on names with separators, control characters, dots and accented letters,
 * then on one that is too long. Each row gives the raw name and the exact name expected back.
 */
#include <QTest>

#include "base/util/document_name.h"

// Names of saved documents come from server text; they must never reach another folder.
class DocumentNameTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesAreSafeForAFileSystem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain reference") << "TAVOLY_QT-0001" << "TAVOLY_QT-0001";
        QTest::newRow("job card file") << "JOB-0004.pdf" << "JOB-0004.pdf";
        QTest::newRow("folder separators") << "TAVOLY_Serial_SN/12\\34" << "TAVOLY_Serial_SN_12_34";
        QTest::newRow("steps up") << "../../etc/passwd.pdf" << "_._etc_passwd.pdf";
        QTest::newRow("only dots") << ".." << "TAVOLY_document";
        // QStringLiteral keeps the final U+0000, where a plain char literal converted to QString
        // would end before it; that character accounts for the last underscore.
        QTest::newRow("control characters") << QStringLiteral("TAVOLY_A\nB\tC\u0000") << "TAVOLY_A_B_C_";
        QTest::newRow("characters file systems refuse") << "TAVOLY_a:b*c?d\"e<f>g|h" << "TAVOLY_a_b_c_d_e_f_g_h";
        QTest::newRow("readable letters stay") << "TAVOLY_Quotation Ñandú" << "TAVOLY_Quotation Ñandú";
    }
    void namesAreSafeForAFileSystem()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(safeDocumentName(name), safe);
    }

    void longNamesAreCut()
    {
        // The limit is 120 characters: 500 go in and 120 come out.
        QCOMPARE(safeDocumentName(QString(500, QLatin1Char('x'))).size(), 120);
    }
};

QTEST_GUILESS_MAIN(DocumentNameTest)
#include "tst_document_name.moc"
