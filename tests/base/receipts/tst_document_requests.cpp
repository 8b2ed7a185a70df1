#include <QTest>

#include "base/receipts/report_download.h"
#include "base/receipts/stock_documents.h"

using report_download::Choice;
using report_download::Filters;

// The requests of the server-made documents and the names they are saved under: the report of
// the reports page from its dialog's choices and filters, the stock sheet and the transfer note.
class DocumentRequestsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestCarriesTheChoicesAndFilters_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        const QString none;
        QTest::newRow("defaults: target sent with a sales report")
            << "sales" << "pdf" << "2" << none << none << QString() << "/api/documents/report/?kind=sales&file=pdf&target=2"
            << "TAVOLY_sales_current.pdf";
        QTest::newRow("dates and branch")
            << "payments" << "csv" << "2" << "2025-03-01" << "2025-03-31" << "b 1&x"
            << "/api/documents/report/?kind=payments&file=csv&target=2&start=2025-03-01&end=2025-03-31&branch=b+1%26x"
            << "TAVOLY_payments_2025-03-31.csv";
        QTest::newRow("trial never carries a branch")
            << "trial" << "pdf" << "2" << none << "2025-03-31" << "branch-1"
            << "/api/documents/report/?kind=trial&file=pdf&target=2&end=2025-03-31" << "TAVOLY_trial_2025-03-31.pdf";
        QTest::newRow("balance never carries a branch")
            << "balance" << "csv" << "2" << "2025-01-01" << none << "branch-1"
            << "/api/documents/report/?kind=balance&file=csv&target=2&start=2025-01-01" << "TAVOLY_balance_current.csv";
        QTest::newRow("restocking with its target and branch")
            << "restocking" << "pdf" << "3" << none << none << "branch-1"
            << "/api/documents/report/?kind=restocking&file=pdf&target=3&branch=branch-1"
            << "TAVOLY_restocking_current.pdf";
    }
    void requestCarriesTheChoicesAndFilters()
    {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        QFETCH(QString, target);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, branch);
        QFETCH(QString, path);
        QFETCH(QString, name);
        const Choice choice{kind, file, target};
        const Filters filters{start.isNull() ? std::nullopt : std::optional<QString>(start),
                              end.isNull() ? std::nullopt : std::optional<QString>(end), branch};
        QCOMPARE(report_download::path(choice, filters), path);
        QCOMPARE(report_download::suggestedName(choice, filters.end), name);
    }

    void scopeNoteFollowsTheKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dated");
        QTest::addColumn<QString>("note");
        QTest::newRow("sales, no dates") << "sales" << false << "Today to today · selected branch filter";
        QTest::newRow("expenses, dates") << "expenses" << true << "2025-03-01 to 2025-03-31 · selected branch filter";
        QTest::newRow("stock") << "stock" << true << "Uses current stock balances, regardless of the selected dates.";
        QTest::newRow("restocking") << "restocking" << false
                                    << "Uses current stock balances, regardless of the selected dates.";
        QTest::newRow("balance, no end")
            << "balance" << false
            << "Entire business ledger as at today. Requires administrator access and activated ERP accounts.";
        QTest::newRow("trial, end")
            << "trial" << true
            << "Entire business ledger as at 2025-03-31. Requires administrator access and activated ERP accounts.";
    }
    void scopeNoteFollowsTheKind()
    {
        QFETCH(QString, kind);
        QFETCH(bool, dated);
        QFETCH(QString, note);
        Filters filters;
        if (dated)
            filters = {QStringLiteral("2025-03-01"), QStringLiteral("2025-03-31"), QString()};
        QCOMPARE(report_download::scopeNote(kind, filters), note);
    }

    void reportsAreOfferedInOrder()
    {
        QStringList labels;
        for (const report_download::Kind &kind : report_download::kinds())
            labels << kind.label;
        QCOMPARE(labels, QStringList({"Sales and profit", "Operating expenses", "Restocking recommendations",
                                      "Current stock sheet", "Payments recorded", "Operational balance sheet",
                                      "Trial balance"}));
    }

    void stockSheetNamesItsBranchOnlyWhenChosen()
    {
        QCOMPARE(stock_documents::stockSheetPath(QStringLiteral("stock"), QString()), QStringLiteral("/api/documents/stock/?"));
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
        QTest::newRow("dot dot") << ".." << "/api/transfers/%252E%252E/document/" << "TAVOLY_Transfer___.pdf";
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
