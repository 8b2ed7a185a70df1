/*
 * Tests how a failure is turned into the text a user reads. describe() takes an HttpFailure or an
 * exception pointer, and each test builds one and compares the whole wording. A failure with a
 * reply is worded from the reply's status and body, the same for cloud and engine. One without a
 * reply is worded by where the request was going, except for a reply the client itself refused,
 * which keeps its own text. Other exceptions show their message, and whatever has none gets a
 * general sentence.
 */
#include <QTest>

#include <stdexcept>

#include "base/util/app_error.h"
#include "base/util/describe.h"
#include "base/util/format_error.h"
#include "base/net/http_failure.h"

namespace {

// The wording for a cloud request that got no reply, whatever the reason.
const QString NoServer =
    QStringLiteral("Cannot reach the server. Check your connection and server address.");

// Expected text for an engine request without a reply. The kind in brackets is the one part that
// differs between failures.
QString engineSilent(const char *kind)
{
    return QStringLiteral("The saved phone/PC workspace did not respond (") + QLatin1String(kind)
           + QStringLiteral("). Existing records are retained. This is a local workspace error.");
}

// Both requests go to the same path and differ only in the X-Native-Local header, so the separate
// wording for the engine hangs on that header.
HttpRequest requestTo(bool engine)
{
    HttpRequest request = HttpRequest::get(QStringLiteral("/api/products/"));
    if (engine)
        request.headers.set("X-Native-Local", QStringLiteral("secret"));
    return request;
}

// The body can hold one of several types, and describe() treats them differently, so the type
// named in the row picks which one is filled. A name not listed here, such as "none", gives a
// reply without a body.
HttpReplyBody bodyOf(const QString &type, const QByteArray &raw)
{
    if (type == QLatin1String("json"))
        return Json::parse(raw.toStdString());
    if (type == QLatin1String("text"))
        return QString::fromUtf8(raw);
    // The bytes are passed on undecoded; finding out whether they are readable is left to
    // describe().
    if (type == QLatin1String("bytes"))
        return raw;
    return std::monostate();
}

}  // namespace

class DescribeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wordsRepliesOfTheServer_data()
    {
        QTest::addColumn<int>("status");  // 0: the reply has no status
        QTest::addColumn<QString>("bodyType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");

        // The rows append the ending: the status with a full stop, or "unknown." where the reply
        // has none.
        const QString htmlText = QStringLiteral(
            "The server could not load this page. Try again or contact TAVOLY support. Error ");
        QTest::newRow("html page with status")
            << 502 << "text" << QByteArray("<html><body>Bad gateway</body></html>") << htmlText + "502.";
        QTest::newRow("html page without status")
            << 0 << "text" << QByteArray("<!DOCTYPE html><p>Down</p>") << htmlText + "unknown.";
        // Neither <html nor <!DOCTYPE appears here in the spelling of the rows above, so the body
        // counts as ordinary text and is shown as it is.
        QTest::newRow("html is matched in its exact case")
            << 500 << "text" << QByteArray("<!doctype HTML>") << "<!doctype HTML>";
        QTest::newRow("detail alone") << 403 << "json" << QByteArray(R"({"detail":"Not allowed."})")
                                      << "Not allowed.";
        // The lines follow the order of the keys in the reply, and detail gets no label. "Selling
        // price" is a fixed label; one made from the key would be "Selling Price".
        QTest::newRow("labelled lines in reply order")
            << 400 << "json" << QByteArray(R"({"selling_price":["Must be positive."],"detail":"Fix the form."})")
            << "Selling price: Must be positive.\nFix the form.";
        // Without a fixed label the key is used, with underscores turned into spaces and each word
        // capitalised: opening_stock becomes "Opening Stock".
        QTest::newRow("keys without a fixed label")
            << 400 << "json" << QByteArray(R"({"quantity":"Too many.","opening_stock":["Required."]})")
            << "Quantity: Too many.\nOpening Stock: Required.";
        // The messages of a list are joined with a comma and a space, and their own full stops
        // stay.
        QTest::newRow("array of messages") << 400 << "json" << QByteArray(R"({"sku":["Taken.","Too long."]})")
                                           << "Product code: Taken., Too long.";
        QTest::newRow("server error with object") << 500 << "json" << QByteArray(R"({"detail":"Try later."})")
                                                  << "Try later.";
        QTest::newRow("number value") << 409 << "json" << QByteArray(R"({"stock":3})") << "Stock: 3";
        // The list around the object is unwrapped like a list of messages, so the text shows the
        // object without square brackets.
        QTest::newRow("nested object as compact json")
            << 400 << "json" << QByteArray(R"({"lines":[{"quantity":["Bad."]}]})")
            << R"(Items: {"quantity":["Bad."]})";
        // An empty object gives an empty text, unlike a reply without a body, which gives "Request
        // failed."
        QTest::newRow("empty object") << 400 << "json" << QByteArray("{}") << "";
        QTest::newRow("500 without body") << 500 << "none" << QByteArray() << "Request failed.";
        QTest::newRow("400 plain text") << 400 << "text" << QByteArray("Quantity must be whole.")
                                        << "Quantity must be whole.";
        // An array as the whole body is shown as JSON; only lists under a key are joined.
        QTest::newRow("json array body") << 400 << "json" << QByteArray(R"(["One.","Two."])")
                                         << R"(["One.","Two."])";
        // A JSON text is shown without its quotes.
        QTest::newRow("json text body") << 400 << "json" << QByteArray(R"("Closed.")") << "Closed.";
        QTest::newRow("readable bytes") << 403 << "bytes" << QByteArray("Forbidden") << "Forbidden";
        // The length 6 is given because the data holds a zero byte, at which a plain C string
        // would end. The byte 0x89 cannot begin a UTF-8 character, so this is no readable text.
        QTest::newRow("binary bytes") << 500 << "bytes" << QByteArray("\x89PNG\0\x01", 6)
                                      << "Request failed.";
    }
    void wordsRepliesOfTheServer()
    {
        QFETCH(int, status);
        QFETCH(QString, bodyType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        for (const bool engine : {false, true}) {
            HttpReply reply;
            // For status 0 the field is left unset, which is not the same as a status of 0 and
            // leads to "unknown" in the text for an HTML page.
            if (status != 0)
                reply.status = status;
            reply.body = bodyOf(bodyType, body);
            reply.request = requestTo(engine);
            // A reply is worded the same whether the cloud or the engine sent it.
            QCOMPARE(describe(HttpFailure(reply)), expected);
        }
    }

    void wordsMissingReplies_data()
    {
        // The kind travels through the table as an int and is cast back in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("engine");
        QTest::addColumn<QString>("expected");
        using Kind = HttpFailure::Kind;
        QTest::newRow("engine receive time-out") << int(Kind::ReceiveTimeout) << true
                                                 << engineSilent("receiveTimeout");
        QTest::newRow("engine refused") << int(Kind::ConnectionError) << true
                                        << engineSilent("connectionError");
        QTest::newRow("engine connect time-out") << int(Kind::ConnectionTimeout) << true
                                                 << engineSilent("connectionTimeout");
        QTest::newRow("cloud receive time-out") << int(Kind::ReceiveTimeout) << false << NoServer;
        QTest::newRow("cloud refused") << int(Kind::ConnectionError) << false << NoServer;
        // Even a request cancelled on this side gets the wording for a server out of reach when it
        // was meant for the cloud.
        QTest::newRow("refused at the workspace barrier") << int(Kind::Cancel) << false << NoServer;
    }
    void wordsMissingReplies()
    {
        QFETCH(int, kind);
        QFETCH(bool, engine);
        QFETCH(QString, expected);
        // The failure has a message of its own, yet no row expects it: without a reply, the kind
        // and the target decide the text.
        const HttpFailure failure(static_cast<HttpFailure::Kind>(kind), requestTo(engine),
                                  QStringLiteral("Workspace changed before this request could start."));
        QCOMPARE(describe(failure), expected);
        // The same failure behind an exception pointer has to be recognised as an HttpFailure and
        // worded alike.
        QCOMPARE(describe(std::make_exception_ptr(failure)), expected);
    }

    // A reply that came but was refused by the client is not a server out of reach, from the
    // cloud or from the engine.
    void wordsRefusedReplies_data()
    {
        QTest::addColumn<bool>("engine");
        QTest::newRow("cloud") << false;
        QTest::newRow("engine") << true;
    }
    void wordsRefusedReplies()
    {
        QFETCH(bool, engine);
        const QString text = QStringLiteral("The server's reply is larger than 64 MB, the most this application reads. "
                                            "The request was stopped.");
        // Unlike the failures above, this one shows the text it was made with, and the engine flag
        // makes no difference. It also reports that it has no reply, so code that asks hasReply()
        // cannot tell that one arrived.
        const HttpFailure failure = HttpFailure::unusableReply(requestTo(engine), text);
        QVERIFY(!failure.hasReply());
        QCOMPARE(failure.kindName(), QStringLiteral("unknown"));
        QCOMPARE(describe(failure), text);
    }

    void wordsOtherFailures_data()
    {
        // Chooses what the test throws, since an exception itself is not kept in the table.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own failure") << 0 << "Invalid local engine handshake.";
        QTest::newRow("format failure") << 1 << "Invalid pagination address.";
        QTest::newRow("library exception") << 2 << "disk full";
        QTest::newRow("not an exception class") << 3 << "Something went wrong.";
        QTest::newRow("no failure at all") << 4 << "Something went wrong.";
    }
    void wordsOtherFailures()
    {
        QFETCH(int, which);
        QFETCH(QString, expected);
        std::exception_ptr failure;
        // The failure is really thrown and caught, so the pointer holds what a handler would get.
        try {
            // The numbered cases leave by throwing and need no break. Number 4 takes the default
            // and leaves the pointer null, which describe() must accept.
            switch (which) {
            case 0: throw AppError(QStringLiteral("Invalid local engine handshake."));
            case 1: throw FormatError(QStringLiteral("Invalid pagination address."));
            case 2: throw std::runtime_error("disk full");
            // An int has no message to show, so the general sentence is expected.
            case 3: throw 42;
            default: break;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // The callback form that pages receive behaves the same.
        const DescribeFunction callback = describeFunction();
        // The direct call and the callback get the same pointer, so their wording cannot drift
        // apart unnoticed.
        QCOMPARE(describe(failure), expected);
        QCOMPARE(callback(failure), expected);
    }
};

// Runs on a core application without a GUI, since only texts are compared.
QTEST_GUILESS_MAIN(DescribeTest)
#include "tst_describe.moc"
