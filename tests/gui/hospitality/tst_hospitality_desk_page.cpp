#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "base/hospitality/dining_desk.h"
#include "base/session/session.h"
#include "gui/app_entry.h"
#include "gui/checkout/checkout_page.h"
#include "gui/checkout/till_cart_panel.h"
#include "gui/hospitality/hospitality_desk_page.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/virtual_card_list.h"
#include "gui/records/sheet_dialog.h"
#include "gui/shell/page_registry.h"
#include "gui/shell/shell.h"
#include "gui/shell/workspace_view.h"
#include "support/gui/till_fixture.h"
#include "support/gui/till_probe.h"

// The "Tables & kitchen" page in the running shell of the cafe: an order billed at the till in
// two bills, each time back at the desk with the order's unpaid quantities and receipts, also
// with the local engine, whose queue replays the sales to the platform.
class HospitalityDeskPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TillFixture> m_till;
    std::unique_ptr<Shell> m_shell;

    Session &session() { return m_till->session(); }

    // The cafe's administrator in the shell, with a shift open in Lakeside (opened on the till,
    // so that with the engine the engine records it) unless told otherwise.
    bool start(bool withEngine, bool withShift = true)
    {
        m_till = std::make_unique<TillFixture>();
        const bool started =
            withEngine ? m_till->startWithEngine(false, QStringLiteral("admin"), QStringLiteral("admin123"),
                                                 QStringLiteral("Lakeside Cafe"))
                       : m_till->start(QStringLiteral("admin"), QStringLiteral("admin123"), QStringLiteral("Lakeside Cafe"));
        if (!started) {
            qWarning("%s", qPrintable(m_till->failure()));
            return false;
        }
        m_shell = std::make_unique<Shell>(&session());
        followWorkspaceTheme(m_shell.get());
        m_shell->resize(1280, 900);
        m_shell->show();
        if (!withShift)
            return true;
        m_shell->openPage(QStringLiteral("Checkout"));
        if (!till())
            return false;
        QTest::mouseClick(till()->cartPanel()->openShiftButton(), Qt::LeftButton);
        return QTest::qWaitFor([this] { return session().shift().has_value(); }, 10000);
    }
    HospitalityDeskPage *desk()
    {
        return m_shell->workspace() ? qobject_cast<HospitalityDeskPage *>(m_shell->workspace()->currentPage()) : nullptr;
    }
    CheckoutPage *till()
    {
        return m_shell->workspace() ? qobject_cast<CheckoutPage *>(m_shell->workspace()->currentPage()) : nullptr;
    }
    // The desk, loaded.
    HospitalityDeskPage *loadedDesk()
    {
        if (!QTest::qWaitFor([this] { return desk() && desk()->desk().generation() > 0 && !desk()->desk().loading(); }, 10000))
            return nullptr;
        return desk();
    }
    int rowOf(HospitalityDeskPage *page, const QString &reference)
    {
        const Json &orders = page->desk().orders();
        for (std::size_t i = 0; i < orders.size(); ++i) {
            if (json::textAt(orders.at(i), "reference") == reference)
                return int(i);
        }
        return -1;
    }
    static QPushButton *button(QWidget *within, const QString &text)
    {
        for (QPushButton *candidate : within->findChildren<QPushButton *>()) {
            if (candidate->accessibleName() == text)
                return candidate;
        }
        return nullptr;
    }
    static QStringList buttonTexts(QWidget *within)
    {
        QStringList texts;
        for (QPushButton *candidate : within->findChildren<QPushButton *>())
            texts << candidate->accessibleName();
        return texts;
    }
    static SheetDialog *openDialog(const QString &title)
    {
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *dialog = qobject_cast<SheetDialog *>(widget);
            if (dialog && dialog->isVisible() && dialog->windowTitle() == title)
                return dialog;
        }
        return nullptr;
    }
    // Bills the order through its card: the quantities typed into the bill dialog's entries in
    // order, then "Open checkout" and "Complete sale"; back at the desk afterwards.
    bool bill(const QString &reference, const QStringList &quantities)
    {
        if (!chooseBill(reference, quantities))
            return false;
        if (!QTest::qWaitFor([this] { return till() && till()->till().handOver(); }, 5000))
            return false;
        till_probe::clickComplete(till());
        return QTest::qWaitFor([this] { return desk() != nullptr; }, 15000);
    }
    // The order's bill dialog, filled in and confirmed with "Open checkout".
    bool chooseBill(const QString &reference, const QStringList &quantities)
    {
        HospitalityDeskPage *page = loadedDesk();
        const int row = page ? rowOf(page, reference) : -1;
        if (row < 0)
            return false;
        page->ordersList()->scrollTo(page->ordersList()->model()->index(row, 0));
        if (!QTest::qWaitFor([&] { return page->ordersList()->cardAt(row) != nullptr; }, 5000))
            return false;
        QPushButton *billButton = button(page->ordersList()->cardAt(row), QStringLiteral("Bill / split bill"));
        if (!billButton)
            return false;
        billButton->click();
        SheetDialog *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = openDialog(QStringLiteral("Select items for this bill"))); }, 5000))
            return false;
        const QList<QLineEdit *> entries = dialog->findChildren<QLineEdit *>();
        if (entries.size() != quantities.size())
            return false;
        for (int i = 0; i < entries.size(); ++i) {
            entries.at(i)->selectAll();
            QTest::keyClicks(entries.at(i), quantities.at(i));
        }
        button(dialog, QStringLiteral("Open checkout"))->click();
        return true;
    }
    Json cloudOrder(const QString &reference)
    {
        for (const char *status : {"ready", "served", "billed"}) {
            const Json page = m_till->cloud("GET", QStringLiteral("/api/industry/dining/orders/?status=%1").arg(QLatin1String(status))).json;
            for (const Json &order : json::at(page, "results")) {
                if (json::textAt(order, "reference") == reference)
                    return order;
            }
        }
        return Json();
    }
    static QString unpaid(const Json &order)
    {
        QStringList left;
        for (const Json &line : json::at(order, "lines"))
            left << json::textAt(line, "remaining_quantity");
        return left.join(QLatin1Char(','));
    }

