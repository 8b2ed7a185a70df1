#include <QElapsedTimer>
#include <QTest>

#include "support/standin_platform.h"

// The stand-in's fault injection and request log, which the client's tests rely on to show
// how the application behaves when the platform misbehaves.
class PlatformFaultsTest : public QObject {
    Q_OBJECT
private:
    StandinPlatform m_platform;

    // Returns the raw reply with status, headers and error, unlike m_platform.signIn(), which
    // hands back the JSON holding the token. The timeout can be shortened to make the client give
    // up first.
    StandinPlatform::Reply signIn(int timeoutMs = 10000)
    {
        return m_platform.request("POST", QStringLiteral("/api/auth/token/"),
                                  Json{{"username", StandinPlatform::adminUsername},
                                       {"password", StandinPlatform::adminPassword}},
                                  {}, timeoutMs);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_platform.start(), qPrintable(m_platform.errorText())); }
    // Qt Test calls this before every test function and every data row. Without it, a fault set
    // without a count would reach into the next test, and the checks on log size and first entry
    // would see old requests.
    void init()
    {
        QVERIFY2(m_platform.clearFaults(), qPrintable(m_platform.errorText()));
        QVERIFY2(m_platform.clearRequests(), qPrintable(m_platform.errorText()));
    }

    // A status of 0 stands for no HTTP answer at all. The last two columns are compared as
    // beginnings, so "text/html" also fits a header that goes on with a charset.
    void faultReplacesTheAnswer_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<Json>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("bodyStart");

        QTest::newRow("html500") << "html500" << Json::object() << 500
                                 << QByteArray("text/html") << QByteArray("<!DOCTYPE html>");
        QTest::newRow("html502") << "html502" << Json::object() << 502
                                 << QByteArray("text/html") << QByteArray("<!DOCTYPE html>");
        QTest::newRow("text400") << "text400" << Json::object() << 400
                                 << QByteArray("text/plain") << QByteArray("Bad Request");
        // The double braces around "detail" make an object: a list whose elements are pairs
        // starting with a string is read as keys and values.
        QTest::newRow("status with JSON body")
            << "status" << Json{{"status", 503}, {"body", {{"detail", "Down for maintenance."}}}} << 503
            << QByteArray("application/json") << QByteArray("{\"detail\":\"Down for maintenance.\"}");
        QTest::newRow("status without body") << "status" << Json{{"status", 500}} << 500 << QByteArray()
                                             << QByteArray();
        // A success status that carries no record: a captive portal's page, a JSON array.
        QTest::newRow("portal") << "portal" << Json::object() << 200 << QByteArray("text/html")
                                << QByteArray("<!DOCTYPE html>");
        QTest::newRow("201 with an array") << "status" << Json{{"status", 201}, {"body", Json::array()}} << 201
                                           << QByteArray("application/json") << QByteArray("[]");
        // Every attempt is dropped, also the one the HTTP client makes by itself when a
        // connection closes before the reply.
        QTest::newRow("drop") << "drop" << Json::object() << 0 << QByteArray() << QByteArray();
    }
    void faultReplacesTheAnswer()
    {
        QFETCH(QString, fault);
        QFETCH(Json, options);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, bodyStart);
        // Set without a count, so the fault stays until it is cleared and also catches a second
        // attempt.
        QVERIFY2(m_platform.setFault(QStringLiteral("POST"), QStringLiteral("/api/auth/token/"), fault, options),
                 qPrintable(m_platform.errorText()));

        const auto reply = signIn();
        QCOMPARE(reply.status, status);
        QVERIFY2(reply.header("Content-Type").startsWith(contentType), reply.header("Content-Type"));
        QVERIFY2(reply.body.startsWith(bodyStart), reply.body.constData());
        // With the connection dropped there is no status to compare, so the network error has to
        // tell the case apart from a timeout.
        if (status == 0) {
            QCOMPARE(reply.error, QNetworkReply::RemoteHostClosedError);
            QVERIFY(reply.body.isEmpty());
        }

        // The fault stood in for the platform: nothing was handled, and the log says so.
        const Json log = m_platform.requests(QStringLiteral("/api/auth/token/"));
        QVERIFY(!log.empty());
        // A dropped request may be logged more than once, as the HTTP client can try again; every
        // entry must show the fault.
        for (const Json &entry : log) {
            QCOMPARE(json::textAt(entry, "fault"), fault);
            // A request that got no answer is logged with a null status, which is turned into 0 to
            // match the reply's: null becomes 0 for "drop", and 502 stays 502 for "html502".
            QCOMPARE(entry.at("status").is_null() ? 0 : entry.at("status").get<int>(), status);
        }

        QVERIFY(m_platform.clearFaults());
        // Once the fault is gone the same request succeeds, so the fault did no lasting harm to
        // the platform.
        QCOMPARE(signIn().status, 200);
    }

    // The count says how many matching requests the fault takes before it stops by itself: with 2,
    // the answers run 500, 500, 200.
    void faultCountRunsOut()
    {
        // No method is named here, and the fault still catches the POST.
        QVERIFY(m_platform.setFault(QString(), QStringLiteral("/api/auth/token/"), QStringLiteral("html500"),
                                    Json{{"count", 2}}));
        QCOMPARE(signIn().status, 500);
        QCOMPARE(signIn().status, 500);
        QCOMPARE(signIn().status, 200);
    }

    // The sign-in path starts with "/api/" and is caught. "/apix/" is not, because the closing
    // slash is part of the prefix.
    void faultMatchesMethodAndPathPrefix()
    {
        QVERIFY(m_platform.setFault(QStringLiteral("POST"), QStringLiteral("/api/"), QStringLiteral("text400"),
                                    Json{{"match", "prefix"}}));
        QCOMPARE(signIn().status, 400);
        // Another method on a matching path and a path outside the prefix pass untouched.
        QCOMPARE(m_platform.request("GET", QStringLiteral("/api/me/")).status, 401);
        QCOMPARE(m_platform.request("POST", QStringLiteral("/apix/")).status, 404);
        // An exact fault does not reach longer paths.
        QVERIFY(m_platform.clearFaults());
        // The prefix fault had to be cleared first: it has no count and would go on answering the
        // sign-in with 400.
        QVERIFY(m_platform.setFault(QString(), QStringLiteral("/api/"), QStringLiteral("text400")));
        QCOMPARE(signIn().status, 200);
    }

    // Plays the case where a write is stored but its answer is lost, then sends the same write
    // again as a client would.
    void commitThenHtmlStoresTheWriteAndLosesTheAnswer()
    {
        const Json token = m_platform.signIn(QString::fromLatin1(StandinPlatform::adminUsername),
                                             QString::fromLatin1(StandinPlatform::adminPassword));
        const QString access = json::textAt(token, "access");
        const QString business = m_platform.businessId(access, QString::fromLatin1(StandinPlatform::sampleShopName));
        const StandinPlatform::Headers headers = StandinPlatform::authHeaders(access, business);
        // The id comes from the sender, so both requests name the same customer and the second can
        // be recognised.
        const Json customer{{"id", "0b7c2f0e-1111-4a2b-9c3d-committhenhtml"}, {"name", "Neema Achieng"}};
        // A count of 1 spoils only the first answer; the repeat must get through to show what was
        // stored.
        QVERIFY(m_platform.setFault(QStringLiteral("POST"), QStringLiteral("/api/customers/"),
                                    QStringLiteral("commit_then_html"), Json{{"status", 502}, {"count", 1}}));

        const auto lost = m_platform.request("POST", QStringLiteral("/api/customers/"), customer, headers);
        QCOMPARE(lost.status, 502);
        QVERIFY(lost.body.startsWith("<!DOCTYPE html>"));
        // The log is filtered by path, so the sign-in and shop lookup above do not take up the
        // first place.
        QCOMPARE(json::textAt(m_platform.requests(QStringLiteral("/api/customers/")).at(0), "fault"),
                 QStringLiteral("commit_then_html"));
        // The platform stored it: the same write again answers the first outcome.
        const auto resent = m_platform.request("POST", QStringLiteral("/api/customers/"), customer, headers);
        // A repeat answers with the 201 of the first write, which the client never saw, and the
        // header marks it as a repeat.
        QCOMPARE(resent.status, 201);
        QCOMPARE(resent.header("X-Idempotent-Replay"), QByteArray("true"));
    }

    // The delay changes only the time: after it the usual sign-in answer must arrive whole.
    void delayHoldsTheReplyBack()
    {
        QVERIFY(m_platform.setFault(QString(), QStringLiteral("/api/auth/token/"), QStringLiteral("delay"),
                                    Json{{"ms", 600}, {"count", 1}}));
        QElapsedTimer timer;
        timer.start();
        const auto reply = signIn();
        QCOMPARE(reply.status, 200);
        // The delay is 600 ms and the limit 550, which leaves 50 ms for differences between the
        // two clocks. There is no upper limit here, so a slow machine does not fail the test
        // unless the request's own 10 second timeout runs out.
        QVERIFY2(timer.elapsed() >= 550, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(reply.json.contains("access"));
    }

    void clientGivingUpOnADelayLeavesTheServerWell()
    {
        QVERIFY(m_platform.setFault(QString(), QStringLiteral("/api/auth/token/"), QStringLiteral("delay"),
                                    Json{{"ms", 800}, {"count", 1}}));
        // The client gives up after 200 ms, well before the 800 ms delay is over. The further wait
        // of 1000 ms then lasts past the moment the held reply falls due.
        const auto reply = signIn(200);
        QCOMPARE(reply.status, 0);
        QCOMPARE(reply.error, QNetworkReply::OperationCanceledError);
        // The held reply finds its connection closed; the server goes on answering.
        QTest::qWait(1000);
        QCOMPARE(signIn().status, 200);
    }

    // The log must keep the request as it was sent, with query, body and headers, even when the
    // sign-in is refused.
    void requestLogShowsWhatTheClientSent()
    {
        const auto reply = m_platform.request(
            "POST", QStringLiteral("/api/auth/token/?source=test"),
            Json{{"username", "nobody"}, {"password", "wrong"}},
            {{"X-Device-Token", QByteArray(64, 'a')}, {"X-Business-ID", "b-1"}});
        QCOMPARE(reply.status, 401);
        const Json log = m_platform.requests();
        // Exactly one entry, because init() emptied the log and this test sets no fault and signs
        // nobody in.
        QCOMPARE(log.size(), std::size_t(1));
        const Json &entry = log.at(0);
        QCOMPARE(json::textAt(entry, "method"), QStringLiteral("POST"));
        QCOMPARE(json::textAt(entry, "path"), QStringLiteral("/api/auth/token/?source=test"));
        // The keys are expected in the order they were sent and not sorted by name, so this also
        // relies on Json keeping that order.
        QCOMPARE(json::toText(entry.at("body")), QStringLiteral(R"({"username":"nobody","password":"wrong"})"));
        // Header names are logged in lower case, whatever the sender wrote; the values are
        // unchanged.
        QCOMPARE(json::textAt(entry.at("headers"), "x-device-token"), QString(64, QLatin1Char('a')));
        QCOMPARE(json::textAt(entry.at("headers"), "x-business-id"), QStringLiteral("b-1"));
        QCOMPARE(entry.at("status").get<int>(), 401);
        // A null fault means the platform answered by itself.
        QVERIFY(entry.at("fault").is_null());
        // Control requests never show up in the log.
        QCOMPARE(m_platform.requests().size(), std::size_t(1));
    }

    // Each row spoils one part of an otherwise good fault, so the named field must be the one the
    // error reply holds.
    void badFaultIsRefusedWithFieldErrors_data()
    {
        QTest::addColumn<Json>("fault");
        QTest::addColumn<QString>("field");
        QTest::newRow("unknown kind") << Json{{"path", "/api/me/"}, {"fault", "explode"}} << "fault";
        QTest::newRow("relative path") << Json{{"path", "api/me/"}, {"fault", "drop"}} << "path";
        QTest::newRow("delay without ms") << Json{{"path", "/api/me/"}, {"fault", "delay"}} << "ms";
        // A number is present but outside the accepted range, which is a different case from a
        // status left out, as in the next row.
        QTest::newRow("status out of range") << Json{{"path", "/api/me/"}, {"fault", "status"}, {"status", 700}}
                                             << "status";
        QTest::newRow("commit_then_html without status") << Json{{"path", "/api/me/"}, {"fault", "commit_then_html"}}
                                                         << "status";
        QTest::newRow("negative count") << Json{{"path", "/api/me/"}, {"fault", "drop"}, {"count", -1}} << "count";
        QTest::newRow("unknown match") << Json{{"path", "/api/me/"}, {"fault", "drop"}, {"match", "regex"}}
                                       << "match";
    }
    // Posts to the control path directly and not through setFault(), because the test needs the
    // reply's status and its error fields.
    void badFaultIsRefusedWithFieldErrors()
    {
        QFETCH(Json, fault);
        QFETCH(QString, field);
        const auto reply = m_platform.request("POST", QStringLiteral("/__control/faults"), fault);
        QCOMPARE(reply.status, 400);
        QVERIFY2(reply.json.contains(json::toStd(field)), reply.body.constData());
        // The list must still be empty: a refused fault may not be kept in part.
        QCOMPARE(m_platform.request("GET", QStringLiteral("/__control/faults")).body, QByteArray("[]"));
    }

    // Without the switch the control paths must look like paths that do not exist, while the rest
    // of the platform works as usual.
    void controlInterfaceIsOffWithoutTheSwitch()
    {
        // A second platform of its own, so the shared one keeps its control interface for the
        // other tests.
        StandinPlatform demo({}, false);
        QVERIFY2(demo.start(), qPrintable(demo.errorText()));
        for (const char *path : {"/__control/faults", "/__control/requests", "/__control/clock"}) {
            const auto reply = demo.request("GET", QString::fromLatin1(path));
            QCOMPARE(reply.status, 404);
            QCOMPARE(reply.body, QByteArray(R"({"detail":"Not found."})"));
        }
        // Setting a fault is tried as well as reading, since both methods must be closed.
        QCOMPARE(demo.request("POST", QStringLiteral("/__control/faults"),
                              Json{{"path", "/api/me/"}, {"fault", "drop"}}).status,
                 404);
        // The ordinary interface answers with its own 401, so the 404s above come from the switch
        // and not from a server that knows no paths.
        QCOMPARE(demo.request("GET", QStringLiteral("/api/me/")).status, 401);
    }
};

// Network replies and QTest::qWait() need an event loop but no window, so the variant without a
// GUI is enough.
QTEST_GUILESS_MAIN(PlatformFaultsTest)
#include "tst_platform_faults.moc"
