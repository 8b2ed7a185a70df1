#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTest>

#include <memory>

#include "base/engine/native_bridge.h"
#include "support/standin_engine.h"

namespace {

// Compared with the engine's whole 503 answer, so a change of wording there has to be made here
// too.
const QString Unreachable =
    QStringLiteral("The local workspace cannot reach the cloud for this request. Try again when the connection is back.");
// Used both in the Content-Type header and between the parts of the body; the two must agree or
// the form cannot be split.
const QByteArray Boundary = "tavoly-test-boundary";

// Builds the multipart body by hand, so the exact bytes are known and can be compared with what
// the cloud received.
QByteArray letterheadForm()
{
    QByteArray body;
    // Each part is a delimiter line, one header, a blank line and the value. The closing CRLF
    // belongs to the next delimiter, not to the value.
    const auto text = [&body](const char *name, const char *value) {
        body += "--" + Boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    text("contact_email", "front@sampleshop.example");
    text("contact_phone", "+254 711 000 222");
    text("receipt_address", "Harbour Road 3");
    text("receipt_footer", "Karibu tena");
    // The two extra dashes after the boundary mark the end of the form.
    body += "--" + Boundary + "--\r\n";
    return body;
}

}  // namespace

// The stand-in engine passes what its local copy does not hold on to the cloud it was started
// for, and answers what the cloud answered.
class EngineForwardingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<NativeTestWorld> m_world;
    std::shared_ptr<NativeBridge> m_bridge;
    // Issued by the cloud itself at sign-in; the same token is sent straight to the cloud and
    // through the engine.
    QString m_access;

    StandinPlatform &cloud() { return m_world->platform; }

    // The identity headers the application's Api sends with every request.
    StandinPlatform::Headers identity() const
    {
        StandinPlatform::Headers headers = StandinPlatform::authHeaders(m_access, m_world->businessId);
        headers.append({"X-Device-Token", NativeTestWorld::DeviceToken.toUtf8()});
        return headers;
    }
    // Adds the local secret to the identity headers. Requests made straight to the cloud use
    // identity() alone, so the secret is the only header in which the two sets differ.
    StandinPlatform::Headers throughEngine() const
    {
        StandinPlatform::Headers headers = identity();
        headers.append({"X-Native-Local", m_bridge->localSecret().toUtf8()});
        return headers;
    }
    // Puts the engine's address before the path, while direct calls give requestRaw the bare path.
    // Both go through the same client, so differences in the replies come from the engine.
    StandinPlatform::Reply toEngine(const QByteArray &method, const QString &path, const QByteArray &body,
                                    StandinPlatform::Headers headers)
    {
        return cloud().requestRaw(method, m_bridge->engineUrl() + path, body, headers);
    }
    // Asks the engine's control route for its count of changes still waiting; zero after a write
    // shows that the write was not queued.
    qint64 pendingInEngine()
    {
        const Json state = m_world->controlGet(*m_bridge, QStringLiteral("/native-control/state")).json;
        return json::at(state, "total_pending").get<qint64>();
    }

    // The request body as the cloud's request log shows it: JSON read as JSON, anything else as text.
    static Json logged(const QByteArray &body)
    {
        if (body.isEmpty())
            return Json();
        const Json parsed = json::parseOrDiscarded(body);
        return parsed.is_discarded() ? Json(body.toStdString()) : parsed;
    }

private Q_SLOTS:
    // One cloud and one activated engine for all cases; each case starts with a clean log.
    void initTestCase()
    {
        m_world = std::make_unique<NativeTestWorld>();
        QVERIFY2(m_world->start(), qPrintable(m_world->errorText()));
        m_bridge = m_world->activatedBridge();
        QVERIFY2(m_bridge, qPrintable(m_world->errorText()));
        m_access = json::textAt(cloud().signIn(QStringLiteral("admin"), QStringLiteral("admin123")), "access");
    }
    // Takes things down in reverse order: the bridge is closed and released while the world it
    // came from still exists.
    void cleanupTestCase()
    {
        NativeTestWorld::close(m_bridge);
        m_bridge.reset();
        m_world.reset();
    }
    // Qt Test calls this before each data row as well, so the html502 fault of one row cannot leak
    // into the next test and request counts start at zero.
    void init()
    {
        QVERIFY(cloud().clearFaults());
        QVERIFY(cloud().clearRequests());
    }

