/*
 * Checks the path from a page key to a widget: pageClassFor() turns key and role into a page
 * class, and a registry filled by registerApplicationPages() builds the widget for that class.
 * Each test fills its own registry and passes an empty PageContext, so pages must be constructible
 * without a session.
 */
#include <QTest>

#include <memory>

#include "base/session/shell_pages.h"
#include "gui/app_entry.h"
#include "gui/records/records_page.h"
#include "gui/records/staff_activity_page.h"
#include "gui/shell/page_registry.h"

// The application's navigation builds the back office's pages: the records browser for each
// record page key and the staff activity log for "audit".
class RecordsPagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recordPagesAreBuiltByKind_data()
    {
        QTest::addColumn<QString>("key");
        // The key also names the data row, so a failure tells which page broke.
        for (const char *key : {"products", "stock", "sales", "customers", "shifts", "suppliers", "purchases",
                                "transfers", "expenses", "refunds", "approvals", "branches", "devices", "staff"})
            QTest::newRow(key) << key;
    }
    void recordPagesAreBuiltByKind()
    {
        QFETCH(QString, key);
        PageRegistry registry;
        registerApplicationPages(registry);
        const shell_pages::PageClass pageClass =
            shell_pages::pageClassFor(key, QStringLiteral("administrator"), {});
        QCOMPARE(pageClass, shell_pages::PageClass::Records);
        std::unique_ptr<QWidget> page(registry.build(pageClass, key, PageContext{}));
        // The cast gives null for another widget class, so the type is checked before kind() is
        // called.
        auto *records = qobject_cast<RecordsPage *>(page.get());
        QVERIFY(records);
        QCOMPARE(records->kind(), key);
    }

    void auditIsStaffActivity()
    {
        PageRegistry registry;
        registerApplicationPages(registry);
        const shell_pages::PageClass pageClass =
            shell_pages::pageClassFor(QStringLiteral("audit"), QStringLiteral("administrator"), {});
        std::unique_ptr<QWidget> page(registry.build(pageClass, QStringLiteral("audit"), PageContext{}));
        QVERIFY(qobject_cast<StaffActivityPage *>(page.get()));
        // The administrator's navigation must also list the page.
        QVERIFY(shell_pages::pageList(QStringLiteral("administrator"), {}).contains(QStringLiteral("audit")));
    }
};

QTEST_MAIN(RecordsPagesTest)
#include "tst_records_pages.moc"
