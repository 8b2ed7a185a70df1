/*
 * Checks the titles that label makes from keys. It takes the part after the last slash, turns
 * hyphens into spaces and puts a capital on the first letter of each word, leaving the other
 * letters alone; the exact key audit has a title of its own. One table holds the shell's page keys
 * and the other holds edge cases, and both slots make the same call.
 */
#include <QTest>

#include "base/util/page_label.h"

class PageLabelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void titlesOfShellPages_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        // These keys are already titles, so the same text serves as row name, key and expected
        // title.
        for (const char *unchanged : {"Dashboard", "Checkout", "Warranties", "Quotations",
                                      "Memberships", "Production", "Restocking", "Reports", "Sync",
                                      "Account"})
            QTest::newRow(unchanged) << unchanged << unchanged;
        const QList<std::pair<const char *, const char *>> titled{
            {"Catalogue studio", "Catalogue Studio"},
            {"Stock serials", "Stock Serials"},
            {"Membership classes", "Membership Classes"},
            {"Returnable containers", "Returnable Containers"},
            {"Approved prices", "Approved Prices"},
            {"Customer loyalty rewards", "Customer Loyalty Rewards"},
            {"Customer prepaid balances", "Customer Prepaid Balances"},
            {"Rooms & accommodation", "Rooms & Accommodation"},
            {"Delivery dispatch", "Delivery Dispatch"},
            {"Rentals & hire", "Rentals & Hire"},
            {"Tables & kitchen", "Tables & Kitchen"},
            {"Service desk", "Service Desk"},
            {"Staff commissions", "Staff Commissions"},
            {"Wines & spirits", "Wines & Spirits"},
            {"M-Pesa payment requests", "M Pesa Payment Requests"},
            {"M-Pesa configuration", "M Pesa Configuration"},
            {"ERP workspace", "ERP Workspace"},
            {"Workspace appearance", "Workspace Appearance"},
            {"audit", "Staff activity"},
            {"products", "Products"},
            {"stock", "Stock"},
            {"sales", "Sales"},
            {"customers", "Customers"},
            {"suppliers", "Suppliers"},
            {"purchases", "Purchases"},
            {"transfers", "Transfers"},
            {"expenses", "Expenses"},
            {"refunds", "Refunds"},
            {"approvals", "Approvals"},
            {"branches", "Branches"},
            {"devices", "Devices"},
            {"staff", "Staff"},
            {"shifts", "Shifts"},
        };
        // The key doubles as the row name. M-Pesa configuration shows the rule at work: the hyphen
        // becomes a space, then each word gets its capital, giving M Pesa Configuration. Staff
        // activity keeps a small a because it is a fixed title and does not follow that rule.
        for (const auto &[key, title] : titled)
            QTest::newRow(key) << key << title;
    }
    void titlesOfShellPages()
    {
        QFETCH(QString, key);
        QFETCH(QString, title);
        QCOMPARE(label(key), title);
    }

    void titlesOfOtherTexts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("role") << "administrator" << "Administrator";
        QTest::newRow("other role") << "supervisor" << "Supervisor";
        QTest::newRow("underscores stay") << "job_cards" << "Job_cards";
        // Only asset-moves is left after the last slash; it becomes asset moves and then Asset
        // Moves.
        QTest::newRow("path takes last part") << "industry/rentals/asset-moves" << "Asset Moves";
        // Nothing follows the last slash, so the title is empty.
        QTest::newRow("trailing slash") << "products/" << "";
        // Only the first letter changes, so mPESA becomes MPESA and not Mpesa.
        QTest::newRow("rest of word unchanged") << "mPESA till" << "MPESA Till";
        QTest::newRow("double space kept") << "cash  payment" << "Cash  Payment";
        QTest::newRow("leading hyphen") << "-pesa" << " Pesa";
        QTest::newRow("audit only exact") << "Audit" << "Audit";
        // The fixed title needs the whole key to be audit; here the last part goes through the
        // usual rule.
        QTest::newRow("audit in a path") << "records/audit" << "Audit";
        QTest::newRow("non-latin") << "éclair ünits" << "Éclair Ünits";
    }
    void titlesOfOtherTexts()
    {
        QFETCH(QString, key);
        QFETCH(QString, title);
        QCOMPARE(label(key), title);
    }
};

QTEST_GUILESS_MAIN(PageLabelTest)
#include "tst_page_label.moc"
