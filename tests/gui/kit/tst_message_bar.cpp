/*
 * Checks the message queue by itself and then the bar that shows its texts at the bottom of a
 * window. Time comes from a manual clock that is installed before each test and moves when a test
 * advances it, so four-second waits take no real time and can be checked to the millisecond. A
 * posted message shows at once if nothing else does; otherwise it waits its turn.
 */
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include "gui/kit/apply_theme.h"
#include "base/util/clock.h"
#include "gui/kit/message_bar.h"
#include "base/util/message_queue.h"
#include "gui/kit/tavoly_brand.h"
#include "support/manual_clock.h"

using namespace std::chrono_literals;

class MessageBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest runs this before each test function and cleanup after it. The clock has to be in place
    // before a queue or bar starts timing a message.
    void init() { Clock::install(&m_clock); }
    void cleanup() { Clock::install(nullptr); }

    void messagesFollowOneAnother()
    {
        MessageQueue queue;
        QSignalSpy shown(&queue, &MessageQueue::shown);
        QSignalSpy hidden(&queue, &MessageQueue::hidden);
        queue.post("Sale saved.");
        queue.post("Receipt printed.");
        QCOMPARE(queue.current(), QStringLiteral("Sale saved."));
        QCOMPARE(queue.waiting(), QStringList{"Receipt printed."});

        // One millisecond short of four seconds the first text must still stand; the next
        // millisecond ends it and brings up the second.
        m_clock.advance(3999ms);
        QCOMPARE(queue.current(), QStringLiteral("Sale saved."));
        m_clock.advance(1ms);
        QCOMPARE(queue.current(), QStringLiteral("Receipt printed."));
        // A message that gives way to the next one also counts as hidden, not just the last in the
        // queue.
        QCOMPARE(hidden.count(), 1);

        // A text posted while another shows waits for its full four seconds.
        m_clock.advance(2000ms);
        // The receipt text started at 4000 ms, so this one is posted at 6000, starts at 8000 and
        // ends at 12000.
        queue.post("Synchronised.");
        m_clock.advance(2000ms);
        QCOMPARE(queue.current(), QStringLiteral("Synchronised."));
        m_clock.advance(4000ms);
        QVERIFY(!queue.current());
        QCOMPARE(shown.count(), 3);
        QCOMPARE(hidden.count(), 3);

        // The same text twice is two messages.
        queue.post("Saved.");
        queue.post("Saved.");
        m_clock.advance(4000ms);
        // A queue that dropped repeated texts would be empty by now.
        QCOMPARE(queue.current(), QStringLiteral("Saved."));
    }

    void barClosesAfterFourSeconds()
    {
        QWidget window;
        window.resize(900, 600);
        auto *page = new QWidget(&window);
        window.show();

        message(page, "Cannot reach the server. Check your connection and server address.");
        MessageBar *bar = MessageBar::of(page);
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->text(),
            QStringLiteral("Cannot reach the server. Check your connection and server address."));
        QCOMPARE(bar->findChild<QLabel *>()->accessibleName(), bar->text());
        // Floating at the bottom, inside the window.
        QVERIFY(window.rect().contains(bar->geometry()));
        // With a height of 600, the lower edge of the bar must lie below 560.
        QVERIFY(bar->geometry().bottom() > window.height() - 40);

        message(&window, "Second");
        QCOMPARE(MessageBar::of(&window), bar);  // one bar per window
        // The second text was queued behind the first, so it appears now and closes four seconds
        // later, at 8000 ms.
        m_clock.advance(4000ms);
        QCOMPARE(bar->text(), QStringLiteral("Second"));
        m_clock.advance(4000ms);
        QVERIFY(!bar->isVisible());
        QCOMPARE(bar->text(), QString());
    }

    void barTakesTheThemeOfTheScreenThatSpoke()
    {
        QWidget window;
        window.resize(900, 600);
        applyTheme(&window, executiveTheme(QColor(0xC2, 0x18, 0x5B), Brightness::Dark));
        auto *signIn = new QWidget(&window);
        applyTheme(signIn, TavolyBrand::theme());
        window.show();
        MessageBar *bar = MessageBar::of(&window);

        message(signIn, "Cannot reach the server.");
        // Posted while the sign-in message still shows: the bar must keep the brand colour until
        // that message has ended, so the theme belongs to the message and not to the bar.
        message(&window, "Synchronised.");
        // Samples the middle column close to the top edge, to read the background and not the
        // text.
        QCOMPARE(bar->grab().toImage().pixelColor(bar->width() / 2, 2).rgb(),
                 QColor::fromRgba(TavolyBrand::Navy).rgb());
        m_clock.advance(4000ms);
        const QRgb workspace = themeOf(&window).messageBar.background.rgb();
        QCOMPARE(bar->grab().toImage().pixelColor(bar->width() / 2, 2).rgb(), workspace);
    }

    void eachWindowHasItsOwnBar()
    {
        QWidget first, second;
        first.show();
        second.show();
        message(&first, "On the till");
        message(&second, "On the display");
        QVERIFY(MessageBar::of(&first) != MessageBar::of(&second));
        QCOMPARE(MessageBar::of(&first)->text(), QStringLiteral("On the till"));
        QCOMPARE(MessageBar::of(&second)->text(), QStringLiteral("On the display"));
        message(nullptr, "Nowhere");  // no window: nothing to show, nothing breaks
    }

private:
    ManualClock m_clock;
};

QTEST_MAIN(MessageBarTest)
#include "tst_message_bar.moc"
