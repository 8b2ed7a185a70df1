/*
 * Compares the paths and file names built by stock_documents with expected text, without sending a
 * request. The rows concentrate on ids and branches holding characters with a meaning in addresses
 * or file names.
 */
#include <QTest>

#include "base/receipts/stock_documents.h"


// The requests of the server-made documents and the names they are saved under: the report of
// the reports page from its dialog's choices and filters, the stock sheet and the transfer note.
class DocumentRequestsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stockSheetNamesItsBranchOnlyWhenChosen()
    {
        // An empty branch adds no parameter, but the question mark stays.
        QCOMPARE(stock_documents::stockSheetPath(QStringLiteral("stock"), QString()), QStringLiteral("/api/documents/stock/?"));
        // Form encoding applies here: the space becomes a plus, unlike the %20 used in path
        // segments.
        QCOMPARE(stock_documents::stockSheetPath(QStringLiteral("stock"), QStringLiteral("b 1&x=2")),
                 QStringLiteral("/api/documents/stock/?branch=b+1%26x%3D2"));
    }

    void transferNoteStaysInsideItsFolder_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain id") << "5d0c-41_a" << "/api/transfers/5d0c-41_a/document/" << "TAVOLY_Transfer_5d0c-41_a.pdf";
        QTest::newRow("slash") << "a/b" << "/api/transfers/a%2Fb/document/" << "TAVOLY_Transfer_a_b.pdf";
        // The path escapes the dots twice; the name turns each into an underscore, after the one
        // already there.
        QTest::newRow("dot dot") << ".." << "/api/transfers/%252E%252E/document/" << "TAVOLY_Transfer___.pdf";
        // Escaped slashes keep this one segment. In the name, "../../" gives six underscores.
        QTest::newRow("climbing path") << "../../etc/x" << "/api/transfers/..%2F..%2Fetc%2Fx/document/"
                                       << "TAVOLY_Transfer_______etc_x.pdf";
        QTest::newRow("spaces and query") << "T 7?y" << "/api/transfers/T%207%3Fy/document/" << "TAVOLY_Transfer_T_7_y.pdf";
    }
    void transferNoteStaysInsideItsFolder()
    {
        QFETCH(QString, id);
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(stock_documents::transferNotePath(id), path);
        QCOMPARE(stock_documents::transferNoteName(id), name);
    }
};

QTEST_GUILESS_MAIN(DocumentRequestsTest)
#include "tst_document_requests.moc"
