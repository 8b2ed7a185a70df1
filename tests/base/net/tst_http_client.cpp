/*
 * Drives HttpClient against scripted servers on the loopback interface and compares two sides of
 * each exchange: the request the server recorded and the outcome the caller received. A typical
 * case scripts replies on a TestHttpServer, builds a client on its base address and hands the
 * client's task to outcomeOf, which yields either a reply or a failure to inspect. Cases about
 * time-outs and cancelling also need helpers that hold a resource back: a port that takes no more
 * connections and a thread pool with no free worker. The order of set-up matters there, since the
 * resource must be blocked before the request starts.
 */
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorotimer.h>

#include <memory>

#include "base/util/app_error.h"
#include "base/util/describe.h"
#include "base/net/http_address.h"
#include "base/net/http_client.h"
#include "support/http_test_task.h"
#include "support/test_http_server.h"

using namespace std::chrono_literals;

namespace {

// Both parameters are taken by value because they must live in the coroutine across the wait; a
// reference to a caller's temporary would dangle once the coroutine is suspended.
QCoro::Task<HttpRequest> tagged(HttpRequest request, QString tag)
{
    // A hook that really waits, so that the chain must await each step in order.
    co_await QCoro::sleepFor(5ms);
    // A request that no earlier hook has marked has no such header, and the missing value then
    // counts as an empty trace.
    const QString trace = request.headers.value("X-Trace").value_or(QString());
    // With tag "one" and no trace the header becomes "one"; the next hook, with tag "two", finds
    // that and writes "one,two". A hook that started before the previous one ended would lose a
    // tag.
    request.headers.set("X-Trace", trace.isEmpty() ? tag : trace + QLatin1Char(',') + tag);
    co_return request;
}

// A listening port whose accept queue is full: the kernel drops new connection attempts, so a
// connection never comes up.
struct UnreachablePort {
    // Declared before the fillers, so it is destroyed after them.
    QTcpServer server;
    // Owned here so that the filling connections stay open as long as the port is in use. They are
    // held through pointers because a QTcpSocket can be neither copied nor moved.
    std::vector<std::unique_ptr<QTcpSocket>> fillers;

    // Returns false only when the port cannot listen. It does not report whether the queue really
    // filled up; the test sees that from the kind of time-out it gets.
    bool open()
    {
        // Has to come before listen(), because the queue length is handed to the system at the
        // moment listening starts.
        server.setListenBacklogSize(0);
        if (!server.listen(QHostAddress::LocalHost))
            return false;
        // Without this the event loop would accept the waiting connections and so make room in the
        // queue again.
        server.pauseAccepting();
        // Several attempts are made because a system may let in a connection or so more than the
        // backlog asks for.
        for (int i = 0; i < 3; ++i) {
            fillers.push_back(std::make_unique<QTcpSocket>());
            fillers.back()->connectToHost(QHostAddress::LocalHost, server.serverPort());
            // The result is ignored on purpose: attempts beyond the queue's room are expected to
            // fail. Each waits at most 200 ms, so opening costs up to about 600 ms.
            fillers.back()->waitForConnected(200);
        }
        return true;
    }
};

// A list page of the given number of records, well above the size decoded on a worker.
QByteArray largePage(int records)
{
    // A record takes more than 80 bytes as JSON, so 3000 of them come to over 240,000 bytes. The
    // dash in the name is not ASCII, which makes the decoding handle multi-byte UTF-8 too.
    Json results = Json::array();
    for (int i = 0; i < records; ++i)
        results.push_back({{"id", "p-" + std::to_string(i)}, {"name", "Maize flour 2 kg — mill " + std::to_string(i)},
                           {"price", "135.50"}, {"archived", false}});
    return json::toBytes(Json{{"count", records}, {"next", nullptr}, {"results", results}});
}

// The worker threads are held busy until release(), so a reply body waits for its decoding as
// long as a test needs.
class BusyWorkers {
public:
    // The old maximum is read before the body changes it, so the destructor can put it back for
    // the tests that follow.
    BusyWorkers() : m_previousMaximum(QThreadPool::globalInstance()->maxThreadCount())
    {
        // With a maximum of one thread, a single blocked job is enough to keep later jobs of the
        // global pool waiting.
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        // The semaphore starts with no permits, so the job blocks at once. It uses this object
        // from another thread, which is why the object must not go away before the job has ended.
        m_holder = QtConcurrent::run([this] { m_gate.acquire(); });
    }
    // Also runs when a failed check leaves the test early, so the pool does not stay blocked for
    // the next test.
    ~BusyWorkers()
    {
        // Must come before the wait below; otherwise the job would wait for a permit and this
        // thread for the job, without end.
        release();
        m_holder.waitForFinished();
        QThreadPool::globalInstance()->setMaxThreadCount(m_previousMaximum);
    }
    // May be called again, as the destructor does after a test has released the workers itself;
    // the permit is given once.
    void release()
    {
        if (!m_released)
            m_gate.release();
        // A plain bool is enough, because the worker touches the semaphore and not this flag.
        m_released = true;
    }

private:
    int m_previousMaximum;
    QSemaphore m_gate;
    QFuture<void> m_holder;
    bool m_released = false;
};

}  // namespace

