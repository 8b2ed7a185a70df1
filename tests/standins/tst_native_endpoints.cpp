/*
 * Checks how the platform serves a local engine that works under a grant instead of the user's
 * sign-in. The set-up slot signs in, finds the business and obtains one grant for a fixed device,
 * and the other slots send that grant in their headers to replay commands, fetch the snapshot and
 * read the revision. A command is an envelope with its own id around a normal API request, so the
 * tests follow two ids: the command's and that of the record it makes. The last slot moves the
 * platform's clock until the shared grant expires, so nothing that needs the grant can follow it.
 */
#include <QCryptographicHash>
#include <QTest>
#include <QUuid>

#include "base/net/http_address.h"
#include "base/util/decimal.h"
#include "support/standin_platform.h"

// The platform's side of the local engine: grants, snapshots, the revision and the replay of
// the engine's queued operations, each under its credentials.
class NativeEndpointsTest : public QObject {
    Q_OBJECT
private:
    // Sent as it stands in X-Device-Token; the grant's payload holds only its SHA-256, which
    // grantNamesBusinessInstallationAndRole compares.
    static constexpr const char *Device = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

    StandinPlatform m_platform;
    QString m_access;
    QString m_business;
    // Set once during set-up and shared. Tests that need an altered grant change a copy, so the
    // slots after them still have a valid one.
    Json m_grant;

    // Headers for requests made as the signed-in user. An empty device leaves the device header
    // out altogether, which is how the grant request without a device is made.
    StandinPlatform::Headers userHeaders(const QString &device = QString::fromLatin1(Device)) const
    {
        StandinPlatform::Headers headers = StandinPlatform::authHeaders(m_access, m_business);
        if (!device.isEmpty())
            headers.append({"X-Device-Token", device.toUtf8()});
        return headers;
    }

    // The whole grant is encoded for the header although its payload field is already Base64 text,
    // so reading the payload from a header takes two decodings.
    static QByteArray grantHeader(const Json &grant) { return json::toBytes(grant).toBase64(); }

    // The order matters: replayChecksItsCredentials replaces the business by index 1 and the
    // device by index 2.
    StandinPlatform::Headers grantHeaders(const Json &grant) const
    {
        return {{"X-Native-Grant", grantHeader(grant)},
                {"X-Business-ID", m_business.toUtf8()},
                {"X-Device-Token", Device}};
    }

    // Builds the smallest valid sale, with one line and neither a shift nor payments. commandId
    // identifies the queued operation and saleId the sale inside it; a caller may pass the same
    // value for both.
    Json saleCommand(const QString &commandId, const QString &saleId) const
    {
        Json body = Json::object();
        body["id"] = json::toStd(saleId);
        body["lines"] = Json::array({Json{{"product", "p-1"}, {"quantity", "1"}}});
        return Json{{"id", json::toStd(commandId)}, {"method", "POST"}, {"path", "/api/sales/"},
                    {"occurred_at", "2024-05-01T09:00:00Z"}, {"body", body}};
    }

