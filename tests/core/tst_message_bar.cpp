/*
 * Tests the message queue and the message bar against a clock moved by hand, so no test waits out
 * the four seconds in real time. init installs ManualClock before each test; the timers it creates
 * are recorded, and advance fires those that fall due, which drives the change from one message to
 * the next. The bar tests then check text, place, colour and the link between a bar and its
 * window.
 */
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include "core/apply_theme.h"
#include "core/clock.h"
#include "core/message_bar.h"
#include "core/message_queue.h"
#include "core/tavoly_brand.h"

using namespace std::chrono_literals;

namespace {

class ManualClock;

// Owned by whoever called createTimer; the clock holds only a plain pointer. It must be destroyed
// before the clock, because its destructor calls back into it.
class ManualTimer : public ClockTimer {
public:
    explicit ManualTimer(ManualClock *clock) : m_clock(clock) {}
    ~ManualTimer() override;
    void start(std::chrono::milliseconds interval, bool repeating) override;
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    ManualClock *m_clock;
    QDateTime m_due;
    std::chrono::milliseconds m_interval{0};
    bool m_repeating = false;
    bool m_active = false;
};

// A clock that stands still until the test moves it; due timers fire in order as it moves.
class ManualClock : public Clock {
public:
    QDateTime now() const override { return m_now; }
    std::unique_ptr<ClockTimer> createTimer() override
    {
        auto timer = std::make_unique<ManualTimer>(this);
        m_timers.append(timer.get());
        return timer;
    }

    void advance(std::chrono::milliseconds duration)
    {
        const QDateTime target = m_now.addMSecs(duration.count());
        // The search is repeated after each firing, so a timer started by a handler also fires in
        // this call if it falls within the target. A repeating timer needs an interval above zero,
        // or it would stay due and the loop would not end.
        while (ManualTimer *next = nextDue(target)) {
            // Time stands at the due moment while the handler runs, so a timer started there
            // counts from that moment and not from the target.
            m_now = next->m_due;
            if (next->m_repeating)
                next->m_due = m_now.addMSecs(next->m_interval.count());
            else
                next->m_active = false;
            // State is updated before the signal because a handler may restart or destroy the
            // timer; next is not used afterwards.
            Q_EMIT next->timeout();
        }
        m_now = target;
    }

    void forget(ManualTimer *timer) { m_timers.removeAll(timer); }

private:
    ManualTimer *nextDue(const QDateTime &limit) const
    {
        ManualTimer *earliest = nullptr;
        for (ManualTimer *timer : m_timers) {
            // A timer due exactly at the limit counts. With equal due times the strict comparison
            // keeps the one created first.
            if (timer->m_active && timer->m_due <= limit
                && (!earliest || timer->m_due < earliest->m_due))
                earliest = timer;
        }
        return earliest;
    }

    QDateTime m_now = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    QList<ManualTimer *> m_timers;
};

ManualTimer::~ManualTimer()
{
    m_clock->forget(this);
}

void ManualTimer::start(std::chrono::milliseconds interval, bool repeating)
{
    m_interval = interval;
    m_repeating = repeating;
    m_due = m_clock->now().addMSecs(interval.count());
    m_active = true;
}

}  // namespace

class MessageBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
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

        m_clock.advance(3999ms);
        QCOMPARE(queue.current(), QStringLiteral("Sale saved."));
        m_clock.advance(1ms);
        QCOMPARE(queue.current(), QStringLiteral("Receipt printed."));
        QCOMPARE(hidden.count(), 1);

        // A text posted while another shows waits for its full four seconds.
        m_clock.advance(2000ms);
        // Posted at 6000 ms, while the receipt text runs from 4000 to 8000; this one then shows
        // from 8000 to 12000.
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
        // Had the repeat been dropped, nothing would be showing after these four seconds.
        m_clock.advance(4000ms);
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
        QVERIFY(bar->geometry().bottom() > window.height() - 40);

        message(&window, "Second");
        QCOMPARE(MessageBar::of(&window), bar);  // one bar per window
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
        // This message waits behind the first, so the bar must keep the sign-in colour until its
        // turn comes: the theme goes with the message and not with the latest post.
        message(&window, "Synchronised.");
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
        // Shows at once although the clock has not moved, so it does not wait behind the first
        // window's message.
        message(&second, "On the display");
        QVERIFY(MessageBar::of(&first) != MessageBar::of(&second));
        QCOMPARE(MessageBar::of(&first)->text(), QStringLiteral("On the till"));
        QCOMPARE(MessageBar::of(&second)->text(), QStringLiteral("On the display"));
        message(nullptr, "Nowhere");  // no window: nothing to show, nothing breaks
    }

private:
    // Its time runs on from one test to the next, so the tests measure only spans. As a member it
    // outlives the windows and queues made inside them.
    ManualClock m_clock;
};

// Widgets need a QApplication, which QTEST_GUILESS_MAIN would not create.
QTEST_MAIN(MessageBarTest)
#include "tst_message_bar.moc"