// Slots ending in _data fill the table for the slot of the same name, which then runs once per
// row. A slot that needs the network builds its own server and client, so its recorded requests
// start from none.
class HttpClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resolvesAddresses_data()
    {
        // The names must match those in QFETCH, and the values of a row must be streamed in the
        // order the columns are added here.
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // This row and the two after it differ in the slashes where base and path meet; the joined
        // address must have exactly one there.
        QTest::newRow("path") << "http://h:1" << "/api/x/" << "http://h:1/api/x/";
        QTest::newRow("both slashes") << "http://h:1/" << "/api/x/" << "http://h:1/api/x/";
        QTest::newRow("no slash") << "http://h:1" << "api/x/" << "http://h:1/api/x/";
        // Ordinary URL resolution of a path with a leading slash would drop "/pos"; here the
        // base's prefix has to stay.
        QTest::newRow("base with prefix") << "https://h/pos" << "/api/x/" << "https://h/pos/api/x/";
        // An address with its own scheme and host replaces the base entirely, including the scheme
        // (http against the base's https), and keeps its query.
        QTest::newRow("full address") << "https://h" << "http://o:2/api/x/?page=2"
                                      << "http://o:2/api/x/?page=2";
        QTest::newRow("scheme-relative names its host") << "https://h" << "//o/api/x/"
                                                        << "https://o/api/x/";
    }
    void resolvesAddresses()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The fully encoded form is compared so that escapes show up as they stand in the address,
        // not in a decoded, prettier form.
        QCOMPARE(http::resolve(base, path).toString(QUrl::FullyEncoded), expected);
    }

    void encodesIdsAndQueryValues()
    {
        // Holds characters that would end a segment or start a query or fragment if they were left
        // bare, and a plus sign, which form decoding reads as a space.
        const QString id = QStringLiteral("a/b?c#d e+f");
        QCOMPARE(http::apiPath({QStringLiteral("products"), id}),
                 QStringLiteral("/api/products/a%2Fb%3Fc%23d%20e%2Bf/"));
        // The pairs keep the order in which they are given. A space becomes %20 and a real plus
        // %2B, so the two cannot be confused by a server that reads a bare plus as a space.
        QCOMPARE(http::queryString({{QStringLiteral("q"), QStringLiteral("a&b=c+d")},
                                    {QStringLiteral("branch"), QStringLiteral("x y")}}),
                 QStringLiteral("q=a%26b%3Dc%2Bd&branch=x%20y"));

        // And they arrive as one segment and one value.
        TestHttpServer server;
        HttpClient client(server.baseUrl());
        HttpRequest request = HttpRequest::get(http::apiPath({QStringLiteral("products"), id}));
        request.query = {{QStringLiteral("q"), QStringLiteral("a&b=c+d")}};
        // The outcome is dropped: no reply is scripted for this path, and the test looks just at
        // the request the server recorded.
        outcomeOf(client.send(request));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests()[0].path, QStringLiteral("/api/products/a%2Fb%3Fc%23d%20e%2Bf/"));
        QCOMPARE(server.requests()[0].query, QStringLiteral("q=a%26b%3Dc%2Bd"));

        // An id of ".." stays one segment instead of stepping up the path.
        const QString dots = http::apiPath({QStringLiteral("transfers"), QStringLiteral(".."), QStringLiteral("document")});
        // The dots are escaped twice: ".." becomes "%2E%2E", and its percent signs then become
        // "%25". Escaped once, it could still be treated as a step upwards, since URL handling may
        // take %2E for a plain dot.
        QCOMPARE(dots, QStringLiteral("/api/transfers/%252E%252E/document/"));
        outcomeOf(client.send(HttpRequest::get(dots)));
        QCOMPARE(server.requests().size(), 2);
        // Shows that neither the client nor its URL class normalises the path between building and
        // sending it.
        QCOMPARE(server.requests()[1].path, dots);
    }

    void sendsJsonBodyAsCompactOrderedText()
    {
        TestHttpServer server;
        server.on("POST", "/api/sales/", ScriptedReply::json({{"ok", true}}, 201));
        HttpClient client(server.baseUrl());
        Json body = Json::object();
        // The keys are added out of alphabetical order, so a body that sorted them would not match
        // the expected text.
        body["z"] = 1;
        body["a"] = Json::array({1, "2.50"});
        body["m"] = "caf\xc3\xa9";
        QVERIFY(outcomeOf(client.sendJson("POST", "/api/sales/", body)).succeeded());
        // The same body is sent a second time to show that equal values give byte-for-byte equal
        // text.
        QVERIFY(outcomeOf(client.sendJson("POST", "/api/sales/", body)).succeeded());
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests()[0].body, QByteArray("{\"z\":1,\"a\":[1,\"2.50\"],\"m\":\"caf\xc3\xa9\"}"));
        QCOMPARE(server.requests()[1].body, server.requests()[0].body);
        QCOMPARE(server.requests()[0].header("Content-Type"), QStringLiteral("application/json"));
    }

    void sendsRawBytesWithTheirLength()
    {
        TestHttpServer server;
        server.on("POST", "/native-control/snapshot", ScriptedReply::empty(204));
        HttpClient client(server.baseUrl());
        HttpRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/native-control/snapshot");
        // The length is given because the data has a null byte in the middle, where an array made
        // from the bare literal would end. The count of 10 is the nine written bytes plus the
        // literal's closing null.
        const QByteArray archive("PK\x03\x04\x00\x01zip", 10);
        request.body = HttpRawBody{archive, "application/zip"};
        QVERIFY(outcomeOf(client.send(request)).succeeded());
        const RecordedRequest &received = server.requests().at(0);
        // Comparing whole arrays covers the bytes after the null as well.
        QCOMPARE(received.body, archive);
        QCOMPARE(received.header("Content-Length"), QStringLiteral("10"));
        QCOMPARE(received.header("Content-Type"), QStringLiteral("application/zip"));
    }

    void sendsMultipartForm()
    {
        TestHttpServer server;
        server.on("POST", "/api/business-branding/", ScriptedReply::json({{"ok", true}}));
        HttpClient client(server.baseUrl());
        HttpMultipartForm form;
        form.addText(QStringLiteral("receipt_header"), QStringLiteral("Mama's Shop"));
        // Four bytes: 0x89 and the three letters. The first is not valid UTF-8 on its own, so a
        // file part that passed through text would be changed.
        form.addFile(QStringLiteral("receipt_logo"), QStringLiteral("logo.png"), QByteArray("\x89PNG", 4),
                     "image/png");
        HttpRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/api/business-branding/");
        request.body = form;
        QVERIFY(outcomeOf(client.send(request)).succeeded());
        const RecordedRequest &received = server.requests().at(0);
        // The boundary's value is the client's choice, so the check stops where it begins.
        QVERIFY(received.header("Content-Type")->startsWith(QLatin1String("multipart/form-data; boundary=")));
        // The blank line ends the part's headers, so the name must be the last thing in them and
        // the value must follow unescaped, apostrophe included.
        QVERIFY(received.body.contains("name=\"receipt_header\"\r\n\r\nMama's Shop\r\n"));
        QVERIFY(received.body.contains("name=\"receipt_logo\"; filename=\"logo.png\""));
        QVERIFY(received.body.contains("Content-Type: image/png\r\n\r\n\x89PNG"));
    }

    void decodesReplyBodies_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("asBytes");
        // The numbers follow the order of the variant: 0 nothing, 1 JSON, 2 text, 3 bytes.
        // Reordering its alternatives breaks both tables that use them.
        QTest::addColumn<int>("expectedIndex");  // index in HttpReplyBody
        QTest::newRow("json object") << QByteArray("{\"id\":\"7\"}") << false << 1;
        QTest::newRow("json array") << QByteArray("[1,2]") << false << 1;
        // Text that does not parse is a usable body and not a failure; it is kept as a string.
        QTest::newRow("text that is not json") << QByteArray("Bad gateway") << false << 2;
        QTest::newRow("empty body") << QByteArray() << false << 0;
        // The same content as the first row, so the different index can come only from the reply
        // type that was asked for.
        QTest::newRow("bytes stay bytes") << QByteArray("{\"id\":\"7\"}") << true << 3;
    }
    void decodesReplyBodies()
    {
        QFETCH(QByteArray, sent);
        QFETCH(bool, asBytes);
        QFETCH(int, expectedIndex);
        TestHttpServer server;
        server.on("GET", "/doc/", ScriptedReply::text(QString::fromUtf8(sent)));
        HttpClient client(server.baseUrl());
        const auto outcome = outcomeOf(
            client.get("/doc/", asBytes ? HttpReplyType::Bytes : HttpReplyType::JsonOrText));
        QVERIFY(outcome.succeeded());
        QCOMPARE(int(outcome.value->body.index()), expectedIndex);
        // The bytes must match whichever shape the body took. The JSON rows are written compactly,
        // so writing the value out again gives the same text.
        QCOMPARE(outcome.value->bytes(), sent.isEmpty() ? QByteArray() : sent);
        QCOMPARE(outcome.value->status, 200);
    }

    // A reply that came but cannot be used fails the request as one without a reply, so the
    // outcome of a write stays uncertain, with a text saying what was wrong with it.
    void unusableReplyFailsWithAClearText_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("text");
        const QString tooDeep = QStringLiteral(
            "The reply could not be read: it is not a valid reply (nested more than 512 levels deep).");
        // The brackets are balanced, so depth is the one thing wrong with this body: 100,000
        // levels against the 512 allowed.
        QTest::newRow("nested 100,000 levels") << QByteArray(100000, '[') + QByteArray(100000, ']') << tooDeep;
        // Twice the worker-decoding size, so the depth limit has to hold on the worker too and
        // lead to the same text.
        QTest::newRow("deep and large, decoded on a worker")
            << QByteArray(HttpClient::WorkerDecodeSize, '[') + QByteArray(HttpClient::WorkerDecodeSize, ']')
            << tooDeep;
        // This is correct JSON by its grammar, but a double ends near 1.8e308, so the value has no
        // finite form.
        QTest::newRow("number past a double") << QByteArray(R"({"id":"s-1","total":1e9999})")
                                              << QStringLiteral(
            "The reply could not be read: it holds a number too large to use.");
        // Blanks inside an array are valid JSON. The 3 MB body is refused for its size alone,
        // against the 2 MB limit the test sets.
        QTest::newRow("larger than the client reads")
            << QByteArray("[") + QByteArray(3 * 1024 * 1024, ' ') + "]"
            << QStringLiteral("The server's reply is larger than 2 MB, the most this application reads. The "
                              "request was stopped.");
    }
    void unusableReplyFailsWithAClearText()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QString, text);
        // Checks the limit a client has when nobody sets one; the factor is a qint64, so the
        // product is worked out in 64 bits.
        QCOMPARE(HttpClient::defaultMaxReplySize(), qint64(64) * 1024 * 1024);
        TestHttpServer server;
        ScriptedReply reply;
        reply.body = sent;
        server.on("POST", "/api/sales/", reply);
        HttpClient client(server.baseUrl());
        // Lowered so that a 3 MB body is enough to pass the limit, while the 200,000 bytes of the
        // first row still fit.
        client.setMaxReplySize(2 * 1024 * 1024);

        const auto outcome = outcomeOf(client.sendJson("POST", "/api/sales/", {{"id", "s-1"}}));
        const std::optional<HttpFailure> failure = outcome.httpFailure();
        QVERIFY(failure);
        // The two checks belong together: the failure offers no reply to look at, yet it can be
        // told apart from a connection that brought none.
        QVERIFY(!failure->hasReply());
        QVERIFY(failure->isUnusableReply());
        QCOMPARE(describe(outcome.failure), text);
    }

    // Bodies from the worker-decoding size up are decoded away from the caller's thread; they
    // must come out as the same body, and a refusal with the same text, as a small one would.
    void largeBodiesDecodeLikeSmallOnes_data()
    {
        // JSON allows blanks after the value, so this padding lifts a short refusal over the
        // worker size without changing its meaning.
        const QByteArray padding(HttpClient::WorkerDecodeSize, ' ');
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("asBytes");
        QTest::addColumn<int>("expectedIndex");  // index in HttpReplyBody
        QTest::addColumn<QString>("expectedFailure");  // describe() of the refusal; empty: none
        QTest::newRow("list page") << largePage(3000) << 200 << false << 1 << QString();
        // The description puts the detail first and then a line per field, with the field's name
        // capitalised: "quantity" gives "Quantity: Too many."
        QTest::newRow("refusal with field errors")
            << QByteArray(R"({"detail":"Stock is locked.","quantity":["Too many."]})") + padding << 422 << false << 1
            << QStringLiteral("Stock is locked.\nQuantity: Too many.");
        // The page is kept as a text body, but its markup must not reach the user: the description
        // is a general sentence with the status in it.
        QTest::newRow("html error page")
            << QByteArray("<!DOCTYPE html><html><body>") + QByteArray(HttpClient::WorkerDecodeSize, 'x') << 502
            << false << 2
            << QStringLiteral("The server could not load this page. Try again or contact TAVOLY support. Error 502.");
        // The phrase has 13 characters and is repeated a tenth of the worker size times, which
        // gives about 1.3 times that size.
        QTest::newRow("text that is not json")
            << QByteArray("Bad gateway. ").repeated(HttpClient::WorkerDecodeSize / 10) << 200 << false << 2 << QString();
        QTest::newRow("bytes stay bytes") << largePage(3000) << 200 << true << 3 << QString();
    }
    void largeBodiesDecodeLikeSmallOnes()
    {
        QFETCH(QByteArray, sent);
        QFETCH(int, status);
        QFETCH(bool, asBytes);
        QFETCH(int, expectedIndex);
        QFETCH(QString, expectedFailure);
        // Guards the table: a row below the threshold would pass by the ordinary path and prove
        // nothing about the worker.
        QVERIFY(sent.size() >= HttpClient::WorkerDecodeSize);
        TestHttpServer server;
        ScriptedReply reply;
        reply.status = status;
        reply.body = sent;
        server.on("GET", "/doc/", reply);
        HttpClient client(server.baseUrl());

        const auto outcome
            = outcomeOf(client.get("/doc/", asBytes ? HttpReplyType::Bytes : HttpReplyType::JsonOrText));
        const HttpReplyType type = asBytes ? HttpReplyType::Bytes : HttpReplyType::JsonOrText;
        // Decoding the same bytes directly, with no client or worker involved, gives the body to
        // compare with.
        const HttpReplyBody expected = HttpReply::decode(sent, type);
        const std::optional<HttpFailure> failure = outcome.httpFailure();
        // An empty expected text stands for success, so a row states both the result and its
        // wording in one column.
        QCOMPARE(failure.has_value(), !expectedFailure.isEmpty());
        // A refusal carries its decoded body in the failure and a success carries it in the reply;
        // the checks below treat both alike.
        const HttpReplyBody &body = failure ? failure->body() : outcome.value->body;
        QCOMPARE(int(body.index()), expectedIndex);
        // Must stay ahead of the comparisons below: QCOMPARE leaves the test on a mismatch, so
        // std::get never meets a different alternative there.
        QCOMPARE(int(body.index()), int(expected.index()));
        if (const Json *value = std::get_if<Json>(&body))
            QCOMPARE(json::toText(*value), json::toText(std::get<Json>(expected)));
        if (const QString *text = std::get_if<QString>(&body))
            QCOMPARE(*text, std::get<QString>(expected));
        if (const QByteArray *bytes = std::get_if<QByteArray>(&body))
            QCOMPARE(*bytes, sent);
        QCOMPARE(outcome.failure ? describe(outcome.failure) : QString(), expectedFailure);
    }

    // Closing or deleting the client while a reply body waits for its decoding cancels the
    // request, as closing does while it waits for the reply.
    void requestBeingDecodedIsCancelledByClosing_data()
    {
        QTest::addColumn<bool>("deleteClient");
        QTest::newRow("client closed") << false;
        QTest::newRow("client deleted") << true;
    }
    void requestBeingDecodedIsCancelledByClosing()
    {
        QFETCH(bool, deleteClient);
        TestHttpServer server;
        ScriptedReply page;
        page.body = largePage(3000);
        server.on("GET", "/api/products/", page);
        // Created before the request is sent, so the single worker is already taken when the reply
        // arrives. The client is declared later and so is destroyed before the workers are
        // released by the destructor.
        BusyWorkers workers;
        auto client = std::make_unique<HttpClient>(server.baseUrl());
        bool replyHookRan = false;
        HttpInterceptor watch;
        // Sets a flag that must stay false: a reply hook running after the client was closed would
        // mean the decoded reply was still delivered.
        watch.onReply = [&replyHookRan](HttpReply reply) -> QCoro::Task<HttpReply> {
            replyHookRan = true;
            co_return reply;
        };
        client->addInterceptor(watch);

        // The request has to run while the test goes on, so its outcome is captured in a task and
        // awaited further down.
        auto running = captureOutcome(client->get("/api/products/"));
        // Keeps the event loop running until the server has seen the request; closing earlier
        // would test cancelling before sending instead.
        QTRY_COMPARE(server.count("GET", "/api/products/"), 1);
        // The reply arrives on loopback meanwhile and waits for a worker.
        QTest::qWait(200);
        // Deleting is the harder case: the request is suspended and must still end with an outcome
        // although its client is gone.
        if (deleteClient)
            client.reset();
        else
            client->close();
        // Comes after the closing, so the decoding cannot win the race and finish first.
        workers.release();

        const auto outcome = QCoro::waitFor(std::move(running));
        const std::optional<HttpFailure> failure = outcome.httpFailure();
        QVERIFY(failure);
        QCOMPARE(failure->kindName(), QStringLiteral("cancel"));
        QCOMPARE(failure->message(), QStringLiteral("The connection was closed."));
        // The bytes had reached the client, but a cancelled request does not offer them as a
        // reply.
        QVERIFY(!failure->hasReply());
        QVERIFY(!replyHookRan);
    }

    void refusalCarriesRequestAndDecodedBody()
    {
        TestHttpServer server;
        // The inner braces make an array with one string, which is why the decoded body reads
        // ["taken"].
        server.on("POST", "/api/products/", ScriptedReply::json({{"sku", {"taken"}}}, 422));
        HttpClient client(server.baseUrl());
        client.setHeader("X-Business-ID", QStringLiteral("b1"));
        client.setHeader("Authorization", QStringLiteral("Bearer default"));
        HttpRequest request = HttpRequest::withJson("POST", "/api/products/", {{"sku", "A1"}});
        request.headers.set("Authorization", QStringLiteral("Bearer mine"));
        // An option set by the caller must travel with the request into the failure, where a hook
        // or the caller can ask for it.
        request.setOption("remoteOnly", true);

        const auto outcome = outcomeOf(client.send(request));
        const std::optional<HttpFailure> failure = outcome.httpFailure();
        QVERIFY(failure);
        QCOMPARE(failure->kindName(), QStringLiteral("badResponse"));
        QCOMPARE(failure->status(), 422);
        QCOMPARE(json::toText(std::get<Json>(failure->body())), QStringLiteral(R"({"sku":["taken"]})"));
        // The failure holds the request with the client's default headers merged in, not as the
        // caller wrote it.
        QCOMPARE(failure->request().headers.value("X-Business-ID"), QStringLiteral("b1"));
        QVERIFY(failure->request().optionIsTrue("remoteOnly"));
        // The request's own header wins over the default.
        QCOMPARE(server.requests().at(0).header("Authorization"), QStringLiteral("Bearer mine"));
    }

    void redirectsStayOnTheSameOrigin()
    {
        TestHttpServer server;
        TestHttpServer elsewhere;
        ScriptedReply away = ScriptedReply::empty(302);
        // Two servers listening at the same time cannot share address and port, so this address is
        // another origin even on the same machine.
        away.headers = {{"Location", (elsewhere.baseUrl() + QStringLiteral("/api/x/")).toUtf8()}};
        ScriptedReply near = ScriptedReply::empty(302);
        near.headers = {{"Location", "/api/x/"}};
        server.on("GET", "/away/", away);
        server.on("GET", "/near/", near);
        server.on("GET", "/api/x/", ScriptedReply::json({{"ok", true}}));
        // Scripted so that a client that did follow the redirect would succeed, and the checks
        // below would notice.
        elsewhere.on("GET", "/api/x/", ScriptedReply::json({{"ok", true}}));
        HttpClient client(server.baseUrl());
        client.setHeader("Authorization", QStringLiteral("Bearer secret"));

        QVERIFY(outcomeOf(client.get("/near/")).succeeded());
        QCOMPARE(server.count("GET", "/api/x/"), 1);
        // Within the origin the redirect is followed with the original headers, token included.
        QCOMPARE(server.requestsTo("/api/x/").first().header("Authorization"), QStringLiteral("Bearer secret"));

        // The bearer token must not follow a redirect to another server.
        const auto failure = outcomeOf(client.get("/away/")).httpFailure();
        QVERIFY(failure);
        // A redirect that is not followed ends as a failure with the redirect's own status.
        QCOMPARE(failure->status(), 302);
        QVERIFY(elsewhere.requests().isEmpty());
    }

    void failureKinds_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("kind");
        QTest::newRow("reply too slow") << "slow" << "receiveTimeout";
        QTest::newRow("per-request receive time-out") << "slow per request" << "receiveTimeout";
        QTest::newRow("reply to a write too slow") << "slow write" << "receiveTimeout";
        QTest::newRow("reply to an empty upload too slow") << "slow empty upload" << "receiveTimeout";
        QTest::newRow("connection refused") << "refused" << "connectionError";
        QTest::newRow("connection dropped") << "dropped" << "connectionError";
        QTest::newRow("connection never comes up") << "unreachable" << "connectionTimeout";
        QTest::newRow("body not taken") << "deaf" << "sendTimeout";
        QTest::newRow("client closed") << "closed" << "cancel";
    }
    void failureKinds()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, kind);

        TestHttpServer server;
        // Three seconds is well past the 300 ms limits and also past the 2500 ms checked at the
        // end, so the late reply cannot be what ends the request.
        server.on("GET", "/slow/", ScriptedReply::json({{"late", true}}).after(3s));
        server.on("POST", "/slow/", ScriptedReply::json({{"late", true}}).after(3s));
        server.on("GET", "/drop/", ScriptedReply::drop());
        QString base = server.baseUrl();
        HttpRequest request = HttpRequest::get(QStringLiteral("/slow/"));

        // This and the deaf server are declared outside the branches because they must stay open
        // until the request has ended.
        UnreachablePort unreachable;
        QTcpServer deaf;
        if (scenario == QLatin1String("slow write")) {
            request = HttpRequest::withJson("POST", QStringLiteral("/slow/"), {{"id", "s-1"}});
        } else if (scenario == QLatin1String("slow empty upload")) {
            // With no bytes to send, the wait for the reply must still begin; the expected kind is
            // a receive time-out and not a send time-out.
            request.method = "POST";
            request.body = HttpRawBody{QByteArray(), "application/zip"};
        } else if (scenario == QLatin1String("refused")) {
            // Listens just long enough to learn a free port. Leaving the branch closes it, so a
            // connection to that port is refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            base = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        } else if (scenario == QLatin1String("dropped")) {
            request.path = QStringLiteral("/drop/");
        } else if (scenario == QLatin1String("unreachable")) {
            QVERIFY(unreachable.open());
            base = QStringLiteral("http://127.0.0.1:%1").arg(unreachable.server.serverPort());
        } else if (scenario == QLatin1String("deaf")) {
            // Connected, but nobody reads: the body stalls once the socket buffers are full.
            QVERIFY(deaf.listen(QHostAddress::LocalHost));
            // The system still completes connections into the queue, so the connect time-out does
            // not apply and the stalled body is what runs out of time.
            deaf.pauseAccepting();
            base = QStringLiteral("http://127.0.0.1:%1").arg(deaf.serverPort());
            request.method = "POST";
            // 64 MB is meant to be far more than the socket buffers on both sides can take in.
            request.body = HttpRawBody{QByteArray(64 * 1024 * 1024, 'x'), "application/zip"};
        }

        HttpClient client(base);
        client.setConnectTimeout(300ms);
        client.setSendTimeout(300ms);
        // With 60 s on the client, only the request's own 200 ms can end the wait before the limit
        // checked below.
        client.setReceiveTimeout(scenario == QLatin1String("slow per request") ? 60s : 300ms);
        if (scenario == QLatin1String("slow per request"))
            request.receiveTimeout = 200ms;
        // At 100 ms the closing comes before the 300 ms time-outs, so the failure is a cancel.
        if (scenario == QLatin1String("closed"))
            QTimer::singleShot(100ms, &client, &HttpClient::close);

        // Started after the set-up, so the time spent filling the unreachable port does not count.
        QElapsedTimer elapsed;
        elapsed.start();
        const auto outcome = outcomeOf(client.send(request));
        const std::optional<HttpFailure> failure = outcome.httpFailure();
        QVERIFY(failure);
        QCOMPARE(failure->kindName(), kind);
        QVERIFY(!failure->hasReply());
        QVERIFY2(elapsed.elapsed() < 2500, "a time-out must end the request, not the server");
    }

    void closedClientRefusesNewRequests()
    {
        TestHttpServer server;
        HttpClient client(server.baseUrl());
        // Closing is final for this client: a later request ends as a cancel before anything
        // reaches the server.
        client.close();
        const auto outcome = outcomeOf(client.get("/api/x/"));
        QCOMPARE(outcome.httpFailure()->kindName(), QStringLiteral("cancel"));
        QVERIFY(server.requests().isEmpty());
    }

    void interceptorsRunInOrderAndMayWait()
    {
        TestHttpServer server;
        server.on("GET", "/api/x/", ScriptedReply::json({{"n", 1}}));
        HttpClient client(server.baseUrl());
        QStringList replies;
        for (const QString &tag : {QStringLiteral("one"), QStringLiteral("two")}) {
            HttpInterceptor interceptor;
            // The tag is captured by value, since the loop variable is gone by the time the hook
            // runs.
            interceptor.onRequest = [tag](HttpRequest request) { return tagged(std::move(request), tag); };
            // A coroutine lambda's captures live in the closure and not in the coroutine, so the
            // stored hook must outlive the reply it is handling.
            interceptor.onReply = [tag, &replies](HttpReply reply) -> QCoro::Task<HttpReply> {
                replies.append(tag);
                co_return reply;
            };
            client.addInterceptor(interceptor);
        }
        const auto outcome = outcomeOf(client.get("/api/x/"));
        QVERIFY(outcome.succeeded());
        QCOMPARE(server.requests().at(0).header("X-Trace"), QStringLiteral("one,two"));
        // The reply refers to the request as the hooks left it, not as the caller passed it in.
        QCOMPARE(outcome.value->request.headers.value("X-Trace"), QStringLiteral("one,two"));
        // Reply hooks run in the order they were added, the same as request hooks, and not in
        // reverse.
        QCOMPARE(replies, QStringList({QStringLiteral("one"), QStringLiteral("two")}));
    }

    void failureHookMayAnswerInstead()
    {
        TestHttpServer server;
        server.on("GET", "/api/x/", ScriptedReply::json({{"detail", "busy"}}, 503));
        HttpClient client(server.baseUrl());
        int laterHookCalls = 0;
        HttpInterceptor fallback;
        // Answering with a reply turns the 503 into a success and ends the chain; answering with
        // nullopt would leave the failure to the next hook.
        fallback.onFailure = [](HttpFailure failure) -> QCoro::Task<std::optional<HttpReply>> {
            HttpReply substitute;
            substitute.status = 200;
            substitute.body = Json({{"cached", true}});
            // The substitute is built by hand, so the hook has to pass on the request itself.
            substitute.request = failure.request();
            co_return substitute;
        };
        HttpInterceptor later;
        later.onFailure = [&laterHookCalls](HttpFailure) -> QCoro::Task<std::optional<HttpReply>> {
            ++laterHookCalls;
            co_return std::nullopt;
        };
        client.addInterceptor(fallback);
        client.addInterceptor(later);
        const auto outcome = outcomeOf(client.get("/api/x/"));
        QVERIFY(outcome.succeeded());
        QCOMPARE(json::toText(outcome.value->json()), QStringLiteral(R"({"cached":true})"));
        // The hook added second is not asked once the first has answered.
        QCOMPARE(laterHookCalls, 0);
    }

    void rejectedRequestIsNeverSent()
    {
        TestHttpServer server;
        HttpClient client(server.baseUrl());
        QStringList seenKinds;
        HttpInterceptor gate;
        // The co_return behind the throw is never reached but is needed: it makes the lambda a
        // coroutine, so the exception travels in the task instead of leaving the call directly.
        gate.onRequest = [](HttpRequest) -> QCoro::Task<HttpRequest> {
            throw AppError(QStringLiteral("Blocked."));
            co_return HttpRequest();
        };
        gate.onFailure = [&seenKinds](HttpFailure failure) -> QCoro::Task<std::optional<HttpReply>> {
            seenKinds.append(failure.kindName());
            co_return std::nullopt;
        };
        client.addInterceptor(gate);
        const auto failure = outcomeOf(client.get("/api/x/")).httpFailure();
        QVERIFY(failure);
        // An exception thrown by a hook belongs to no transport kind; it is reported as "unknown"
        // with its text kept in inner().
        QCOMPARE(failure->kindName(), QStringLiteral("unknown"));
        QCOMPARE(failure->inner(), QStringLiteral("Blocked."));
        // The failure hooks hear of it, exactly once here, although the request did not leave the
        // client.
        QCOMPARE(seenKinds, QStringList{QStringLiteral("unknown")});
        QVERIFY(server.requests().isEmpty());
    }
};

// Sockets and timers need an event loop but no window, so a core application is enough. The moc
// output is included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(HttpClientTest)
#include "tst_http_client.moc"
