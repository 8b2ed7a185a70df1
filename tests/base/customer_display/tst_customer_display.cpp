/*
 * Checks the shopper's view at three levels: the JSON that publicCart derives from a cart, the
 * HTML that customerDisplayHtml builds around a state address, and the loopback server run by
 * CheckoutCustomerDisplay. In the main server test a callback takes the browser's place and
 * receives the address, the bridge supplies port and key, and raw sockets fetch the page and the
 * state. Client and server share one thread, so a wait has to keep the event loop turning or no
 * reply would come. The last test runs a real Chromium and skips itself where none is installed.
 */
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>

#include "base/checkout/cart.h"
#include "base/customer_display/checkout_customer_display.h"
#include "base/customer_display/customer_display_html.h"
#include "base/customer_display/public_cart.h"
#include "support/manual_clock.h"

using namespace std::chrono_literals;

// The shopper's view of the cart, and the loopback server that hands it to the browser.
namespace {

// Amounts arrive as text and go through Decimal::parse, so no binary floating point gets in. The
// rate is a percentage: "16" on 200.00 makes 32.00 tax.
CartLine line(const QString &name, const char *quantity, const char *price, const char *rate, bool inclusive)
{
    CartLine made;
    made.name = name;
    made.quantity = Decimal::parse(quantity);
    made.price = Decimal::parse(price);
    made.taxRate = Decimal::parse(rate);
    made.taxInclusive = inclusive;
    return made;
}

// One raw request to the server, which answers from this thread's event loop; the whole reply
// as it came, once the server closed the connection.
QByteArray rawRequest(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    QByteArray reply;
    // Connected before the connection is opened, so that no part of the reply is missed.
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { reply += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    // The connection is not up yet; the socket buffers these bytes and sends them once it is.
    socket.write(request);
    // The limit keeps a server that never closes from hanging the test: on expiry the caller gets
    // whatever has arrived. A refused connection also ends in UnconnectedState and gives an empty
    // reply, which the check after close() relies on.
    QDeadlineTimer deadline(5000);
    while (socket.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return reply;
}

QByteArray get(quint16 port, const QByteArray &target, const QByteArray &host = {}, const QByteArray &method = "GET")
{
    const QByteArray hostHeader = host.isEmpty() ? "127.0.0.1:" + QByteArray::number(port) : host;
    return rawRequest(port, method + ' ' + target + " HTTP/1.1\r\nHost: " + hostHeader + "\r\n\r\n");
}

// Skips the four bytes of the blank line that ends the head. An empty reply stays empty; a reply
// that is not empty must contain that blank line, since otherwise indexOf gives -1 and the result
// would start at byte 3.
QByteArray bodyOf(const QByteArray &reply)
{
    return reply.mid(reply.indexOf("\r\n\r\n") + 4);
}

}  // namespace

// The slots share no members: each test makes the cart and display it needs, so one can be run
// alone.
class CustomerDisplayTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Both rows sell 2 × 100.00 at 16 %. Tax added: 200.00 + 32.00 = 232.00. Tax included: the
    // total stays 200.00, the net is 200.00 / 1.16 = 172.41 and the tax is the remaining 27.59, so
    // net and tax still add up to the total.
    void publicCartAmounts_data()
    {
        QTest::addColumn<bool>("inclusive");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("net");
        QTest::addColumn<QString>("tax");
        QTest::newRow("tax added") << false << "KES 232.00" << "KES 200.00" << "KES 32.00";
        QTest::newRow("tax included") << true << "KES 200.00" << "KES 172.41" << "KES 27.59";
    }
    void publicCartAmounts()
    {
        QFETCH(bool, inclusive);
        QFETCH(QString, total);
        QFETCH(QString, net);
        QFETCH(QString, tax);
        Cart cart;
        cart.put(QStringLiteral("p1"), line(QStringLiteral("Soap"), "2", "100.00", "16", inclusive));
        const Json state = publicCart(QStringLiteral("Main Street"), QStringLiteral("KES"), cart, QStringLiteral("Shop"));
        // The detail shows the unit price as entered, the same in both rows; the item total
        // carries the tax, and with a single item it equals the cart total.
        QCOMPARE(json::textAt(state["items"][0], "detail"), QStringLiteral("2 × KES 100.00"));
        QCOMPARE(json::textAt(state["items"][0], "total"), total);
        QCOMPARE(json::textAt(state, "total"), total);
        QCOMPARE(json::textAt(state, "net"), net);
        QCOMPARE(json::textAt(state, "tax"), tax);
        QCOMPARE(json::textAt(state, "status"), QStringLiteral("Please check your items before paying."));
    }

    void emptyCartWelcomes()
    {
        // With no names given, the shop falls back to "Welcome", while the branch stays present as
        // empty text.
        const Json state = publicCart(QString(), QStringLiteral("KES"), Cart(), QString());
        const Json expected = Json::parse(R"({"shop":"Welcome","branch":"","items":[],"total":"KES 0.00",
            "net":"KES 0.00","tax":"KES 0.00","status":"Welcome. Your items will appear here.",
            "message":"Thank you for shopping with us."})");
        // Comparing the whole dump also catches a field that was added or left out.
        QCOMPARE(state.dump(), expected.dump());
    }

