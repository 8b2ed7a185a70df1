/*
 * Checks what record_kinds grants each role: the pages, the add button, the actions in a record's
 * dialog, the actions on a stock row, and the form a kind opens. Apart from the form test, the
 * checks are tables: Qt Test first runs the function ending in _data, then the one without that
 * ending once per row, which fetches its columns by name. Actions are compared as their label
 * texts in order, so a reworded label or a swapped pair fails just like a missing action. Roles,
 * kinds and records are plain strings here, so no session or server is needed.
 */
#include <QTest>

#include "base/records/record_kinds.h"

using namespace record_kinds;

namespace {

// Turns actions into their texts so that a failed comparison prints readable labels instead of
// enum numbers. The order is kept, because the tests check it too.
QStringList labels(const QList<RecordAction> &actions)
{
    QStringList out;
    for (RecordAction action : actions)
        out.append(actionLabel(action));
    return out;
}

}  // namespace

class RecordKindsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagesByRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("pages");
        // The order counts, since the whole lists are compared. These five also open the longer
        // list below, so an employee's pages are the start of what the other roles see.
        const QStringList five{"products", "stock", "sales", "customers", "shifts"};
        QTest::newRow("employee") << "employee" << five;
        // Supervisor and administrator share this list. They differ in what they may do on a page,
        // which the add button and action tables below check, not in which pages they see.
        const QStringList all{"products", "stock", "sales", "customers", "shifts", "suppliers", "purchases",
                              "transfers", "expenses", "refunds", "approvals", "branches", "devices", "staff"};
        QTest::newRow("supervisor") << "supervisor" << all;
        QTest::newRow("administrator") << "administrator" << all;
    }
    void pagesByRole()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, pages);
        QCOMPARE(pagesFor(role), pages);
    }

    void addButton_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("shown");
        // addRow() builds the row name printf-style, so a failure names the kind. "devices" is not
        // among the employee's pages, yet it is asked as well: canAdd() has to refuse by itself
        // and not rely on the page being hidden.
        for (const char *kind : {"products", "stock", "sales", "customers", "shifts", "devices"})
            QTest::addRow("employee %s", kind) << kind << "employee" << false;
        QTest::newRow("admin products") << "products" << "administrator" << true;
        QTest::newRow("supervisor products") << "products" << "supervisor" << false;
        QTest::newRow("supervisor customers") << "customers" << "supervisor" << true;
        QTest::newRow("supervisor staff") << "staff" << "supervisor" << false;
        QTest::newRow("admin staff") << "staff" << "administrator" << true;
        QTest::newRow("supervisor transfers") << "transfers" << "supervisor" << true;
        // The role alone does not decide. The administrator may add products and staff, but
        // devices, sales and stock have no add button even for that role.
        QTest::newRow("admin devices") << "devices" << "administrator" << false;
        QTest::newRow("admin sales") << "sales" << "administrator" << false;
        QTest::newRow("admin stock") << "stock" << "administrator" << false;
    }
    void addButton()
    {
        QFETCH(QString, kind);
        QFETCH(QString, role);
        QFETCH(bool, shown);
        QCOMPARE(canAdd(kind, role), shown);
    }

    void dialogActions_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("actions");
        // The record column holds JSON text that dialogActions() parses. For a transfer both the
        // status and the role count: a draft gives the administrator three actions, in transit
        // swaps dispatch and cancel for receiving, and once received just the PDF is left. A
        // supervisor gets the PDF alone for the same draft.
        QTest::newRow("draft transfer, admin") << "transfers" << "administrator" << R"({"status": "draft"})"
                                               << QStringList{"Transfer PDF", "Dispatch stock", "Cancel draft"};
        QTest::newRow("draft transfer, supervisor") << "transfers" << "supervisor" << R"({"status": "draft"})"
                                                    << QStringList{"Transfer PDF"};
        QTest::newRow("transfer on the way, admin") << "transfers" << "administrator" << R"({"status": "in_transit"})"
                                                    << QStringList{"Transfer PDF", "Receive at destination"};
        QTest::newRow("received transfer") << "transfers" << "administrator" << R"({"status": "received"})"
                                           << QStringList{"Transfer PDF"};
        // This record has no "active" key and still offers the removal, so a missing key counts as
        // active. The next row sets it to false, and the removal goes while Edit stays.
        QTest::newRow("employee staff record, admin") << "staff" << "administrator" << R"({"role": "employee"})"
                                                      << QStringList{"Remove employee access", "Edit"};
        QTest::newRow("blocked employee") << "staff" << "administrator" << R"({"role": "employee", "active": false})"
                                          << QStringList{"Edit"};
        // Removal is tied to the role inside the record, not just to its active state: an active
        // supervisor's record offers Edit alone.
        QTest::newRow("active supervisor record") << "staff" << "administrator" << R"({"role": "supervisor", "active": true})"
                                                  << QStringList{"Edit"};
        QTest::newRow("staff seen by a supervisor") << "staff" << "supervisor" << R"({"role": "employee", "active": true})"
                                                    << QStringList{};
        QTest::newRow("sale") << "sales" << "employee" << "{}" << QStringList{"Print / share receipt"};
        QTest::newRow("draft purchase") << "purchases" << "supervisor" << R"({"status": "draft"})" << QStringList{"Receive stock"};
        QTest::newRow("received purchase") << "purchases" << "administrator" << R"({"status": "received"})" << QStringList{};
        QTest::newRow("draft expense") << "expenses" << "supervisor" << R"({"status": "draft"})"
                                       << QStringList{"Approve and include in profit", "Edit"};
        // Approval takes away Edit along with the approve action, even for the administrator, so
        // an approved expense can no longer be changed from the dialog.
        QTest::newRow("approved expense") << "expenses" << "administrator" << R"({"status": "approved"})" << QStringList{};
        QTest::newRow("open shift, employee") << "shifts" << "employee" << R"({"closed_at": null})" << QStringList{"Close shift"};
        // A missing closed_at means the same as a null one: the shift is still open and can be
        // closed.
        QTest::newRow("shift without closed_at key") << "shifts" << "employee" << "{}" << QStringList{"Close shift"};
        QTest::newRow("closed shift") << "shifts" << "administrator" << R"({"closed_at": "2024-03-05T18:00:00Z"})"
                                      << QStringList{};
        QTest::newRow("product, admin") << "products" << "administrator" << "{}" << QStringList{"Edit"};
        QTest::newRow("product, supervisor") << "products" << "supervisor" << "{}" << QStringList{};
        QTest::newRow("supplier, supervisor") << "suppliers" << "supervisor" << "{}" << QStringList{"Edit"};
        QTest::newRow("branch, employee") << "branches" << "employee" << "{}" << QStringList{};
        QTest::newRow("device, admin") << "devices" << "administrator" << "{}" << QStringList{};
        QTest::newRow("approval, admin") << "approvals" << "administrator" << "{}" << QStringList{};
        QTest::newRow("refund, admin") << "refunds" << "administrator" << "{}" << QStringList{};
        // Adding and editing are separate rules: a supervisor may add customers, as the add button
        // table shows, yet here even the administrator gets no Edit.
        QTest::newRow("customer, admin") << "customers" << "administrator" << "{}" << QStringList{};
    }
    void dialogActions()
    {
        QFETCH(QString, kind);
        QFETCH(QString, role);
        QFETCH(QString, record);
        QFETCH(QStringList, actions);
        // The text is parsed afresh for each row, recordActions() picks the actions for kind, role
        // and record, and labels() makes them comparable with the expected list.
        QCOMPARE(labels(recordActions(kind, role, Json::parse(record.toStdString()))), actions);
    }

    void stockRowByRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("employee") << "employee" << QStringList{};
        QTest::newRow("supervisor") << "supervisor" << QStringList{"Download stock PDF", "Receive new stock"};
        // The administrator's list is not the supervisor's with extras at the end: "Add opening
        // stock" stands between the two shared actions.
        QTest::newRow("administrator") << "administrator"
                                       << QStringList{"Download stock PDF", "Add opening stock", "Receive new stock", "Adjust stock"};
    }
    void stockRowByRole()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, actions);
        QStringList shown;
        // Stock actions are a type of their own with their own label function, so labels() cannot
        // be used here.
        for (StockAction action : stockActions(role))
            shown.append(stockActionLabel(action));
        QCOMPARE(shown, actions);
    }

    void formRouting()
    {
        // Purchases and staff share the Operation form, transfers have one to themselves, and
        // products get the Generic one.
        QCOMPARE(formFor(QStringLiteral("purchases"), false), Form::Operation);
        QCOMPARE(formFor(QStringLiteral("staff"), true), Form::Operation);
        QCOMPARE(formFor(QStringLiteral("transfers"), false), Form::Transfer);
        QCOMPARE(formFor(QStringLiteral("products"), true), Form::Generic);
        QCOMPARE(find(QStringLiteral("products"))->searchLabel, QStringLiteral("Search products by name, SKU or barcode"));
        QCOMPARE(find(QStringLiteral("stock"))->searchLabel, QStringLiteral("Search stock by product, SKU or branch"));
        // Just the opening of the note is pinned, so the text after it can be reworded without
        // breaking this test.
        QVERIFY(find(QStringLiteral("expenses"))->note.startsWith(QStringLiteral("Save an expense, then approve it")));
    }
};

QTEST_GUILESS_MAIN(RecordKindsTest)
#include "tst_record_kinds.moc"