    StandinPlatform::Reply replay(const Json &command, const StandinPlatform::Headers &headers)
    {
        return m_platform.request("POST", QStringLiteral("/api/native/replay/"), command, headers);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorText()));
        m_access = json::textAt(m_platform.signIn(QString::fromLatin1(StandinPlatform::adminUsername),
                                                  QString::fromLatin1(StandinPlatform::adminPassword)),
                                "access");
        m_business = m_platform.businessId(m_access, QString::fromLatin1(StandinPlatform::sampleShopName));
        // The grant is asked for with the user's own token and business, so it must come after
        // both are known.
        const StandinPlatform::Reply grant =
            m_platform.request("POST", QStringLiteral("/api/native/grant/"), Json::object(), userHeaders());
        QCOMPARE(grant.status, 200);
        m_grant = grant.json;
    }

    void grantNamesBusinessInstallationAndRole()
    {
        // The payload is Base64 over JSON. The raw bytes are kept as well, so that they can be
        // searched for the device token further down.
        const QByteArray payloadBytes = QByteArray::fromBase64(json::textAt(m_grant, "payload").toLatin1());
        const Json payload = json::parse(payloadBytes);
        QCOMPARE(json::textAt(payload, "business"), m_business);
        QCOMPARE(json::textAt(payload, "role"), QStringLiteral("administrator"));
        // The installation is the SHA-256 of the device token in lower-case hex, so the grant is
        // tied to one device without containing its token.
        QCOMPARE(json::textAt(payload, "installation"),
                 QString::fromLatin1(QCryptographicHash::hash(Device, QCryptographicHash::Sha256).toHex()));
        QVERIFY(!payloadBytes.contains(Device));

        // Without a device there is no installation to write into the grant, so the request is
        // refused as incomplete.
        const StandinPlatform::Reply withoutDevice = m_platform.request(
            "POST", QStringLiteral("/api/native/grant/"), Json::object(), userHeaders(QString()));
        QCOMPARE(withoutDevice.status, 400);
    }

    void replayChecksItsCredentials_data()
    {
        QTest::addColumn<QString>("credentials");
        QTest::addColumn<int>("status");
        // The first three rows give no acceptable grant and end in 401. The last two send the real
        // grant with a business or device it was not issued for, which ends in 403.
        QTest::newRow("none") << "none" << 401;
        QTest::newRow("the user's sign-in alone") << "bearer" << 401;
        QTest::newRow("altered payload") << "forged" << 401;
        QTest::newRow("another business") << "business" << 403;
        QTest::newRow("another installation") << "device" << 403;
    }
    void replayChecksItsCredentials()
    {
        QFETCH(QString, credentials);
        QFETCH(int, status);
        StandinPlatform::Headers headers = grantHeaders(m_grant);
        if (credentials == QLatin1String("none")) {
            headers = {{"X-Business-ID", m_business.toUtf8()}, {"X-Device-Token", Device}};
        } else if (credentials == QLatin1String("bearer")) {
            headers = userHeaders();
        } else if (credentials == QLatin1String("forged")) {
            // The payload's role is changed and encoded again, while the grant's other fields stay
            // as issued for the original payload, so the two no longer belong together.
            Json forged = m_grant;
            Json payload = json::parse(QByteArray::fromBase64(json::textAt(m_grant, "payload").toLatin1()));
            payload["role"] = "owner";
            forged["payload"] = json::toBytes(payload).toBase64().toStdString();
            headers = grantHeaders(forged);
        } else if (credentials == QLatin1String("business")) {
            headers[1].second = "another-business";
        } else {
            // As long as the real token, but with a different hash, so it stands for another
            // installation and not for a malformed token.
            headers[2].second = QByteArray(64, 'f');
        }
        // One new id serves as both command and sale. The command itself is valid, so the status
        // can only come from the credentials.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QCOMPARE(replay(saleCommand(id, id), headers).status, status);
    }

    void replayIsAppliedOncePerCommand()
    {
        const QString commandId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString saleId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const StandinPlatform::Reply first = replay(saleCommand(commandId, saleId), grantHeaders(m_grant));
        QCOMPARE(first.status, 200);
        QCOMPARE(json::textAt(first.json, "id"), commandId);
        QCOMPARE(json::textAt(first.json["result"], "id"), saleId);
        // The same command is built again with both ids unchanged, as an engine would resend it
        // when the first answer was lost.
        const StandinPlatform::Reply again = replay(saleCommand(commandId, saleId), grantHeaders(m_grant));
        QCOMPARE(again.status, 200);
        QCOMPARE(again.header("X-Idempotent-Replay"), QByteArray("true"));
        // The body must be the same byte for byte; only the header tells a repeated answer from
        // the first one.
        QCOMPARE(again.body, first.body);
        const StandinPlatform::Reply sale = m_platform.request(
            "GET", http::apiPath({QStringLiteral("sales"), saleId}), Json(), userHeaders());
        QCOMPARE(sale.status, 200);
        // A revision of 1 shows that the second replay did not write to the sale again.
        QCOMPARE(json::at(sale.json, "revision").get<int>(), 1);
    }

    // A till's sale (it carries its payments) replayed from the engine's queue follows the
    // rules of a posted one: taken off the stock once, listed with the sales, and the same sale
    // posted directly afterwards (its first answer was lost) changes nothing more. Its shift was
    // opened through the engine too: the replayed shift keeps the id the engine gave it (its
    // request named none), so the sale's shift is found.
    void replayedTillSaleIsRecordedLikeAPostedOne()
    {
        // One row is enough: its product and branch are used for the sale, and its quantity shows
        // whether stock was taken.
        const StandinPlatform::Reply stock =
            m_platform.request("GET", QStringLiteral("/api/stock/?page_size=1"), Json(), userHeaders());
        QCOMPARE(stock.status, 200);
        const Json row = stock.json.at("results").at(0);
        const QString stockPath = http::apiPath({QStringLiteral("stock"), json::textAt(row, "id")});
        // Reads the stock row afresh at each call, so it can be compared before and after the
        // sale.
        const auto quantity = [&] {
            return json::textAt(m_platform.request("GET", stockPath, Json(), userHeaders()).json, "quantity");
        };
        const QString before = quantity();

        const QString saleId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        Json line = Json::object();
        line["product"] = json::at(row, "product");
        line["quantity"] = "2";
        // Two at a price of 0 come to nothing, which fits the empty payments list below.
        line["unit_price"] = "0";
        const QString shiftId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        Json opening = Json{{"branch", json::at(row, "branch")}, {"opening_cash", "0"}};
        // The shift's id appears only as "pk" in the "created" entry. The result must carry that
        // id, which shows the platform took it from there.
        Json shiftCommand = Json{{"id", json::toStd(QUuid::createUuid().toString(QUuid::WithoutBraces))},
                                 {"method", "POST"}, {"path", "/api/shifts/"},
                                 {"occurred_at", "2024-05-01T08:00:00Z"}, {"body", opening},
                                 {"created", Json::array({Json{{"model", "pos.shift"}, {"pk", json::toStd(shiftId)},
                                                               {"fields", opening}}})}};
        const StandinPlatform::Reply opened = replay(shiftCommand, grantHeaders(m_grant));
        QCOMPARE(opened.status, 200);
        QCOMPARE(json::textAt(json::at(opened.json, "result"), "id"), shiftId);

        Json sale = Json::object();
        sale["id"] = json::toStd(saleId);
        sale["shift"] = json::toStd(shiftId);
        sale["branch"] = json::at(row, "branch");
        sale["lines"] = Json::array({line});
        sale["payments"] = Json::array();
        // saleCommand supplies the envelope and its body is then replaced by the till's sale,
        // which keeps the same saleId.
        Json command = saleCommand(QUuid::createUuid().toString(QUuid::WithoutBraces), saleId);
        command["body"] = sale;

        const StandinPlatform::Reply replayed = replay(command, grantHeaders(m_grant));
        QCOMPARE(replayed.status, 200);
        // Two statuses are in play: 200 says the replay was handled, and result_status is what the
        // sale request inside it was answered with.
        QCOMPARE(json::at(replayed.json, "result_status").get<int>(), 201);
        // Sent as the user, without a grant or a command id, so the sale's own id is all that can
        // mark it as a repeat.
        const StandinPlatform::Reply posted = m_platform.request("POST", QStringLiteral("/api/sales/"), sale, userHeaders());
        QCOMPARE(posted.status, 201);
        QCOMPARE(posted.header("X-Idempotent-Replay"), QByteArray("true"));

        // The sale arrived twice but may lower the stock only once: a row of 10 must now read 8,
        // not 6.
        const Decimal left = Decimal::parse(before) - Decimal(2);
        QCOMPARE(Decimal::parse(quantity()).toString(), left.toString());
        const StandinPlatform::Reply listed =
            m_platform.request("GET", QStringLiteral("/api/sales/?page_size=1000"), Json(), userHeaders());
        bool found = false;
        for (const Json &record : listed.json.at("results"))
            found = found || json::textAt(record, "id") == saleId;
        QVERIFY(found);
    }

    void invalidCommandIsRefusedWithFieldErrors_data()
    {
        QTest::addColumn<QString>("change");  // key=JSON value, applied to a valid command
        QTest::addColumn<QString>("fields");  // the refused fields, in order
        // Only the method is changed, yet the path is refused too, so both keys are expected.
        QTest::newRow("DELETE") << "method=\"DELETE\"" << "method,path";
        QTest::newRow("unknown kind") << "path=\"/api/spaceships/\"" << "path";
        QTest::newRow("outside /api/") << "path=\"/admin/sales/\"" << "path";
        QTest::newRow("address of another server") << "path=\"http://elsewhere/api/sales/\"" << "path";
        QTest::newRow("body is a list") << "body=[]" << "body";
        QTest::newRow("no id") << "id=null" << "id";
        // Replaces the whole body, so the id is there but the lines are missing; the refusal names
        // the field inside the body, not "body".
        QTest::newRow("sale without lines") << "body={\"id\":\"s-no-lines\"}" << "lines";
    }
    void invalidCommandIsRefusedWithFieldErrors()
    {
        QFETCH(QString, change);
        QFETCH(QString, fields);
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        Json command = saleCommand(id, id);
        // The text is split at the first equals sign only: "body=[]" gives the key "body" and the
        // JSON value [], and a value may itself contain an equals sign.
        command[json::toStd(change.section(QLatin1Char('='), 0, 0))] =
            json::parse(change.section(QLatin1Char('='), 1).toUtf8());
        const StandinPlatform::Reply refused = replay(command, grantHeaders(m_grant));
        QCOMPARE(refused.status, 400);
        QStringList keys;
        // Joining all the keys makes the check exact, so an extra refused field fails it as well
        // as a missing one.
        for (const auto &[key, value] : refused.json.items())
            keys.append(QString::fromStdString(key));
        QCOMPARE(keys.join(QLatin1Char(',')), fields);
    }

    void snapshotAndRevisionFollowTheRecords()
    {
        const StandinPlatform::Reply snapshot =
            m_platform.request("GET", QStringLiteral("/api/native/snapshot/"), Json(), grantHeaders(m_grant));
        QCOMPARE(snapshot.status, 200);
        QCOMPARE(snapshot.header("Content-Type"), QByteArray("application/zip"));
        // ZIP archives begin with the letters PK, so this checks the content itself and not just
        // the declared type.
        QVERIFY(snapshot.body.startsWith("PK"));

        const auto cursor = [this] {
            return json::textAt(m_platform.request("GET", QStringLiteral("/api/native/revision/"), Json(),
                                                   grantHeaders(m_grant))
                                    .json,
                                "cursor");
        };
        // The cursor must hold still while nothing is written and change after a sale; a cursor
        // that moved by itself would make the engine see changes that never happened.
        const QString before = cursor();
        QCOMPARE(before.size(), 64);
        QCOMPARE(cursor(), before);
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QCOMPARE(replay(saleCommand(id, id), grantHeaders(m_grant)).status, 200);
        QVERIFY(cursor() != before);
    }

    void expiredGrantIsRefusedWithUnauthorised()
    {
        // The grant in m_grant is unusable from here on. Qt Test runs the slots in declaration
        // order, so this one has to stay last.
        QVERIFY(m_platform.advanceClock(3601));
        const StandinPlatform::Reply expired =
            m_platform.request("GET", QStringLiteral("/api/native/revision/"), Json(), grantHeaders(m_grant));
        QCOMPARE(expired.status, 401);
        // A missing grant is also answered with 401, so the text is compared to make sure that
        // expiry is the reason.
        QCOMPARE(json::textAt(expired.json, "detail"), QStringLiteral("Native permission has expired."));
    }
};

QTEST_GUILESS_MAIN(NativeEndpointsTest)
#include "tst_native_endpoints.moc"