private Q_SLOTS:
    void initTestCase() { registerApplicationPages(pageRegistry()); }
    void cleanup()
    {
        if (m_till)
            QTRY_VERIFY(!session().checkoutBusy());
        m_shell.reset();
        m_till.reset();
    }

    void orderIsBilledInTwoBillsBackAtTheDesk()
    {
        QVERIFY(start(false));
        m_shell->openPage(QStringLiteral("Tables & kitchen"));
        HospitalityDeskPage *page = loadedDesk();
        QVERIFY(page);
        QVERIFY(page->newOrderButton()->isEnabled());
        QVERIFY(page->menuChoicesButton()->isVisible());

        // Two unpaid lines of Chapati (2 and 1) bill as one entry of 3: 2.5 now, the rest later.
        QVERIFY(bill(QStringLiteral("DO-0004"), {QStringLiteral("2.5"), QStringLiteral("0")}));
        QCOMPARE(m_shell->currentPageKey(), QStringLiteral("Tables & kitchen"));
        QVERIFY(!m_shell->heldHandOver());
        QCOMPARE(m_till->receipts.size(), 1);
        QCOMPARE(json::textAt(m_till->postedSales().last(), "dining_order"), json::textAt(cloudOrder("DO-0004"), "id"));
        QCOMPARE(unpaid(cloudOrder(QStringLiteral("DO-0004"))), QStringLiteral("0,1,0.5"));

        page = loadedDesk();
        QVERIFY(page);
        const int row = rowOf(page, QStringLiteral("DO-0004"));
        QVERIFY(row >= 0);
        page->ordersList()->scrollTo(page->ordersList()->model()->index(row, 0));
        QTRY_VERIFY(page->ordersList()->cardAt(row));
        const QStringList shown = buttonTexts(page->ordersList()->cardAt(row));
        QVERIFY2(shown.filter(QStringLiteral("Receipt ")).size() == 1, qPrintable(shown.join(QLatin1Char('|'))));

        // The stew's line comes first now: Chapati's unpaid half is on the third line.
        QVERIFY(bill(QStringLiteral("DO-0004"), {QStringLiteral("1"), QStringLiteral("0.5")}));
        const Json order = cloudOrder(QStringLiteral("DO-0004"));
        QCOMPARE(json::textAt(order, "status"), QStringLiteral("billed"));
        QCOMPARE(json::at(order, "bills").size(), std::size_t(2));
        page = loadedDesk();
        QVERIFY(page);
        QCOMPARE(rowOf(page, QStringLiteral("DO-0004")), -1);  // no longer among the active orders
    }

    void billRefusedByTheShellLeavesTheDesk()
    {
        // No open shift: the shell refuses the hand-over with the desk's words.
        QVERIFY(start(false, false));
        QVERIFY(!session().shift());
        m_shell->openPage(QStringLiteral("Tables & kitchen"));
        QVERIFY(chooseBill(QStringLiteral("DO-0005"), {QStringLiteral("1"), QStringLiteral("1")}));
        QTRY_VERIFY(till_probe::messages(m_shell.get()).contains(QStringLiteral("Open a shift in Lakeside before billing this order.")));
        QCOMPARE(m_shell->currentPageKey(), QStringLiteral("Tables & kitchen"));
        QVERIFY(!m_shell->heldHandOver());
    }

    void billThroughTheEngineReachesTheOrderWhenReplayed()
    {
        QVERIFY(start(true));
        m_shell->openPage(QStringLiteral("Tables & kitchen"));
        QVERIFY(bill(QStringLiteral("DO-0005"), {QStringLiteral("1"), QStringLiteral("1")}));
        QCOMPARE(m_till->receipts.size(), 1);
        // The engine holds the sale until its queue is replayed to the platform.
        QCOMPARE(json::textAt(cloudOrder(QStringLiteral("DO-0005")), "status"), QStringLiteral("ready"));
        QVERIFY(outcomeOf(session().sync()).succeeded());
        const Json order = cloudOrder(QStringLiteral("DO-0005"));
        QCOMPARE(json::textAt(order, "status"), QStringLiteral("billed"));
        QCOMPARE(json::at(order, "bills").size(), std::size_t(1));
    }
};

QTEST_MAIN(HospitalityDeskPageTest)
#include "tst_hospitality_desk_page.moc"