    void stateAddressCannotEndTheScript()
    {
        // An HTML parser ends a script element at the first closing tag, even inside a JavaScript
        // string, so quoting the address is not enough.
        const QByteArray page = customerDisplayHtml(QStringLiteral("/state?key=</script><b>"));
        QVERIFY(page.contains(R"("/state?key=\u003c/script>\u003cb>")"));
        // The one closing tag left is the page's own.
        QCOMPARE(page.count("</script>"), 1);
    }

    // Only GET of "/" and "/state" with the key and the loopback Host is answered; the state
    // turns into the disconnection notice after 15 whole seconds without a publish.
    void serverAnswersOnlyItsOwnPage()
    {
        ManualClock clock;
        const ManualClock::Installed installed(clock);
        QStringList opened;
        // Takes the place of the browser launcher: it records the address and reports success, and
        // openInBrowser then returns that same address.
        CheckoutCustomerDisplay display([&](const QUrl &address) {
            opened.append(address.toString());
            return true;
        });
        const std::optional<QString> address = display.openInBrowser();
        QVERIFY(address);
        QCOMPARE(opened, QStringList{*address});
        const quint16 port = display.bridge().port();
        const QString key = display.bridge().key();
        QCOMPARE(*address, QStringLiteral("http://127.0.0.1:%1/?key=%2").arg(port).arg(key));
        Cart cart;
        cart.put(QStringLiteral("p1"), line(QStringLiteral("<b>Soap</b>"), "1", "5", "0", false));
        display.publish(publicCart(QString(), QStringLiteral("KES"), cart, QStringLiteral("Shop")));

        const QByteArray keyed = "?key=" + key.toLatin1();
        const QByteArray state = get(port, "/state" + keyed);
        QVERIFY2(state.startsWith("HTTP/1.1 200"), state.constData());
        QVERIFY(state.contains("Cache-Control: no-store"));
        QVERIFY(state.contains("X-Content-Type-Options: nosniff"));
        QVERIFY(state.contains("Referrer-Policy: no-referrer"));
        // The name travels unescaped in the JSON. Showing it as plain text is the page's job,
        // which the browser test below checks.
        QCOMPARE(json::textAt(Json::parse(bodyOf(state).toStdString())["items"][0], "name"), QStringLiteral("<b>Soap</b>"));
        QVERIFY(get(port, "/" + keyed).contains("TAVOLY • Customer display"));

        const QList<QByteArray> refused = {
            get(port, "/state?key=other"),
            get(port, "/state"),
            get(port, "/favicon.ico" + keyed),
            get(port, "/state" + keyed, {}, "POST"),
            get(port, "/state" + keyed, "localhost:" + QByteArray::number(port)),
            get(port, "/state" + keyed, "evil.example:" + QByteArray::number(port)),
        };
        // The refusals look alike, so a reply does not tell which condition was not met.
        for (const QByteArray &reply : refused) {
            QVERIFY2(reply.startsWith("HTTP/1.1 404"), reply.constData());
            QCOMPARE(bodyOf(reply), QByteArray());
        }
        // A head larger than 8 KiB is cut off without an answer.
        QCOMPARE(rawRequest(port, "GET /state" + keyed + " HTTP/1.1\r\nX: " + QByteArray(9000, 'a') + "\r\n\r\n"),
                 QByteArray());

        // At 14999 ms the cart is still served; one more millisecond makes 15000 and brings the
        // notice. The fetch in between does not extend the period, only a publish does.
        clock.advance(14999ms);
        QVERIFY(json::at(Json::parse(bodyOf(get(port, "/state" + keyed)).toStdString()), "items").is_array());
        clock.advance(1ms);
        QCOMPARE(bodyOf(get(port, "/state" + keyed)),
                 QByteArray(R"({"status":"Display disconnected. Ask the cashier to reconnect."})"));
        // Publishing the same cart again is enough to end the disconnection.
        display.publish(publicCart(QString(), QStringLiteral("KES"), cart, QStringLiteral("Shop")));
        QVERIFY(bodyOf(get(port, "/state" + keyed)).contains("Soap"));

        // Closing is final: a connection then yields no bytes, and the display cannot be opened
        // again.
        display.close();
        QCOMPARE(get(port, "/state" + keyed), QByteArray());
        QVERIFY(!display.openInBrowser());
    }

