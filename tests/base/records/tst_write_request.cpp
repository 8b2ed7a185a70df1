/*
 * Checks how a write request treats its body when a POST fails, is refused, or is repeated. Each
 * test scripts replies on the fixture's cloud, creates a WriteRequest with a policy, and passes
 * attempt() a builder that makes the body and a sender that posts it. The builder's counter and
 * the recorded requests then show whether a body was built anew or a frozen one was sent again.
 * Replies queued with enqueue are used in order, one per request.
 */
#include <QTest>

#include "base/records/write_request.h"
#include "base/util/app_error.h"
#include "base/util/describe.h"
#include "support/api_test_fixture.h"

using namespace std::chrono_literals;

namespace
{

const QString Path = QStringLiteral("/api/purchases/");

// Statuses above 1000 stand for an HTML page of status - 1000, as a proxy or a captive portal
// in front of the platform sends.
constexpr int HtmlPage = 1000;

// Turns one number of the data table into a scripted reply. 0 drops the connection, 1403 becomes
// an HTML page with status 403, and 403 itself becomes a JSON refusal.
ScriptedReply replyFor(int status)
{
    if (status == 0)
        return ScriptedReply::drop();
    if (status > HtmlPage)
        return ScriptedReply::text(QStringLiteral("<!DOCTYPE html><html><body>Sign in to the network</body></html>"),
            status - HtmlPage, "text/html");
    return ScriptedReply::json({ { "detail", "Refused" } }, status);
}

// A builder that makes a new body at every call, so a resent frozen body is told apart.
WriteRequest::Builder counting(int &builds)
{
    // Captures the counter by reference, so the caller's variable must outlive the builder and any
    // attempt that still uses it. The first call writes attempt 1, the second attempt 2, while
    // operation_id stays the same.
    return [&builds] {
        ++builds;
        return Json { { "operation_id", "op-1" }, { "attempt", builds }, { "quantity", "2.5" } };
    };
}

WriteRequest::Sender posting(Api &api)
{
    // The Api is held by reference and must outlive the sender. The body is moved into the call
    // because the sender has no further use for it.
    return [&api](Json body) { return api.post(Path, std::move(body)); };
}

} // namespace

class WriteRequestTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void failureKeepsOrReleasesTheBody_data()
    {
        QTest::addColumn<int>("policy");
        QTest::addColumn<int>("status"); // 0: no reply
        QTest::addColumn<bool>("frozen");
        // The policy travels through the table as an int, which needs no metatype registration,
        // and is cast back in the test.
        const int release = int(WritePolicy::ReleaseOnDefiniteAnswer);
        const int always = int(WritePolicy::ReleaseAlways);
        const int keep = int(WritePolicy::KeepUntilClosed);
        const int never = int(WritePolicy::NeverFreeze);
        // A JSON answer in this range is definite: the write was refused, so the user may correct
        // the input and a new body is built.
        for (int status : { 400, 403, 404, 409, 422 })
            QTest::addRow("operation dialog, %d releases", status) << release << status << false;
        // After a server error or a lost reply the write may have been stored, so the same body
        // has to be kept for the next attempt.
        for (int status : { 500, 502, 0 })
            QTest::addRow("operation dialog, %d freezes", status) << release << status << true;
        // Not the platform's answer: a proxy's page may come after the platform stored the write.
        QTest::newRow("operation dialog, 403 HTML page freezes") << release << HtmlPage + 403 << true;
        QTest::newRow("operation dialog, 404 HTML page freezes") << release << HtmlPage + 404 << true;
        QTest::newRow("operation dialog, unfollowed redirect freezes") << release << 302 << true;
        QTest::newRow("staff, 503 releases") << always << 503 << false;
        QTest::newRow("staff, no reply releases") << always << 0 << false;
        // Even a definite 400 keeps the body under this policy, unlike the operation dialog rows
        // above.
        QTest::newRow("action form, 400 keeps") << keep << 400 << true;
        QTest::newRow("action form, 500 keeps") << keep << 500 << true;
        // This policy holds no body even after an uncertain failure.
        QTest::newRow("transfer form, 500 keeps nothing") << never << 500 << false;
        QTest::newRow("transfer form, no reply keeps nothing") << never << 0 << false;
    }
    void failureKeepsOrReleasesTheBody()
    {
        QFETCH(int, policy);
        QFETCH(int, status);
        QFETCH(bool, frozen);
        ApiFixture fixture;
        fixture.api.setTimeouts({ 1s, 2s, 2s, 2s });
        fixture.cloud.on("POST", Path, replyFor(status));
        const auto request = WriteRequest::create(WritePolicy(policy));
        int builds = 0;
        const WriteResult result
            = QCoro::waitFor(request->attempt(counting(builds), posting(fixture.api)));
        QVERIFY(result.failure);
        // Strips the HTML marker: 1403 gives 403, while 302, 500 and 0 stay as they are.
        const int code = status % HtmlPage;
        QCOMPARE(result.failure->status, code == 0 ? std::nullopt : std::optional<int>(code));
        // Uncertain covers no reply (0), the redirect (302), 500 and above, and any HTML page. It
        // does not depend on the policy: a 503 is uncertain for staff too, yet nothing is frozen
        // there.
        QCOMPARE(result.failure->uncertain(), code < 400 || code >= 500 || status > HtmlPage);
        QCOMPARE(request->holdsFrozen(), frozen);
        QCOMPARE(request->locked(), frozen);
        // A failed attempt must end the saving state, or the next press would be ignored.
        QVERIFY(!request->saving());
    }

    void frozenBodyIsResentByteForByte()
    {
        ApiFixture fixture;
        // The 502 leaves the outcome open and freezes the body; the 201 then answers the repeat.
        fixture.cloud.enqueue("POST", Path, replyFor(502));
        fixture.cloud.enqueue("POST", Path, ScriptedReply::json({ { "id", "p-1" } }, 201));
        const auto request = WriteRequest::create(WritePolicy::ReleaseOnDefiniteAnswer);
        int builds = 0;
        QVERIFY(
            !QCoro::waitFor(request->attempt(counting(builds), posting(fixture.api))).succeeded());
        const WriteResult retried
            = QCoro::waitFor(request->attempt(counting(builds), posting(fixture.api)));
        QVERIFY(retried.succeeded());
        // The second attempt was given a builder as well, but it must not be called while a body
        // is frozen.
        QCOMPARE(builds, 1);
        const QList<RecordedRequest> sent = fixture.cloud.requestsTo(Path);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).body, sent.at(0).body);
        // Success releases the body, so a later write starts from a new one.
        QVERIFY(!request->holdsFrozen());
    }

    void definiteAnswerAfterRetryReleasesAndRebuildsWithSameId()
    {
        ApiFixture fixture;
        // The 500 freezes body 1, the 409 answers its repeat and releases it, and the third
        // attempt builds body 2. Three requests thus come from two builds.
        fixture.cloud.enqueue("POST", Path, replyFor(500));
        fixture.cloud.enqueue("POST", Path, replyFor(409));
        fixture.cloud.enqueue("POST", Path, ScriptedReply::json({ { "id", "p-1" } }, 201));
        const auto request = WriteRequest::create(WritePolicy::ReleaseOnDefiniteAnswer);
        int builds = 0;
        QCoro::waitFor(request->attempt(counting(builds), posting(fixture.api)));
        QCoro::waitFor(request->attempt(counting(builds), posting(fixture.api)));
        QVERIFY(!request->holdsFrozen());
        QVERIFY(
            QCoro::waitFor(request->attempt(counting(builds), posting(fixture.api))).succeeded());
        QCOMPARE(builds, 2);
        const QList<RecordedRequest> sent = fixture.cloud.requestsTo(Path);
        // The id is equal because the builder writes the same one each time; the attempt number
        // proves that the body itself is new.
        QVERIFY(sent.at(2).json().at("operation_id") == sent.at(0).json().at("operation_id"));
        QVERIFY(sent.at(2).json().at("attempt") == Json(2));
    }

    void actionFormResendsItsBodyAfterARefusal()
    {
        ApiFixture fixture;
        fixture.cloud.enqueue("POST", Path, replyFor(400));
        fixture.cloud.enqueue("POST", Path, replyFor(400));
        const auto request = WriteRequest::create(WritePolicy::KeepUntilClosed);
        int builds = 0;
        QCoro::waitFor(request->attempt(counting(builds), posting(fixture.api)));
        QCoro::waitFor(request->attempt(counting(builds), posting(fixture.api)));
        // The builder ran for the first attempt alone; the second sent the kept body although the
        // 400 was a definite answer.
        QCOMPARE(builds, 1);
        const QList<RecordedRequest> sent = fixture.cloud.requestsTo(Path);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).body, sent.at(0).body);
        QVERIFY(request->holdsFrozen());
    }

    void builderRefusalSendsAndFreezesNothing_data()
    {
        QTest::addColumn<int>("policy");
        QTest::newRow("action form") << int(WritePolicy::KeepUntilClosed);
        QTest::newRow("operation dialog") << int(WritePolicy::ReleaseOnDefiniteAnswer);
    }
    void builderRefusalSendsAndFreezesNothing()
    {
        QFETCH(int, policy);
        ApiFixture fixture;
        const auto request = WriteRequest::create(WritePolicy(policy));
        // The builder throws before there is a body. attempt() does not let the AppError escape
        // but returns it as a failure marked refusedInput, which is not uncertain because nothing
        // was sent.
        const WriteResult result = QCoro::waitFor(
            request->attempt([]() -> Json { throw AppError(QStringLiteral("Enter an amount.")); },
                posting(fixture.api)));
        QVERIFY(result.failure && result.failure->refusedInput);
        QVERIFY(!result.failure->uncertain());
        QCOMPARE(describe(result.failure->error), QStringLiteral("Enter an amount."));
        QVERIFY(!request->locked());
        QCOMPARE(fixture.cloud.count("POST", Path), 0);
    }

    void pressWhileSavingIsIgnored()
    {
        ApiFixture fixture;
        // The delay keeps the first request open long enough for the second press to arrive.
        fixture.cloud.on("POST", Path, ScriptedReply::json({ { "id", "p-1" } }, 201).after(150ms));
        const auto request = WriteRequest::create(WritePolicy::NeverFreeze);
        int builds = 0;
        // The task is kept and not awaited yet. Saving is already true when attempt() returns, so
        // there is no gap in which a second press could slip through.
        auto first = request->attempt(counting(builds), posting(fixture.api));
        QVERIFY(request->saving());
        const WriteResult second
            = QCoro::waitFor(request->attempt(counting(builds), posting(fixture.api)));
        // The second call comes back as ignored, neither sent nor queued, and the first one still
        // succeeds afterwards.
        QVERIFY(second.ignored);
        QVERIFY(QCoro::waitFor(first).succeeded());
        QCOMPARE(fixture.cloud.count("POST", Path), 1);
    }
};

QTEST_GUILESS_MAIN(WriteRequestTest)
#include "tst_write_request.moc"
