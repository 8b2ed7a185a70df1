/*
 * Checks how queuedOperationDetails turns a queued row, a JSON object with a command and an error,
 * into a details object with a readable diagnostic. Each table row is parsed, converted and
 * compared as serialized text, so key order, nulls and absent keys all count. A separate slot
 * covers input that must throw.
 */
#include <QTest>

#include "base/util/describe.h"
#include "base/store/sync_diagnostics.h"

class SyncDiagnosticsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void describesTheRecordsAnOperationTouched_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("details");

        // The before line must lead although the command lists created first. The doubled
        // backslash keeps the newline in its escaped JSON form.
        QTest::newRow("stock before, sale created: two lines, before first")
            << "{'command':{'id':'c1','method':'POST','path':'/api/sales/','occurred_at':'2024-05-01T09:00:00Z',"
               "'created':[{'model':'pos.sale','pk':'s1','fields':{'receipt':'R-9','total':'120.00'}}],"
               "'before':[{'model':'pos.stock','pk':'k1','fields':{'product':'p1','branch':'b1','quantity':'5.000'}}]},"
               "'error':null}"
            << "{'id':'c1','description':'POST /api/sales/','occurred_at':'2024-05-01T09:00:00Z','diagnostic':'before stock k1: product p1, branch b1, quantity 5.000\\ncreated sale s1: receipt R-9, total 120.00','error':null}";
        // The numeric key must print as plain 7, and the error must stay a string despite its
        // leading brace.
        QTest::newRow("receipt number stands in for the receipt")
            << "{'command':{'id':'c2','method':'POST','path':'/api/sales/','created':[{'model':'pos.sale','pk':7,'fields':{'receipt_number':'0042'}}]},'error':'{refused by the cloud}'}"
            << "{'id':'c2','description':'POST /api/sales/','occurred_at':null,'diagnostic':'created sale 7: receipt 0042, total not supplied','error':'{refused by the cloud}'}";
        // Absent stock values print as null, absent sale values as "not supplied".
        QTest::newRow("neither receipt nor number; missing stock values read null")
            << "{'command':{'id':'c3','method':'PATCH','path':'/api/stock/k/','before':[{'model':'pos.stock','pk':'k','fields':{}}],'created':[{'model':'pos.sale','pk':'s','fields':{}}]}}"
            << "{'id':'c3','description':'PATCH /api/stock/k/','occurred_at':null,'diagnostic':'before stock k: product null, branch null, quantity null\\ncreated sale s: receipt not supplied, total not supplied','error':null}";
        // With nothing to describe, the diagnostic key is left out, not set to null.
        QTest::newRow("no before and an empty created list: no diagnostic")
            << "{'command':{'id':'c4','method':'PUT','path':'/api/customers/x/','created':[]}}"
            << "{'id':'c4','description':'PUT /api/customers/x/','occurred_at':null,'error':null}";
        // This sale lacks a fields object altogether, whereas the empty one above still produced a
        // line.
        QTest::newRow("other models and entries without fields add nothing")
            << "{'command':{'id':'c5','method':'POST','path':'/api/customers/','created':[{'model':'pos.customer','pk':'u','fields':{}},{'model':'pos.sale','pk':'s'}],'before':'not a list'}}"
            << "{'id':'c5','description':'POST /api/customers/','occurred_at':null,'error':null}";
    }
    void describesTheRecordsAnOperationTouched()
    {
        QFETCH(QString, row);
        QFETCH(QString, details);
        // Written with single quotes to stay readable; JSON wants double ones.
        row.replace(QLatin1Char('\''), QLatin1Char('"'));
        // Every single quote is replaced, so table values cannot contain an apostrophe.
        details.replace(QLatin1Char('\''), QLatin1Char('"'));
        QCOMPARE(json::toText(queuedOperationDetails(json::parse(row.toUtf8()))), details);
    }

    void rowWithoutCommandIsRefused()
    {
        try {
            // The command key exists but holds a string, so checking for presence alone would not
            // pass.
            queuedOperationDetails(json::parse("{\"command\":\"POST\"}"));
            QFAIL("a row without a command object was described");
        } catch (const AppError &error) {
            QVERIFY(!error.text().isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(SyncDiagnosticsTest)
#include "tst_sync_diagnostics.moc"
