#include <QTest>

#include "base/util/json.h"

class JsonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keepsKeyOrderThroughARoundTrip()
    {
        const QByteArray text = R"({"zeta":1,"alpha":{"b":2,"a":[3,"x"]},"mid":null})";
        QCOMPARE(json::toBytes(json::parse(text)), text);
    }

    void identicalValuesGiveIdenticalBytes()
    {
        Json first = {{"id", "u-1"}, {"total", "10.50"}};
        Json second;
        second["id"] = "u-1";
        second["total"] = "10.50";
        QCOMPARE(json::toBytes(first), json::toBytes(second));
    }

    void badTextGivesAReadableError_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("html") << QByteArray("<html><body>Bad gateway</body></html>");
        QTest::newRow("truncated") << QByteArray(R"({"a":)");
        QTest::newRow("trailing") << QByteArray("{} x");
    }
    void badTextGivesAReadableError()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(JsonError, json::parse(bytes));
        QVERIFY(json::parseOrDiscarded(bytes).is_discarded());
        try {
            json::parse(bytes);
        } catch (const JsonError &error) {
            QVERIFY(error.text().startsWith(QStringLiteral("The reply could not be read")));
        }
    }

    void textFormsForTheUser()
    {
        const Json record = json::parse(R"({"name":"Caf\u00e9","qty":2,"ok":true,"none":null,"list":[1,2]})");
        QCOMPARE(json::textAt(record, "name"), QStringLiteral("Caf\u00e9"));
        QCOMPARE(json::textAt(record, "qty"), QStringLiteral("2"));
        QCOMPARE(json::textAt(record, "ok"), QStringLiteral("true"));
        QCOMPARE(json::textAt(record, "none"), QString());
        QCOMPARE(json::textAt(record, "missing"), QString());
        QCOMPARE(json::textAt(record, "list"), QStringLiteral("[1,2]"));
        QCOMPARE(json::textAt(Json::array(), "name"), QString());
    }

    void invalidUtf8IsReplacedWhenWritten()
    {
        Json value = std::string("\xff ok");
        QVERIFY(!json::toBytes(value).isEmpty());
    }
};

QTEST_GUILESS_MAIN(JsonTest)
#include "tst_json.moc"
