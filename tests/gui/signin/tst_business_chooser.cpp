/*
 * Presses the business cards and the sign-out button of the chooser as a user would. The account
 * is put straight into a ScriptedCloudSession, so no sign-in is needed first. In the first test
 * the real choice is replaced by a coroutine that waits on a Gate, which keeps a choice running
 * for as long as the test wants to press other things.
 */
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "base/session/session.h"
#include "gui/signin/business_card.h"
#include "gui/signin/business_chooser.h"
#include "support/scripted_cloud_session.h"
#include "support/session_fixture.h"

namespace {

// Lets a choice run until the test says it is over.
class Gate : public QObject {
    Q_OBJECT
public:
    // Resumes the coroutine that is waiting for opened(). A signal is not remembered, so calling
    // this before the choice has begun to wait would have no effect on it.
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

}  // namespace

// The chooser opens one business at a time: presses while a choice runs do nothing.
class BusinessChooserTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void doubleClickChoosesOnce()
    {
        ScriptedCloudSession cloud;
        // Two businesses are needed, so that a press on a different card during a running choice
        // can be tried as well.
        SessionFixture::setMe(*cloud.session,
                              Json{{"id", 7},
                                   {"username", "cashier"},
                                   {"businesses", Json::array({Json{{"id", "b-7"}, {"name", "Corner Shop"}, {"role", "employee"}},
                                                              Json{{"id", "b-8"}, {"name", "Second Shop"}, {"role", "employee"}}})}});
        BusinessChooser chooser(cloud.session.get());
        Gate gate;
        QStringList chosen;
        chooser.setChooseAction([&](Json business) -> QCoro::Task<> {
            // The id is noted before the wait, so the list counts choices begun, not choices
            // finished.
            chosen.append(json::textAt(business, "id"));
            co_await qCoro(&gate, &Gate::opened);
        });
        chooser.resize(800, 600);
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        const QList<BusinessCard *> cards = chooser.findChildren<BusinessCard *>();
        QCOMPARE(cards.size(), 2);

        // The first press starts the choice for b-7. The rest of the double click and both later
        // clicks arrive while the coroutine waits, so the list must still hold one id.
        QTest::mouseDClick(cards.at(0), Qt::LeftButton);
        QTest::mouseClick(cards.at(0), Qt::LeftButton);
        QTest::mouseClick(cards.at(1), Qt::LeftButton);  // another card while the first opens
        QCOMPARE(chosen, QStringList{"b-7"});
        QVERIFY(chooser.choosing());

        // Once the choice has ended, the chooser takes the next press.
        gate.open();
        QTRY_VERIFY(!chooser.choosing());
        QTest::mouseClick(cards.at(1), Qt::LeftButton);
        QCOMPARE(chosen, (QStringList{"b-7", "b-8"}));
        // The second choice is ended too, so no coroutine is left waiting on the local gate when
        // the test returns.
        gate.open();
        QTRY_VERIFY(!chooser.choosing());
    }

    // "Sign out", reached with the keyboard, signs out with Enter as with Space.
    void signOutTakesEnter()
    {
        ScriptedCloudSession cloud;
        SessionFixture::setMe(*cloud.session,
                              Json{{"id", 7},
                                   {"username", "cashier"},
                                   {"businesses", Json::array({Json{{"id", "b-7"}, {"name", "Corner Shop"}, {"role", "employee"}}})}});
        BusinessChooser chooser(cloud.session.get());
        chooser.resize(800, 600);
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        QPushButton *signOut = nullptr;
        for (QPushButton *button : chooser.findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Sign out"))
                signOut = button;
        }
        QVERIFY(signOut);
        QCOMPARE(signOut->accessibleName(), QStringLiteral("Sign out"));
        // Focus is given with the Tab reason, as if the user had walked there with the keyboard.
        signOut->setFocus(Qt::TabFocusReason);
        // Outside a dialog a QPushButton answers Space but not Return by default, so this key
        // needs support from the chooser.
        QTest::keyClick(signOut, Qt::Key_Return);
        // An empty me() means nobody is signed in. It is retried because signing out need not
        // finish within the key press.
        QTRY_VERIFY(!cloud.session->me());
    }
};

QTEST_MAIN(BusinessChooserTest)
#include "tst_business_chooser.moc"
