#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "base/session/session.h"
#include "gui/app_entry.h"
#include "gui/checkout/cart_line_card.h"
#include "gui/checkout/checkout_page.h"
#include "gui/checkout/till_cart_panel.h"
#include "gui/checkout/till_catalogue_view.h"
#include "gui/checkout/till_payment_panel.h"
#include "gui/kit/dialog_ending.h"
#include "gui/kit/message_bar.h"
#include "gui/shell/finance_navigation.h"
#include "gui/shell/page_registry.h"
#include "gui/shell/shell.h"
#include "gui/shell/workspace_view.h"
#include "support/gui/accessibility_probe.h"
#include "support/gui/till_fixture.h"
#include "support/gui/till_probe.h"

// The till as a cashier with a keyboard and a scanner meets it, in the workspace at 1280 × 720:
// the focus lands where the next scan goes, the till's keys work wherever the focus is on the
// page, the search results are reached with the arrows, and a screen reader reads what the eye
// reads.
namespace {

// Stands in for the receipt dialog: a window-modal dialog of the till's window that the
// cashier closes with Escape.
QCoro::Task<> showStandInReceipt(QWidget *context, const ReceiptRequest &)
{
    auto *dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("stand-in-receipt"));
    auto *close = new QPushButton(QStringLiteral("Close"), dialog);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    QCoro::Task<int> answering = runDialog(dialog);
    co_await std::move(answering);
    dialog->deleteLater();
}

QWidget *focused()
{
    return QApplication::focusWidget();
}

// Whether the whole widget is on screen: nothing of it clipped by a scrolled view or the window.
bool wholeInView(const QWidget *widget)
{
    return widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect()
        && widget->window()->rect().contains(QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()));
}

}  // namespace

class TillKeyboardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TillFixture> m_till;
    std::unique_ptr<Shell> m_shell;

    Session &session() { return m_till->session(); }

    CheckoutPage *showTill()
    {
        m_shell = std::make_unique<Shell>(&session());
        m_shell->resize(1280, 720);
        m_shell->show();
        if (!QTest::qWaitForWindowActive(m_shell.get()))
            return nullptr;
        m_shell->openPage(QStringLiteral("Checkout"));
        return qobject_cast<CheckoutPage *>(m_shell->workspace()->currentPage());
    }

    void scan(const QString &code)
    {
        QTest::keyClicks(focused(), code);
        QTest::keyClick(focused(), Qt::Key_Return);
    }