    // An empty contentType means that no such header is sent, and an empty fault leaves the cloud
    // answering normally.
    void answersWhatTheCloudAnswers_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("status");
        QTest::newRow("presentation") << QByteArray("GET") << "/api/presentation/" << QByteArray() << QByteArray()
                                      << QString() << 200;
        // The encoded %26 must survive: decoded on the way, note=a%26b%20c would break into note=a
        // and a second parameter b.
        QTest::newRow("query kept as sent")
            << QByteArray("GET") << "/api/presentation/?view=full&note=a%26b%20c" << QByteArray() << QByteArray()
            << QString() << 200;
        QTest::newRow("refused write") << QByteArray("PUT") << "/api/presentation/" << QByteArray("application/json")
                                       << QByteArray(R"({"revision": 99, "accent": "#1E5AA8", "widgets": ["sales"],)"
                                                     R"( "reason": "Stale"})")
                                       << QString() << 409;
        QTest::newRow("multipart letterhead")
            << QByteArray("POST") << "/api/business-branding/"
            << QByteArray("multipart/form-data; boundary=" + Boundary) << letterheadForm() << QString() << 200;
        QTest::newRow("path the cloud does not know") << QByteArray("GET") << "/api/reports/none/" << QByteArray()
                                                      << QByteArray() << QString() << 404;
        QTest::newRow("cloud's error page") << QByteArray("GET") << "/api/presentation/" << QByteArray()
                                            << QByteArray() << "html502" << 502;
    }
    // Sends the same request through the engine and then directly, and expects equal status, type
    // and body, with the forwarded copy logged unchanged.
    void answersWhatTheCloudAnswers()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, fault);
        QFETCH(int, status);
        // Faults and log lookups go by path without the query, so /api/presentation/?view=full is
        // looked up as /api/presentation/.
        const QString plainPath = path.section(QLatin1Char('?'), 0, 0);
        if (!fault.isEmpty())
            QVERIFY(cloud().setFault(QString::fromLatin1(method), plainPath, fault));
        StandinPlatform::Headers headers = throughEngine();
        StandinPlatform::Headers direct = identity();
        if (!contentType.isEmpty()) {
            headers.append({"Content-Type", contentType});
            direct.append({"Content-Type", contentType});
        }

        const StandinPlatform::Reply forwarded = toEngine(method, path, body, headers);
        // Read the log before the direct request below; afterwards it would hold two entries and
        // the count of one would fail.
        const Json received = cloud().requests(plainPath);
        const StandinPlatform::Reply itself = cloud().requestRaw(method, path, body, direct);

        QCOMPARE(forwarded.status, status);
        QCOMPARE(forwarded.header("Content-Type"), itself.header("Content-Type"));
        QCOMPARE(forwarded.body, itself.body);
        QCOMPARE(received.size(), size_t(1));
        const Json &request = received.front();
        QCOMPARE(json::textAt(request, "method"), QString::fromLatin1(method));
        QCOMPARE(json::textAt(request, "path"), path);
        const Json &sent = request.at("headers");
        QCOMPARE(json::textAt(sent, "authorization"), QStringLiteral("Bearer ") + m_access);
        QCOMPARE(json::textAt(sent, "x-business-id"), m_world->businessId);
        QCOMPARE(json::textAt(sent, "x-device-token"), NativeTestWorld::DeviceToken);
        QCOMPARE(json::textAt(sent, "content-type"), QString::fromLatin1(contentType));
        QVERIFY2(!sent.contains("x-native-local"), "the local secret stays on this machine");
        QCOMPARE(json::toText(request.at("body")), json::toText(logged(body)));
        // The engine keeps no copy of what the cloud changed, so it has nothing to replay.
        QCOMPARE(pendingInEngine(), qint64(0));
    }

    // Paths the engine holds itself must succeed without a single request to the cloud, with or
    // without a query.
    void ownPathsStayLocal()
    {
        for (const QString &path : {QStringLiteral("/api/industry/workspace/"), QStringLiteral("/api/products/?page_size=5"),
                                    QStringLiteral("/api/sales/receipt-profile/")}) {
            const StandinPlatform::Reply reply = toEngine("GET", path, QByteArray(), throughEngine());
            QVERIFY2(reply.status == 200, qPrintable(path + QStringLiteral(": ") + QString::fromUtf8(reply.body)));
        }
        QCOMPARE(cloud().requests().size(), size_t(0));
    }

    void refusedCallersNeverReachTheCloud_data()
    {
        QTest::addColumn<QByteArray>("secret");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        QTest::newRow("no local secret") << QByteArray() << 401 << "Local engine credentials were not provided.";
        QTest::newRow("wrong local secret") << QByteArray("not-the-secret") << 403 << "Local engine credentials are not valid.";
    }
    // The identity headers are valid in both rows, so the refusal can only come from the local
    // secret: absent gives 401, wrong gives 403.
    void refusedCallersNeverReachTheCloud()
    {
        QFETCH(QByteArray, secret);
        QFETCH(int, status);
        QFETCH(QString, detail);
        StandinPlatform::Headers headers = identity();
        if (!secret.isEmpty())
            headers.append({"X-Native-Local", secret});
        const StandinPlatform::Reply reply = toEngine("GET", QStringLiteral("/api/presentation/"), QByteArray(), headers);
        QCOMPARE(reply.status, status);
        QCOMPARE(json::textAt(reply.json, "detail"), detail);
        QCOMPARE(cloud().requests().size(), size_t(0));
    }

    // Sent over a plain socket, so that no client tidies the path on the way.
    void pathsOutsideTheApiStayHere_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("not under /api/") << QByteArray("/health/");
        // Resolved, this is /api/me/, a path under /api/. The engine must refuse the dot segments
        // as written instead of resolving and forwarding them.
        QTest::newRow("dot segments") << QByteArray("/api/../api/me/");
        QTest::newRow("encoded dot segments") << QByteArray("/api/%2E%2E/api/me/");
    }
    void pathsOutsideTheApiStayHere()
    {
        QFETCH(QByteArray, target);
        const QUrl engine(m_bridge->engineUrl());
        QTcpSocket socket;
        socket.connectToHost(engine.host(), quint16(engine.port()));
        QVERIFY(socket.waitForConnected(5000));
        QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + engine.authority().toLatin1() + "\r\n";
        for (const auto &[name, value] : throughEngine())
            request += name + ": " + value + "\r\n";
        // The extra CRLF is the blank line that ends the headers; without it the engine would keep
        // waiting for more.
        socket.write(request + "\r\n");
        QByteArray answer;
        // Stops at the end of the response headers, as only the status line is checked, and does
        // not wait for the connection to close. Five seconds without data also ends the loop.
        while (!answer.contains("\r\n\r\n") && socket.waitForReadyRead(5000))
            answer += socket.readAll();
        QVERIFY2(answer.startsWith("HTTP/1.1 404"), answer.constData());
        QCOMPARE(cloud().requests().size(), size_t(0));
    }

    void slowCloudHoldsUpNoOtherRequest()
    {
        QVERIFY(cloud().setFault(QStringLiteral("GET"), QStringLiteral("/api/presentation/"), QStringLiteral("delay"),
                                 Json{{"ms", 1500}}));
        QNetworkAccessManager network;
        QNetworkRequest slow(QUrl(m_bridge->engineUrl() + QStringLiteral("/api/presentation/")));
        for (const auto &[name, value] : throughEngine())
            slow.setRawHeader(name, value);
        // Declared after the manager, so the reply is destroyed first and is not deleted twice.
        std::unique_ptr<QNetworkReply> waiting(network.get(slow));
        // Runs the event loop, which the asynchronous request needs to get going, and goes on only
        // when the cloud has logged it. The local read below therefore starts while the slow
        // request is under way.
        QTRY_COMPARE(cloud().requests(QStringLiteral("/api/presentation/")).size(), size_t(1));

        const StandinPlatform::Reply local =
            toEngine("GET", QStringLiteral("/api/industry/workspace/"), QByteArray(), throughEngine());
        QCOMPARE(local.status, 200);
        QVERIFY2(!waiting->isFinished(), "the local read answered while the cloud was still busy");
        QTRY_VERIFY(waiting->isFinished());
        QCOMPARE(waiting->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    }

    void unreachableCloudAnswers503AndTheCopyStillServes()
    {
        cloud().stop();
        // A failed QCOMPARE returns from the function early; the guard brings the cloud back on
        // that path too.
        const auto restart = qScopeGuard([this] { QVERIFY(cloud().restart()); });
        for (const QByteArray &method : {QByteArray("GET"), QByteArray("PUT")}) {
            const QByteArray body = method == "PUT" ? QByteArray(R"({"revision": 1})") : QByteArray();
            StandinPlatform::Headers headers = throughEngine();
            headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
            const StandinPlatform::Reply reply = toEngine(method, QStringLiteral("/api/presentation/"), body, headers);
            QCOMPARE(reply.status, 503);
            QCOMPARE(reply.header("Content-Type"), QByteArray("application/json"));
            QCOMPARE(json::toText(reply.json), json::toText(Json{{"detail", json::toStd(Unreachable)}}));
        }
        // The PUT answered with 503 must not be kept for later, since the caller was told that it
        // failed.
        QCOMPARE(pendingInEngine(), qint64(0));
        QCOMPARE(toEngine("GET", QStringLiteral("/api/products/?page_size=5"), QByteArray(), throughEngine()).status, 200);
    }
};

// Provides an application object and event loop without needing a display.
QTEST_GUILESS_MAIN(EngineForwardingTest)
#include "tst_engine_forwarding.moc"