    void stateChangesOnlyWhenTheCartText()
    {
        // The signal follows the content, not the call: the first publish emits it, the second,
        // with identical content, does not.
        CheckoutCustomerDisplay display([](const QUrl &) { return true; });
        QSignalSpy changed(&display, &CheckoutCustomerDisplay::stateChanged);
        const Json empty = publicCart(QString(), QStringLiteral("KES"), Cart(), QString());
        display.publish(empty);
        display.publish(empty);
        QCOMPARE(changed.count(), 1);
    }

    // The page in a real browser: the published items drawn, a name with markup as literal text.
    void browserDrawsThePublishedCart()
    {
        const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (chromium.isEmpty())
            QSKIP("chromium is not installed here");
        QString address;
        CheckoutCustomerDisplay display([&](const QUrl &url) {
            address = url.toString();
            return true;
        });
        Cart cart;
        cart.put(QStringLiteral("p1"), line(QStringLiteral("<b>Soap</b>"), "2", "100", "16", false));
        // Published before the address goes out, so the page's first fetch of the state already
        // finds the cart.
        display.publish(publicCart(QStringLiteral("Main Street"), QStringLiteral("KES"), cart, QStringLiteral("Shop")));
        QVERIFY(display.openInBrowser());
        QProcess browser;
        // The virtual time budget gives the page's script 3000 ms of its own time to fetch and
        // draw the state before --dump-dom prints the result. The separate user data directory
        // keeps the run apart from the user's normal profile.
        browser.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                                 QStringLiteral("--disable-gpu"), QStringLiteral("--user-data-dir=") + QDir::tempPath()
                                     + QStringLiteral("/tavoly-display-test"),
                                 QStringLiteral("--virtual-time-budget=3000"), QStringLiteral("--dump-dom"), address});
        // The event loop keeps serving the browser's requests while it runs.
        QTRY_VERIFY_WITH_TIMEOUT(browser.state() == QProcess::NotRunning, 60000);
        const QByteArray dom = browser.readAllStandardOutput();
        QVERIFY2(dom.contains("1 item lines · Please check your order"), dom.right(2000).constData());
        // The dump is serialized HTML, so text holding "<b>" comes out as entities; had the page
        // inserted the name as markup, a real b element would appear here.
        QVERIFY(dom.contains("&lt;b&gt;Soap&lt;/b&gt;"));
        QVERIFY(dom.contains("KES 232.00"));
        QVERIFY(dom.contains("2 × KES 100.00"));
    }
};

QTEST_GUILESS_MAIN(CustomerDisplayTest)
#include "tst_customer_display.moc"