private Q_SLOTS:
    void initTestCase() { registerApplicationPages(pageRegistry()); }
    void init()
    {
        m_till = std::make_unique<TillFixture>();
        QVERIFY2(m_till->start(), qPrintable(m_till->failure()));
        QVERIFY(m_till->openShift());
    }
    void cleanup()
    {
        m_shell.reset();
        m_till.reset();
    }

    // Scan, pick a search result with Down and Enter, F8 from outside the till's panels, close
    // the receipt, scan again: the keyboard alone, and the focus always where the next input goes.
    void keyboardAloneSellsAndScansAgain()
    {
        receipt_dialog_seam::setHandler(showStandInReceipt);
        CheckoutPage *page = showTill();
        QVERIFY(page);
        QLineEdit *scanField = page->catalogue()->scanField();
        QTRY_COMPARE(focused(), scanField);

        const Json scanned = m_till->stockedGoods(5);
        scan(json::textAt(scanned, "barcode"));
        QCOMPARE(page->till().cart().size(), 1);
        QCOMPARE(focused(), scanField);

        // Tab on to the search; Down enters the results, Up and Down move, Enter adds.
        for (int i = 0; i < 4 && focused() != page->catalogue()->searchField(); ++i)
            QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused(), page->catalogue()->searchField());
        QTest::keyClicks(focused(), QStringLiteral("a"));
        QVERIFY(page->catalogue()->shownNames().size() >= 3);
        QTest::keyClick(focused(), Qt::Key_Down);
        QCOMPARE(page->catalogue()->focusedRow(), 0);
        QTest::keyClick(focused(), Qt::Key_Down);
        QTest::keyClick(focused(), Qt::Key_Down);
        QTest::keyClick(focused(), Qt::Key_Up);
        QCOMPARE(page->catalogue()->focusedRow(), 1);
        const Json picked = *page->catalogue()->shownProduct(1);
        QTest::keyClick(focused(), Qt::Key_Return);
        QVERIFY(page->till().cart().find(json::textAt(picked, "id")));
        QTest::keyClick(focused(), Qt::Key_Escape);
        QCOMPARE(focused(), page->catalogue()->searchField());

        // The till's keys work wherever the focus is while the till is on screen.
        m_shell->workspace()->navigation()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focused(), Qt::Key_F2);
        QCOMPARE(focused(), scanField);
        m_shell->workspace()->navigation()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focused(), Qt::Key_F8);
        QTRY_VERIFY_WITH_TIMEOUT(m_shell->findChild<QDialog *>(QStringLiteral("stand-in-receipt")), 10000);
        auto *receipt = m_shell->findChild<QDialog *>(QStringLiteral("stand-in-receipt"));
        QTRY_VERIFY(receipt->isVisible());
        QVERIFY(page->till().cart().isEmpty());
        QTest::keyClick(receipt, Qt::Key_Escape);

        // The next scan lands in the cart.
        QTRY_COMPARE(focused(), scanField);
        scan(json::textAt(scanned, "barcode"));
        QCOMPARE(page->till().cart().size(), 1);
    }

    // The keys belong to the till only while it is the page on screen.
    void keysSleepWhileAnotherPageIsShown()
    {
        QPointer<CheckoutPage> page = showTill();
        QVERIFY(page);
        QVERIFY(page->till().add(m_till->stockedGoods(5)));
        m_shell->openPage(QStringLiteral("Sync"));
        QTRY_VERIFY(!page || !page->isVisible());
        QTest::keyClick(m_shell->workspace()->currentPage(), Qt::Key_F8);
        QTest::qWait(100);
        QVERIFY(m_till->postedSales().isEmpty());
    }

    // At 1280 × 720 six lines, the payment inputs and the change stand in view together; a line
    // added comes into view, and after the sale the panel is back at its top.
    void tillFitsA1280By720Counter()
    {
        CheckoutPage *page = showTill();
        QVERIFY(page);
        for (int skip = 0; skip < 8; ++skip)
            QVERIFY(page->till().add(m_till->stockedGoods(5, std::nullopt, skip)));
        QLineEdit *cash = page->cartPanel()->payment()->cashReceivedField();
        cash->setText(QStringLiteral("100000"));
        Q_EMIT cash->textEdited(cash->text());
        QTest::qWait(50);

        int whole = 0;
        for (CartLineCard *card : till_probe::lines(page))
            whole += wholeInView(card) ? 1 : 0;
        QVERIFY2(whole >= 6, qPrintable(QStringLiteral("%1 lines in view").arg(whole)));
        QTRY_VERIFY2(wholeInView(till_probe::lines(page).last()), "the newest line is in view");
        QVERIFY(wholeInView(page->cartPanel()->payment()->methodChoice()));
        QVERIFY(wholeInView(cash));
        QVERIFY(page->cartPanel()->payment()->changeText().startsWith(QStringLiteral("Change: KES ")));
        QVERIFY(wholeInView(page->cartPanel()->payment()->changeLine()));
        QVERIFY(wholeInView(page->cartPanel()->completeButton()));

        till_probe::clickComplete(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->till().cart().isEmpty() && !page->till().recording(), 10000);
        QVERIFY(page->till().add(m_till->stockedGoods(5)));
        QTRY_VERIFY2(wholeInView(till_probe::lines(page).first()), "a new sale starts at the top");
        QVERIFY(wholeInView(page->cartPanel()->payment()->methodChoice()));
    }

    // Every field, choice and button of the till is named by its label, each line's buttons
    // name their product, the search's clear button has a name and the scan line is read as it
    // reads.
    void screenReaderMeetsWhatTheEyeReads()
    {
        QVERIFY(m_till->useModules({QStringLiteral("pricing"), QStringLiteral("loyalty"), QStringLiteral("returnables")}));
        CheckoutPage *page = showTill();
        QVERIFY(page);
        const Json goods = m_till->stockedGoods(5);
        QVERIFY(page->till().add(goods));
        QTest::keyClicks(page->catalogue()->searchField(), QStringLiteral("a"));
        QVERIFY_ACCESSIBLE(page);

        const QString name = json::textAt(goods, "display_name");
        CartLineCard *card = till_probe::line(page, json::textAt(goods, "id"));
        QVERIFY(card);
        QCOMPARE(card->editButton()->accessibleName(), QStringLiteral("Edit price of ") + name);
        auto *clear = page->catalogue()->searchField()->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction"));
        QVERIFY(clear);
        QCOMPARE(clear->text(), QStringLiteral("Clear search"));

        page->catalogue()->scanField()->setFocus();
        scan(QStringLiteral("0000"));
        auto *hint = page->catalogue()->findChild<QLabel *>(QStringLiteral("scan-hint"));
        QCOMPARE(QAccessible::queryAccessibleInterface(hint)->text(QAccessible::Name), page->catalogue()->hintText());
    }
};

QTEST_MAIN(TillKeyboardTest)
#include "tst_till_keyboard.moc"
