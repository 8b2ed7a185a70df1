/*
 * Pins down how JSON text is read, refused and written back. Refused bytes meet three readers:
 * parse throws JsonError, parseOrDiscarded returns a discarded value, and parseIfJson returns
 * nothing for text that is no JSON but throws for JSON that is nested too deeply or holds a number
 * too large. The remaining tests cover key order, equal bytes for equal records and the text forms
 * of values.
 */
#include <QTest>

#include "base/util/json.h"

class JsonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keepsKeyOrderThroughARoundTrip()
    {
        // The keys are not in alphabetical order, so an object type that sorts them would write
        // alpha first and fail. The text has no spaces because toBytes writes compact JSON.
        const QByteArray text = R"({"zeta":1,"alpha":{"b":2,"a":[3,"x"]},"mid":null})";
        QCOMPARE(json::toBytes(json::parse(text)), text);
    }

    void identicalValuesGiveIdenticalBytes()
    {
        Json first = {{"id", "u-1"}, {"total", "10.50"}};
        // Starts as null and becomes an object at the first assignment. Since key order is kept,
        // id and total must be added in the same order as above for the bytes to match.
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
        // The macro above shows only that JsonError is thrown, so the bytes are parsed again to
        // reach its text.
        try {
            json::parse(bytes);
        } catch (const JsonError &error) {
            QVERIFY(error.text().startsWith(QStringLiteral("The reply could not be read")));
        }
    }

    void refusesJsonItCannotHold_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");  // empty: read
        const QString tooDeep = QStringLiteral(
            "The reply could not be read: it is not a valid reply (nested more than 512 levels deep).");
        const auto nested = [](int depth, char open, char close) {
            return QByteArray(depth, open) + QByteArray(depth, close);
        };
        // 512 levels is the last depth accepted; 513 is the first refused.
        QTest::newRow("512 arrays") << nested(512, '[', ']') << QString();
        QTest::newRow("513 arrays") << nested(513, '[', ']') << tooDeep;
        QTest::newRow("100,000 arrays") << nested(100000, '[', ']') << tooDeep;
        QByteArray objects;
        for (int i = 0; i < 600; ++i)
            objects += "{\"a\":";
        objects += "1" + QByteArray(600, '}');
        QTest::newRow("600 objects") << objects << tooDeep;
        // Brackets inside strings do not nest, escaped quotes included.
        QTest::newRow("brackets in a string") << "[\"\\\"" + QByteArray(2000, '[') + "\"]" << QString();
        // The grammar allows 1e9999, but a double reaches only about 1.8e308.
        QTest::newRow("number past a double") << QByteArray("1e9999") << QStringLiteral(
            "The reply could not be read: it holds a number too large to use.");
        QTest::newRow("negative number past a double in a record") << QByteArray(R"({"total": -1e9999})")
                                                                   << QStringLiteral(
            "The reply could not be read: it holds a number too large to use.");
    }
    void refusesJsonItCannotHold()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        if (error.isEmpty()) {
            QVERIFY(!json::parse(bytes).is_discarded());
            QVERIFY(json::parseIfJson(bytes).has_value());
            return;
        }
        try {
            json::parse(bytes);
            QFAIL("refused JSON was read");
        } catch (const JsonError &refused) {
            QCOMPARE(refused.text(), error);
        }
        // JSON that is refused must not be mistaken for plain text, so parseIfJson throws here
        // instead of returning an empty optional.
        QVERIFY_THROWS_EXCEPTION(JsonError, json::parseIfJson(bytes));
        QVERIFY(json::parseOrDiscarded(bytes).is_discarded());
    }

    void textThatIsNoJsonIsLeftAsText()
    {
        QVERIFY(!json::parseIfJson("<!DOCTYPE html><html><body>Guest Wi-Fi</body></html>").has_value());
        QVERIFY(!json::parseIfJson("Bad Request").has_value());
        QCOMPARE(json::toText(*json::parseIfJson(R"({"id":"s-1"})")), QStringLiteral(R"({"id":"s-1"})"));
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
        // The byte 0xFF cannot occur in UTF-8. Writing must replace it instead of throwing; the
        // exact output is not checked.
        Json value = std::string("\xff ok");
        QVERIFY(!json::toBytes(value).isEmpty());
    }
};

QTEST_GUILESS_MAIN(JsonTest)
#include "tst_json.moc"
