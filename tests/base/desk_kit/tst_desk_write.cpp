/*
 * Exercises DeskWrite, the state behind a dialog that submits a write, against a scripted server.
 * submit gets a body from the build function and hands it to the sender, which posts it; locked,
 * buttonText and error then tell the dialog what to show. Under KeepUntilClosed a body that was
 * sent is kept for the retry, while NeverFreeze builds a new one each time. What was really sent
 * is read back from the server's request log.
 */
#include <QTest>

#include <memory>

#include "base/desk_kit/desk_write.h"
#include "base/net/api.h"
#include "base/util/app_error.h"
#include "support/http_test_task.h"
#include "support/test_http_server.h"

// The two kinds of write dialog: a frozen body resent byte for byte after any failure, and a
// body built afresh each time under the same client identifier. A refusal of the inputs sends
// and freezes nothing.
class DeskWriteTest : public QObject {
    Q_OBJECT

    TestHttpServer m_cloud;
    std::shared_ptr<Api> m_api;

    // The lambda holds its own shared pointer, so the Api stays alive as long as the sender does.
    WriteRequest::Sender sender()
    {
        const std::shared_ptr<Api> api = m_api;
        return [api](Json body) { return api->post(QStringLiteral("/api/things/"), std::move(body)); };
    }
    // Returns the raw bytes, not parsed JSON, because a comparison of parsed values would miss a
    // change in spacing or key order.
    QList<QByteArray> sentBodies() const
    {
        QList<QByteArray> bodies;
        for (const RecordedRequest &request : m_cloud.requestsTo(QStringLiteral("/api/things/")))
            bodies << request.body;
        return bodies;
    }

private Q_SLOTS:
    // The server and its log are shared by the tests and data rows; without clearing, the body
    // counts would include earlier requests.
    void init()
    {
        m_cloud.clearRequests();
        m_api = std::make_shared<Api>(m_cloud.baseUrl());
        m_api->authenticate(QStringLiteral("access"));
        m_api->select(QStringLiteral("business"));
    }

    // Without a reply the client cannot know whether the write took effect, so the retry must
    // repeat it exactly, operation_id included. The body stays frozen even after a 400, where the
    // server has clearly refused.
    void frozenBodyIsResentUnchangedWhateverTheFailure_data()
    {
        QTest::addColumn<int>("firstStatus");  // 0: no reply
        QTest::newRow("no reply") << 0;
        QTest::newRow("server error") << 503;
        QTest::newRow("definite refusal") << 400;
    }
    void frozenBodyIsResentUnchangedWhateverTheFailure()
    {
        QFETCH(int, firstStatus);
        // The first two texts label the button before and after a failure; the fourth is added to
        // the error on a line of its own.
        const auto write = DeskWrite::create(WritePolicy::KeepUntilClosed,
                                             {QStringLiteral("Confirm"), QStringLiteral("Retry same request"),
                                              QStringLiteral("Saving…"), QStringLiteral("Retry preserves this request."), false});
        // Qt's client sends once more by itself when a connection closes without a reply, so
        // "no reply" drops both.
        for (int i = 0; i < (firstStatus == 0 ? 2 : 1); ++i)
            m_cloud.enqueue("POST", QStringLiteral("/api/things/"),
                            firstStatus == 0 ? ScriptedReply::drop()
                                             : ScriptedReply::json({{"detail", "Refused for now."}}, firstStatus));
        // Queued behind the failures, so it answers the second submit.
        m_cloud.enqueue("POST", QStringLiteral("/api/things/"), ScriptedReply::json({{"id", "t-1"}}, 201));
        QString note = QStringLiteral("first");
        // Captures note by reference, so a body built again later would carry the changed text and
        // show up in the comparison.
        const auto build = [&] {
            return Json{{"operation_id", write->clientId().toStdString()}, {"note", note.toStdString()}};
        };
        QCOMPARE(write->buttonText(), QStringLiteral("Confirm"));
        // A failed write comes back as the value false; the task itself still succeeds.
        QVERIFY(!*outcomeOf(write->submit(build, sender())).value);
        QVERIFY(write->locked());
        QCOMPARE(write->buttonText(), QStringLiteral("Retry same request"));
        QVERIFY(write->error()->endsWith(QStringLiteral("\nRetry preserves this request.")));
        note = QStringLiteral("changed meanwhile");
        QVERIFY(*outcomeOf(write->submit(build, sender())).value);
        const QList<QByteArray> bodies = sentBodies();
        // Without a reply there are two dropped sends and the retry, 3 in all; otherwise one
        // refused send and the retry, 2.
        QCOMPARE(bodies.size(), firstStatus == 0 ? 3 : 2);
        for (const QByteArray &body : bodies)
            QCOMPARE(body, bodies.first());
        QVERIFY(bodies.first().contains("\"first\""));
    }

    void refusedInputFreezesNothing()
    {
        const auto write = DeskWrite::create(WritePolicy::KeepUntilClosed,
                                             {QStringLiteral("Create quotation"), QStringLiteral("Retry same quotation"),
                                              QStringLiteral("Saving…"), QStringLiteral("Retry preserves the quote."), true});
        // The build function refuses by throwing. submit turns the exception's text into the
        // error, and as no body exists yet, there is nothing to send or freeze.
        const auto refuse = []() -> Json { throw AppError(QStringLiteral("Choose a branch.")); };
        QVERIFY(!*outcomeOf(write->submit(refuse, sender())).value);
        QCOMPARE(*write->error(), QStringLiteral("Choose a branch.\nRetry preserves the quote."));
        QVERIFY(!write->locked());
        // The button keeps its first label, since a retry of the same request is not what comes
        // next.
        QCOMPARE(write->buttonText(), QStringLiteral("Create quotation"));
        QVERIFY(sentBodies().isEmpty());
    }

    void rebuiltBodyKeepsTheClientIdentifier()
    {
        // The fourth text is empty here, so the error below has no second line.
        const auto write = DeskWrite::create(WritePolicy::NeverFreeze,
                                             {QStringLiteral("Save"), QStringLiteral("Save"), QStringLiteral("Saving…"), {}, false});
        m_cloud.enqueue("POST", QStringLiteral("/api/things/"), ScriptedReply::json({{"title", {"Too long."}}}, 400));
        m_cloud.enqueue("POST", QStringLiteral("/api/things/"), ScriptedReply::json({{"id", "t-2"}}, 201));
        QString title = QStringLiteral("Repair");
        const auto build = [&] { return Json{{"id", write->clientId().toStdString()}, {"title", title.toStdString()}}; };
        QVERIFY(!*outcomeOf(write->submit(build, sender())).value);
        QVERIFY(!write->locked());
        QVERIFY(!write->error()->contains(QLatin1Char('\n')));
        // The corrected title must reach the server this time, the opposite of the frozen case.
        title = QStringLiteral("Screen repair");
        QVERIFY(*outcomeOf(write->submit(build, sender())).value);
        const QList<QByteArray> bodies = sentBodies();
        // The identifier belongs to the DeskWrite object, not to a single submit, so both attempts
        // name the same record.
        QCOMPARE(json::textAt(json::parse(bodies.at(0)), "id"), json::textAt(json::parse(bodies.at(1)), "id"));
        QCOMPARE(json::textAt(json::parse(bodies.at(1)), "title"), QStringLiteral("Screen repair"));
    }
};

QTEST_GUILESS_MAIN(DeskWriteTest)
#include "tst_desk_write.moc"
