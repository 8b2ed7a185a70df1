/*
 * Checks the registry that turns a page class into a widget and an identity. The rules in
 * shell_pages supply the keys and map each key, role and module set to a class; the registry then
 * uses the registered entry or falls back to a placeholder. Each test fills a PageRegistry of its
 * own, so registrations do not leak from one test to another.
 */
#include <QLabel>
#include <QTest>

#include <memory>

#include "base/session/shell_pages.h"
#include "base/util/page_label.h"
#include "gui/app_entry.h"
#include "gui/shell/page_registry.h"
#include "gui/shell/placeholder_page.h"

using shell_pages::PageClass;

namespace {

// Passed as the module set in the "with every module" rows, to bring the pages that depend on
// modules into the list.
const QStringList AllModules{
    "services", "catalogue_photos", "units", "batches", "catalogue_fields", "warranties", "serials",
    "quotations", "memberships", "returnables", "pricing", "loyalty", "prepaid", "accommodation",
    "distribution", "rentals", "hospitality", "appointments", "job_cards", "commissions",
    "production", "liquor"};

}  // namespace

// The shell shows what the registry builds: every key of the page-list rules resolves to a
// registered builder or to the placeholder, and the application registers today's pages.
class PageRegistryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyListedKeyResolves_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("modules");
        // Three roles, each with no modules and with the full set, give six rows. Role and modules
        // both influence which keys are listed and which class a key gets.
        for (const char *role : {"administrator", "supervisor", "employee"}) {
            QTest::addRow("%s without modules", role) << QString::fromLatin1(role) << QStringList();
            QTest::addRow("%s with every module", role) << QString::fromLatin1(role) << AllModules;
        }
    }
    void everyListedKeyResolves()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, modules);
        PageRegistry registry;
        registerApplicationPages(registry);
        const QSet<QString> moduleSet(modules.cbegin(), modules.cend());
        for (const QString &key : shell_pages::pageList(role, moduleSet)) {
            const PageClass pageClass = shell_pages::pageClassFor(key, role, moduleSet);
            if (registry.has(pageClass))
                continue;  // built by its subsystem (checked below for today's pages)
            // The page is built without a parent, so the unique_ptr owns it and deletes it before
            // the next key.
            std::unique_ptr<QWidget> page(registry.build(pageClass, key, PageContext()));
            QVERIFY2(qobject_cast<PlaceholderPage *>(page.get()), qPrintable(key));
            bool titled = false;
            // The placeholder must name the page it stands for: one of its labels has to carry
            // exactly the title made from the key.
            for (const QLabel *text : page->findChildren<QLabel *>())
                titled = titled || text->text() == label(key);
            QVERIFY2(titled, qPrintable(key));
            // Without a registered entry the key itself is the identity, so two placeholder pages
            // with different keys stay distinct.
            QCOMPARE(registry.identityFor(pageClass, key, PageContext()), key);
        }
    }

    void applicationRegistersItsPages_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("till") << "Checkout";
        QTest::newRow("sync") << "Sync";
        QTest::newRow("account") << "Account";
        QTest::newRow("appearance") << "Workspace appearance";
    }
    void applicationRegistersItsPages()
    {
        QFETCH(QString, key);
        PageRegistry registry;
        // A new registry is empty. Checking that first proves that the later answer comes from
        // registerApplicationPages.
        QVERIFY(!registry.has(shell_pages::pageClassFor(key, QStringLiteral("administrator"), {})));
        registerApplicationPages(registry);
        QVERIFY(registry.has(shell_pages::pageClassFor(key, QStringLiteral("administrator"), {})));
    }

    void laterRegistrationReplacesEarlier()
    {
        PageRegistry registry;
        // The entry has an identity function but no builder, which is allowed. The two functions
        // return different words, so the result tells which registration is in force.
        registry.add({.pageClass = PageClass::Rentals,
                      .identity = [](const QString &, const PageContext &) { return QStringLiteral("first"); },
                      });
        registry.add({.pageClass = PageClass::Rentals,
                      .identity = [](const QString &, const PageContext &) { return QStringLiteral("second"); },
                      });
        QCOMPARE(registry.identityFor(PageClass::Rentals, QStringLiteral("Rentals & hire"), PageContext()),
                 QStringLiteral("second"));
        // Without a builder the placeholder shows.
        std::unique_ptr<QWidget> page(registry.build(PageClass::Rentals, QStringLiteral("Rentals & hire"), PageContext()));
        // The class is registered at this point, so having an entry is not enough to get a page of
        // its own: build() also needs a builder.
        QVERIFY(qobject_cast<PlaceholderPage *>(page.get()));
    }
};

QTEST_MAIN(PageRegistryTest)
#include "tst_page_registry.moc"
