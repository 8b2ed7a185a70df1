/*
 * Runs the dispatch desk inside the shell, with one fixture and one shell shared by both tests, so
 * orders created or moved by one test remain for the other. Each test sets its scene directly on
 * the platform, by posting a sale or installing a fault, then opens the desk and works through a
 * write dialog. The result is read back with cloudOrder(), independently of what the desk
 * displays. The dialog closing is the sign that a write was accepted; while an answer is missing
 * it stays open and offers a retry.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUuid>

#include "base/session/session.h"
#include "gui/app_entry.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/desk_write_dialog.h"
#include "gui/service/distribution_desk_page.h"
#include "gui/shell/page_registry.h"
#include "gui/shell/shell.h"
#include "gui/shell/workspace_view.h"
#include "support/gui/desk_probe.h"
#include "support/gui/till_fixture.h"

// The delivery dispatch desk in the shell against the stand-in's sample shop: a recorded sale
// prepared for delivery through the preparation form, and a dispatch whose answer is lost,
// retried with the identical request so that the order moves once.
class DistributionDeskPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TillFixture> m_till;
    // Uses the fixture's session, so cleanupTestCase() releases the shell before the fixture.
    std::unique_ptr<Shell> m_shell;

    // Returns null if the opened page is of another type. The result of the 10 second wait is
    // dropped, so a desk that is still busy or empty is returned all the same.
    DistributionDeskPage *openDesk()
    {
        m_shell->openPage(QStringLiteral("Delivery dispatch"));
        auto *desk = qobject_cast<DistributionDeskPage *>(m_shell->workspace()->currentPage());
        if (desk)
            (void)QTest::qWaitFor(
                [desk] { return !desk->desk()->busy() && !desk->desk()->records().empty(); }, 10000);
        return desk;
    }
    DeskWriteDialog *dialog() { return desk_probe::waitFor<DeskWriteDialog>(m_shell->window()); }
    template <typename Input> static Input *input(QWidget *dialog, const QString &name)
    {
        return desk_probe::input<Input>(dialog, name);
    }
    // Setting the index in code does not emit activated, which Qt keeps for choices made by the
    // user, so the signal is sent by hand. An unknown id gives index -1, which leaves nothing
    // selected.
    static void choose(QComboBox *choice, const QString &id)
    {
        const int index = choice->findData(id);
        choice->setCurrentIndex(index);
        Q_EMIT choice->activated(index);
    }
    // Returns the first order the search finds, or a null value if there is none. The reference is
    // put into the address as it stands, so it must not contain characters that need escaping.
    Json cloudOrder(const QString &reference)
    {
        for (const Json &order :
             m_till->cloudList(QStringLiteral("/api/industry/distribution/orders/?q=") + reference))
            return order;
        return Json();
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerApplicationPages(pageRegistry());
        m_till = std::make_unique<TillFixture>();
        QVERIFY2(m_till->start(QStringLiteral("admin"), QStringLiteral("admin123")),
                 qPrintable(m_till->failure()));
        m_shell = std::make_unique<Shell>(&m_till->session());
        followWorkspaceTheme(m_shell.get());
        m_shell->resize(1280, 720);
        m_shell->show();
    }
    void cleanupTestCase()
    {
        m_shell.reset();
        m_till.reset();
    }

    void recordedSaleIsPreparedForDelivery()
    {
        const Json goods = m_till->stockedGoods();
        const QString saleId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Posted before the desk is opened, so that the form can offer it. The id is chosen here
        // and later picks the sale in the form; the receipt text is what finds the order
        // afterwards. The sale names a customer and carries no payments.
        const StandinPlatform::Reply recorded = m_till->cloud(
            "POST", QStringLiteral("/api/sales/"),
            {{"id", saleId.toStdString()},
             {"branch", json::toStd(*m_till->session().branch())},
             {"receipt", "TV-DELIVERME"},
             {"lines",
              Json::array(
                  {{{"product", goods["id"]}, {"quantity", "1"}, {"unit_price", goods["selling_price"]}}})},
             {"customer", json::toStd(m_till->session().customers()[0].id())},
             {"payments", Json::array()}});
        QVERIFY2(recorded.status == 201, recorded.body.constData());

        DistributionDeskPage *desk = openDesk();
        QVERIFY(desk);
        // Counted first because the sample already has orders; the test then expects exactly one
        // more.
        const int before = desk->list()->cards().size();
        QTest::mouseClick(desk->prepareButton(), Qt::LeftButton);
        DeskWriteDialog *form = dialog();
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Prepare sale for delivery"));
        auto *sale = input<QComboBox>(form, QStringLiteral("Original sale receipt"));
        auto *staff = input<QComboBox>(form, QStringLiteral("Delivery staff"));
        QVERIFY(sale && staff);
        QVERIFY(sale->findText(QStringLiteral("TV-DELIVERME")) >= 0);
        choose(sale, saleId);
        // The staff list is waited for after the sale is chosen, since reading its first entry too
        // early would give an empty id.
        QTRY_VERIFY(staff->count() > 0 && staff->isEnabled());
        choose(staff, staff->itemData(0).toString());
        QTest::keyClicks(input<QLineEdit>(form, QStringLiteral("Recipient name")), QStringLiteral("Wanjiku"));
        QTest::keyClicks(input<QLineEdit>(form, QStringLiteral("Delivery address / directions")),
                         QStringLiteral("Gigiri, gate 2"));
        QTest::mouseClick(form->mainButton(), Qt::LeftButton);
        QTRY_VERIFY(!m_shell->window()->findChild<DeskWriteDialog *>());
        QTRY_COMPARE(desk->list()->cards().size(), before + 1);
        QCOMPARE(json::textAt(cloudOrder(QStringLiteral("TV-DELIVERME")), "recipient"),
                 QStringLiteral("Wanjiku"));
    }

    void lostDispatchAnswerIsRetriedAndMovesOnce()
    {
        DistributionDeskPage *desk = openDesk();
        const Json before = cloudOrder(QStringLiteral("DN-0003"));
        // The order has to start as ready, otherwise there would be no dispatch to test.
        QCOMPARE(json::textAt(before, "status"), QStringLiteral("ready"));
        const QString path =
            QStringLiteral("/api/industry/distribution/orders/%1/dispatch/").arg(json::textAt(before, "id"));
        // Bound to this order's dispatch path, so other posts are not affected. It has to be in
        // place before the first click.
        QVERIFY(m_till->platform().setFault(QStringLiteral("POST"), path, QStringLiteral("commit_then_drop"),
                                            Json{{"count", 2}}));
        // The separator is part of the search, so a longer reference such as DN-00031 would not
        // match.
        DeskCard *card = desk_probe::withText(desk->list(), QStringLiteral("DN-0003 · "));
        QVERIFY(card);
        QPushButton *dispatch = desk_probe::button(card, QStringLiteral("Dispatch"));
        QVERIFY(dispatch);
        QTest::mouseClick(dispatch, Qt::LeftButton);
        DeskWriteDialog *form = dialog();
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("dispatch"));
        QTest::mouseClick(form->mainButton(), Qt::LeftButton);
        // The same button turns into the retry, and the form stays open with its values.
        QTRY_COMPARE(form->mainButton()->text(), QStringLiteral("Retry same request"));
        QVERIFY(form->errorLabel()->text().endsWith(QString::fromUtf8(DistributionDesk::RetryLine)));
        QTest::mouseClick(form->mainButton(), Qt::LeftButton);
        QTRY_VERIFY(!m_shell->window()->findChild<DeskWriteDialog *>());
        const Json posts = m_till->platform().requests(path);
        // Compares the first and the last post, however many were sent in between: a retry must
        // repeat the body unchanged to count as the same request.
        QCOMPARE(json::toText(posts[int(posts.size()) - 1]["body"]), json::toText(posts[0]["body"]));
        const Json after = cloudOrder(QStringLiteral("DN-0003"));
        QCOMPARE(json::textAt(after, "status"), QStringLiteral("dispatched"));
        // One step only: from revision 1 the order would be at 2, whereas a dispatch applied twice
        // would leave it at 3.
        QCOMPARE(json::at(after, "revision").get<int>(), json::at(before, "revision").get<int>() + 1);
    }
};

QTEST_MAIN(DistributionDeskPageTest)
#include "tst_distribution_desk_page.moc"
