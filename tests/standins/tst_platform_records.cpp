#include <QSet>
#include <QTest>
#include <QUrl>
#include <QUuid>

#include "support/standin_platform.h"

// The stand-in platform's record collections: business scoping, both list forms and paging,
// idempotent writes, revisions, field errors and what survives a restart.
class PlatformRecordsTest : public QObject {
    Q_OBJECT
private:
    StandinPlatform m_platform;
    QString m_adminAccess;
    QString m_cashierAccess;
    // Ids of the two businesses, looked up at setup by name. The shop is the default for requests;
    // the cafe is there to show that records and access are kept apart.
    QString m_shop;
    QString m_cafe;

    StandinPlatform::Headers admin() const { return StandinPlatform::authHeaders(m_adminAccess, m_shop); }
    StandinPlatform::Reply call(const QByteArray &method, const QString &path, const Json &body = Json())
    {
        return m_platform.request(method, path, body, admin());
    }
    static QString text(const Json &value, const char *key) { return json::textAt(value, key); }
    // Returns a QString for use in paths, so putting it into a JSON body takes json::toStd.
    static QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
    // Asks for one record only, because the count in the reply covers the whole list. A reply
    // object without a count gives -1, and the LL suffix makes value() return a 64-bit number. It
    // suits only the paged kinds: value() throws on a plain array such as the one for branches.
    qint64 countOf(const QString &kind)
    {
        const auto reply = call("GET", QStringLiteral("/api/%1/?page_size=1").arg(kind));
        return reply.json.value("count", -1LL);
    }
    // Reads a list from start to end the way a client does, checking each next address.
    QStringList followPages(const QString &start, const QString &nextPrefix, qint64 &count)
    {
        QStringList ids;
        QString address = start;
        // -1 means that no page has been read yet. The count is then taken from the first page
        // only.
        count = -1;
        while (!address.isEmpty()) {
            const auto page = call("GET", address);
            // A failure comes back as a list whose single entry is the message, so callers that
            // print the list show the reason. If the first page fails, the count stays at -1 and
            // the caller's check on the count fails too.
            if (page.status != 200)
                return {QStringLiteral("status %1 for %2").arg(page.status).arg(address)};
            if (count < 0)
                count = page.json.at("count").get<qint64>();
            for (const Json &record : page.json.at("results"))
                ids << text(record, "id");
            // The address is followed exactly as the platform gave it, without being rebuilt; the
            // walk ends when it reads as empty.
            address = text(page.json, "next");
            if (!address.isEmpty() && !address.startsWith(nextPrefix))
                return {QStringLiteral("next %1 does not start with %2").arg(address, nextPrefix)};
        }
        return ids;
    }
    // Builds the smallest product used by these tests. The order of the assignments matters: Json
    // keeps keys in the order they were added, and staleRevisionIsRefused compares that order. An
    // empty id leaves the key out altogether, for creates identified by an operation id.
    Json newProduct(const QString &id, const char *name = "Test Kettle 1.7L")
    {
        Json product = Json::object();
        if (!id.isEmpty())
            product["id"] = json::toStd(id);
        product["name"] = name;
        product["item_kind"] = "goods";
        product["selling_price"] = "2450.00";
        product["tax_rate"] = "16.00";
        return product;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorText()));
        // Tokens come first, since looking up a business needs the admin's. A failed check here
        // stops the whole run, so the tests can rely on these four values.
        m_adminAccess = text(m_platform.signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword), "access");
        m_cashierAccess = text(m_platform.signIn(StandinPlatform::cashierUsername, StandinPlatform::cashierPassword), "access");
        m_shop = m_platform.businessId(m_adminAccess, StandinPlatform::sampleShopName);
        m_cafe = m_platform.businessId(m_adminAccess, StandinPlatform::cafeName);
        QVERIFY(!m_adminAccess.isEmpty() && !m_cashierAccess.isEmpty());
        QVERIFY(!m_shop.isEmpty() && !m_cafe.isEmpty());
    }
    // Qt Test calls this before each test and each data row. A failed check returns from a test at
    // once, so a fault it had set could otherwise still be active in the next one.
    void init() { QVERIFY(m_platform.clearFaults()); }

    void businessHeaderDecidesAccess_data()
    {
        // "shop" and "cafe" are short words that the test swaps for the real ids; other values are
        // passed on as they stand.
        QTest::addColumn<bool>("asAdmin");
        QTest::addColumn<QString>("business");
        QTest::addColumn<int>("status");
        QTest::newRow("admin, shop") << true << "shop" << 200;
        QTest::newRow("admin, cafe") << true << "cafe" << 200;
        QTest::newRow("cashier, shop") << false << "shop" << 200;
        QTest::newRow("cashier, cafe") << false << "cafe" << 200;
        QTest::newRow("cashier, not a member of another business") << false << "0a0a0a0a-0000-0000-0000-000000000001" << 403;
        QTest::newRow("no business header") << true << "" << 403;
        QTest::newRow("unknown business") << true << "0a0a0a0a-0000-0000-0000-000000000000" << 403;
    }
    void businessHeaderDecidesAccess()
    {
        QFETCH(bool, asAdmin);
        QFETCH(QString, business);
        QFETCH(int, status);
        const QString id = business == QLatin1String("shop") ? m_shop : business == QLatin1String("cafe") ? m_cafe : business;
        const auto headers = StandinPlatform::authHeaders(asAdmin ? m_adminAccess : m_cashierAccess, id);
        // One path answers with pages and the other with a plain array, so the access rule is
        // checked for both list forms.
        for (const char *path : {"/api/products/", "/api/branches/"}) {
            const auto reply = m_platform.request("GET", QString::fromLatin1(path), Json(), headers);
            QCOMPARE(reply.status, status);
            // The refusals share one body, so a caller cannot tell from it whether the business
            // was missing, unknown or closed to them.
            if (status == 403)
                QCOMPARE(reply.body, QByteArray(R"({"detail":"You do not have access to this business."})"));
        }
    }

    void recordsBelongToTheirBusiness()
    {
        const auto shop = call("GET", QStringLiteral("/api/branches/"));
        const auto cafe = m_platform.request("GET", QStringLiteral("/api/branches/"), Json(),
                                             StandinPlatform::authHeaders(m_adminAccess, m_cafe));
        QCOMPARE(shop.json.size(), std::size_t(2));
        QCOMPARE(cafe.json.size(), std::size_t(1));
        // A shop record is not found under the cafe.
        const QString shopBranch = text(shop.json.at(0), "id");
        // The admin may use the cafe, so this is not a matter of access: the record simply does
        // not exist there, hence 404 and not 403.
        QCOMPARE(m_platform.request("GET", QStringLiteral("/api/branches/%1/").arg(shopBranch), Json(),
                                    StandinPlatform::authHeaders(m_adminAccess, m_cafe)).status,
                 404);
    }

    void smallKindsComeAsOnePlainArray_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("count");
        QTest::newRow("branches") << "/api/branches/" << 2;
        QTest::newRow("devices") << "/api/devices/" << 4;
        // If paging were applied, limit=1 would leave at most one device, so a full 4 proves that
        // the parameters had no effect.
        QTest::newRow("paging parameters are ignored") << "/api/devices/?page=2&limit=1" << 4;
    }
    void smallKindsComeAsOnePlainArray()
    {
        QFETCH(QString, path);
        QFETCH(int, count);
        const auto reply = call("GET", path);
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.json.is_array());
        QCOMPARE(int(reply.json.size()), count);
    }

    void pagedListsCanBeFollowedToTheEnd_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("absolute");
        // With the 302 products present at this point, 70 to a page makes five pages: four full
        // ones hold 280 and the last holds 22.
        QTest::newRow("page, relative next") << "/api/products/?page_size=70" << false;
        QTest::newRow("page, absolute next") << "/api/products/?page_size=70" << true;
        QTest::newRow("offset, relative next") << "/api/products/?limit=70&offset=0" << false;
        // Without an offset the list must start at its first record.
        QTest::newRow("offset, absolute next") << "/api/products/?limit=70" << true;
        // The branch id is not a fixed value, so the address ends at "branch=" and the test fills
        // in the rest. No size is given, which puts the platform's default page size to use.
        QTest::newRow("default page size, filtered") << "/api/stock/?branch=" << false;
    }
    void pagedListsCanBeFollowedToTheEnd()
    {
        QFETCH(QString, start);
        QFETCH(bool, absolute);
        if (start.endsWith(QLatin1String("branch=")))
            start += text(call("GET", QStringLiteral("/api/branches/")).json.at(1), "id");
        // This setting lives in the platform and not in the request, so it holds for later
        // requests until it is changed back.
        QVERIFY(m_platform.changeListSettings(Json{{"next_links", absolute ? "absolute" : "relative"}}));
        // "/api/products/?page_size=70" gives "/api/products/", and every next address must begin
        // with that and a question mark. For absolute links the platform's base address goes in
        // front.
        const QString kindPath = start.left(start.indexOf(QLatin1Char('?')));
        const QString nextPrefix = (absolute ? m_platform.baseUrl() : QString()) + kindPath + QLatin1Char('?');

        qint64 count = 0;
        const QStringList ids = followPages(start, nextPrefix, count);
        // Set back before the checks, because a failing check leaves the function at once and
        // later tests expect relative links.
        QVERIFY(m_platform.changeListSettings(Json{{"next_links", "relative"}}));
        // More than 70 records means that a page of 70 cannot hold them all, so at least one next
        // address was followed. The ids are printed on failure because the list may hold the
        // message from followPages.
        QVERIFY2(count > 70, qPrintable(ids.join(QLatin1Char(' '))));
        // The two checks work together: as many ids as the count says, and no id twice. A skipped
        // record could otherwise be hidden by a repeated one.
        QCOMPARE(qint64(ids.size()), count);
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());

        // The pages hold the same records, in the same order, as one page holding all.
        const QString separator = start.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?");
        // The branch filter has to be carried over, giving "/api/stock/?page_size=1000&branch="
        // and the id; without it the other branch's stock would be in the comparison. The paging
        // parameters of the start address are left behind.
        const auto whole = call("GET", kindPath + QStringLiteral("?page_size=1000") +
                                           (start.contains(QLatin1String("branch=")) ? separator + start.mid(start.indexOf(QLatin1String("branch="))) : QString()));
        QStringList all;
        for (const Json &record : whole.json.at("results"))
            all << text(record, "id");
        QCOMPARE(ids, all);
    }

    void pagingRefusalsNameTheProblem_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray invalidPage = R"({"detail":"Invalid page."})";
        // Problems with the page number share one 404 answer, while a bad limit, offset or size
        // gives 400 under the name of the parameter.
        QTest::newRow("page 0") << "?page=0" << 404 << invalidPage;
        // Page 99 would exist only with three or fewer records to a page: 98 pages of 3 hold 294
        // of the 302 products, but 98 pages of 4 would hold 392.
        QTest::newRow("page past the end") << "?page=99" << 404 << invalidPage;
        QTest::newRow("page not a number") << "?page=two" << 404 << invalidPage;
        QTest::newRow("limit not a number") << "?limit=ten" << 400 << QByteArray(R"({"limit":["A valid integer is required."]})");
        // The limit is valid, so the offset is the only thing left to refuse.
        QTest::newRow("negative offset") << "?offset=-5&limit=10" << 400
                                         << QByteArray(R"({"offset":["A valid integer is required."]})");
        QTest::newRow("page size 0") << "?page_size=0" << 400
                                     << QByteArray(R"({"page_size":["A valid integer is required."]})");
    }
    void pagingRefusalsNameTheProblem()
    {
        QFETCH(QString, query);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        const auto reply = call("GET", QStringLiteral("/api/products/") + query);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.body, answer);
    }

    void listsAreFilteredByDeclaredFields_data()
    {
        // The counts are those of the data the platform starts with. Tests that create products or
        // move them to another category must stay below this one, or these totals no longer hold.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("count");
        // 40 catalogue services, the hire charge service and the membership fees service.
        QTest::newRow("services") << "/api/products/?item_kind=service" << "item_kind" << 42;
        QTest::newRow("category") << "/api/products/?category=Electronics" << "category" << 54;
        // 302 is the number of all products, so the unknown field neither narrows the list nor
        // causes an error. The empty field name makes the test skip the check of single records.
        QTest::newRow("undeclared field is ignored") << "/api/products/?colour=red" << "" << 302;
        // Decoded, the value is x' OR '1'='1. As plain text it matches no category; as part of a
        // query condition it would match every product.
        QTest::newRow("quote in a value is data") << "/api/products/?category=x%27%20OR%20%271%27%3D%271" << "" << 0;
    }
    void listsAreFilteredByDeclaredFields()
    {
        QFETCH(QString, query);
        QFETCH(QString, field);
        QFETCH(int, count);
        // The page must hold all the matches, or the loop below would look at only some of them.
        const auto reply = call("GET", query + QStringLiteral("&page_size=1000"));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.json.at("count").get<int>(), count);
        if (field.isEmpty())
            return;
        // Takes everything after the first equals sign and decodes it:
        // "/api/products/?category=Electronics" gives "Electronics". The page size is not part of
        // the query here, since it was added only for the call.
        const QString wanted = QUrl::fromPercentEncoding(query.section(QLatin1Char('='), 1).toUtf8());
        for (const Json &record : reply.json.at("results"))
            QCOMPARE(json::textAt(record, json::toStd(field).c_str()), wanted);
    }

    void resentCreateGetsTheFirstOutcome_data()
    {
        // Names the field that marks a request as the same one: the record's own id, or a separate
        // operation id for a body without a record id.
        QTest::addColumn<QString>("key");
        QTest::newRow("client record id") << "id";
        QTest::newRow("operation id") << "operation_id";
    }
    void resentCreateGetsTheFirstOutcome()
    {
        QFETCH(QString, key);
        Json body = newProduct(key == QLatin1String("id") ? newId() : QString());
        if (key == QLatin1String("operation_id"))
            body["operation_id"] = json::toStd(newId());
        const qint64 before = countOf(QStringLiteral("products"));

        const auto first = call("POST", QStringLiteral("/api/products/"), body);
        QCOMPARE(first.status, 201);
        QCOMPARE(first.json.at("revision").get<int>(), 1);
        // The operation id belongs to the request and must not become a field of the record.
        QVERIFY(!first.json.contains("operation_id"));
        const QString id = text(first.json, "id");

        // The record changes after the first answer; a resend still gets that first answer.
        QCOMPARE(call("PATCH", QStringLiteral("/api/products/%1/").arg(id), Json{{"revision", 1}, {"selling_price", "2500.00"}}).status, 200);
        // The stored price is now 2500.00 at a later revision, but the answer must be the first
        // one byte for byte, with 2450.00 and revision 1.
        const auto resent = call("POST", QStringLiteral("/api/products/"), body);
        QCOMPARE(resent.status, 201);
        QCOMPARE(resent.body, first.body);
        // Only this header tells a replay from a new create, since status and body are the same.
        QCOMPARE(resent.header("X-Idempotent-Replay"), QByteArray("true"));
        QCOMPARE(countOf(QStringLiteral("products")), before + 1);
        // The resend must not bring the old price back.
        QCOMPARE(text(call("GET", QStringLiteral("/api/products/%1/").arg(id)).json, "selling_price"), QStringLiteral("2500.00"));
    }

    void writeWhoseReplyWasLostIsDoneOnce_data()
    {
        // A fault count of 0 sets no limit on how often the fault strikes. A first status of 0
        // means that the caller got no HTTP reply at all.
        QTest::addColumn<int>("faultCount");
        QTest::addColumn<int>("firstStatus");
        // Every attempt loses its reply: the caller sees none, and resends later itself.
        QTest::newRow("every reply lost") << 0 << 0;
        // Only the first reply is lost: the HTTP client resends on its own and gets the
        // outcome of the write that was already done.
        QTest::newRow("first reply lost") << 1 << 201;
    }
    void writeWhoseReplyWasLostIsDoneOnce()
    {
        QFETCH(int, faultCount);
        QFETCH(int, firstStatus);
        // Empties the request log that the last check reads, so requests from earlier tests are
        // not counted.
        QVERIFY(m_platform.clearRequests());
        const qint64 before = countOf(QStringLiteral("customers"));
        const Json customer{{"id", json::toStd(newId())}, {"name", "Zawadi Kilonzo"}, {"phone", "+254711000999"}};
        QVERIFY(m_platform.setFault(QStringLiteral("POST"), QStringLiteral("/api/customers/"),
                                    QStringLiteral("commit_then_drop"), Json{{"count", faultCount}}));

        const auto first = call("POST", QStringLiteral("/api/customers/"), customer);
        QCOMPARE(first.status, firstStatus);
        // The fault is set for POST only, so this GET is answered. It shows that the customer was
        // stored even when the caller saw no reply, and stored once although the client tried
        // again.
        QCOMPARE(countOf(QStringLiteral("customers")), before + 1);

        // Needed before the resend: in the row without a limit the fault would drop this reply
        // too.
        QVERIFY(m_platform.clearFaults());
        const auto resent = call("POST", QStringLiteral("/api/customers/"), customer);
        QCOMPARE(resent.status, 201);
        QCOMPARE(text(resent.json, "id"), text(customer, "id"));
        // In the other row no reply came, so there is no first body to compare with.
        if (firstStatus == 201)
            QCOMPARE(resent.body, first.body);
        QCOMPARE(countOf(QStringLiteral("customers")), before + 1);
        // Every POST reached the platform; only the first one wrote.
        QVERIFY(m_platform.requests(QStringLiteral("/api/customers/")).size() >= 3);
    }

    void keyReusedForAnotherRequestIsRefused()
    {
        const QString id = newId();
        const Json body = newProduct(id);
        QCOMPARE(call("POST", QStringLiteral("/api/products/"), body).status, 201);

        // The same request with its keys in another order is still the same request.
        Json reordered = Json::object();
        for (auto it = body.items().begin(); it != body.items().end(); ++it)
            reordered[it.key()] = it.value();
        // Json keeps insertion order, so removing the name and adding it again moves it to the
        // end. The content stays the same while the text sent differs, which shows that requests
        // are not compared as raw text.
        reordered.erase("name");
        reordered["name"] = body.at("name");
        QCOMPARE(call("POST", QStringLiteral("/api/products/"), reordered).status, 201);

        // The id matches but the price does not. Answering with the first outcome would hide that
        // this request was never carried out, so it gets a conflict, and the stored price stays at
        // 2450.00.
        Json changed = body;
        changed["selling_price"] = "1.00";
        const auto refused = call("POST", QStringLiteral("/api/products/"), changed);
        QCOMPARE(refused.status, 409);
        QCOMPARE(refused.body, QByteArray(R"({"detail":"This request id was already used for a different request."})"));
        QCOMPARE(text(call("GET", QStringLiteral("/api/products/%1/").arg(id)).json, "selling_price"), QStringLiteral("2450.00"));
    }

    void refusedCreateCanBeCorrectedUnderTheSameKey()
    {
        Json body = newProduct(newId());
        // The comma makes the price invalid. Since nothing is created, the id must stay unused, or
        // the corrected body would meet the conflict for a changed request.
        body["selling_price"] = "24,50";
        const auto refused = call("POST", QStringLiteral("/api/products/"), body);
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.body, QByteArray(R"({"selling_price":["A valid number is required."]})"));
        body["selling_price"] = "24.50";
        QCOMPARE(call("POST", QStringLiteral("/api/products/"), body).status, 201);
    }

    // Follows one record through its revisions: created at 1, changed to 2, held at 2 by the
    // refusal, replaced at 3 and changed without a check at 4. Each step relies on the one before
    // it.
    void staleRevisionIsRefused()
    {
        const QString id = newId();
        QCOMPARE(call("POST", QStringLiteral("/api/products/"), newProduct(id)).status, 201);
        const QString path = QStringLiteral("/api/products/%1/").arg(id);

        const auto changed = call("PATCH", path, Json{{"revision", 1}, {"selling_price", "2600.00"}, {"barcode", "6161234567890"}});
        QCOMPARE(changed.status, 200);
        QCOMPARE(changed.json.at("revision").get<int>(), 2);
        // Fields keep their places; a new field comes last but for the revision's own place.
        QStringList keys;
        for (const auto &[key, value] : changed.json.items())
            keys << QString::fromStdString(key);
        // The revision was added after the fields of the create, and the barcode only with the
        // change, so it stands behind the revision. This order also matters to the tests that
        // compare whole bodies.
        QCOMPARE(keys, (QStringList{"id", "name", "item_kind", "selling_price", "tax_rate", "revision", "barcode"}));

        // The same revision that was right a moment ago is now behind the stored 2. Accepting it
        // would overwrite a change that the sender has not seen.
        const auto stale = call("PATCH", path, Json{{"revision", 1}, {"selling_price", "1.00"}});
        QCOMPARE(stale.status, 409);
        QCOMPARE(stale.body, QByteArray(R"({"detail":"This record was changed by someone else. Reload it and try again."})"));
        const auto stored = call("GET", path);
        // Comparing the full bytes proves that the refused change left no trace, in the price, the
        // revision or elsewhere.
        QCOMPARE(stored.body, changed.body);

        // The copy includes the stored revision 2, so the PUT passes the revision check and moves
        // the record to 3.
        Json whole = stored.json;
        whole["name"] = "Test Kettle 2L";
        const auto replaced = call("PUT", path, whole);
        QCOMPARE(replaced.status, 200);
        QCOMPARE(replaced.json.at("revision").get<int>(), 3);
        QCOMPARE(text(replaced.json, "name"), QStringLiteral("Test Kettle 2L"));

        // A change that does not name a revision is not checked against one.
        QCOMPARE(call("PATCH", path, Json{{"tax_rate", "0.00"}}).json.at("revision").get<int>(), 4);
        // 4 is the current revision, but it is sent as text. It is refused for its type with 400
        // and not compared, which would have given 200 or 409.
        const auto badRevision = call("PATCH", path, Json{{"revision", "4"}});
        QCOMPARE(badRevision.status, 400);
        QCOMPARE(badRevision.body, QByteArray(R"({"revision":["A valid integer is required."]})"));
    }

    void changeWithOperationIdIsDoneOnce()
    {
        const QString id = newId();
        QCOMPARE(call("POST", QStringLiteral("/api/products/"), newProduct(id)).status, 201);
        const QString path = QStringLiteral("/api/products/%1/").arg(id);
        // The change names revision 1, which is out of date once it has been applied. The second
        // sending can succeed only if the operation id is recognised before the revision is
        // checked.
        const Json change{{"operation_id", json::toStd(newId())}, {"revision", 1}, {"selling_price", "99.00"}};

        const auto first = call("PATCH", path, change);
        const auto again = call("PATCH", path, change);
        QCOMPARE(first.status, 200);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.body, first.body);
        // One change takes the record from 1 to 2; a second would have made it 3.
        QCOMPARE(call("GET", path).json.at("revision").get<int>(), 2);
    }

    void fieldErrorsNameEveryBadField_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Json>("body");
        QTest::addColumn<QByteArray>("answer");
        // Each answer must list all the bad fields in one reply, in this order. The missing item
        // kind is not among them, so it is not a required field.
        QTest::newRow("product without fields") << QByteArray("POST") << "products" << Json::object()
            << QByteArray(R"({"name":["This field is required."],"selling_price":["This field is required."]})");
        QTest::newRow("blank name, price with comma") << QByteArray("POST") << "products"
            << Json{{"name", ""}, {"selling_price", "1,50"}}
            << QByteArray(R"({"name":["This field may not be blank."],"selling_price":["A valid number is required."]})");
        // Only the quantity is reported: the made-up product and branch ids draw no field error.
        QTest::newRow("stock quantity in words") << QByteArray("POST") << "stock"
            << Json{{"product", "p"}, {"branch", "b"}, {"quantity", "two"}}
            << QByteArray(R"({"quantity":["A valid number is required."]})");
        QTest::newRow("id not text") << QByteArray("POST") << "customers" << Json{{"id", 5}, {"name", "Ann"}}
            << QByteArray(R"({"id":["Not a valid string."]})");
        QTest::newRow("body not an object") << QByteArray("POST") << "customers" << Json::array({1})
            << QByteArray(R"({"non_field_errors":["Invalid data. Expected a dictionary, but got list."]})");
        // A partial change may leave the name out, but sending it as null is a request to empty it
        // and is refused.
        QTest::newRow("null on a partial change") << QByteArray("PATCH") << "products" << Json{{"name", nullptr}}
            << QByteArray(R"({"name":["This field may not be null."]})");
        QTest::newRow("id changed") << QByteArray("PATCH") << "products" << Json{{"id", "other"}}
            << QByteArray(R"({"id":["The id of a record cannot be changed."]})");
    }
    void fieldErrorsNameEveryBadField()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, kind);
        QFETCH(Json, body);
        QFETCH(QByteArray, answer);
        QString path = QStringLiteral("/api/%1/").arg(kind);
        // A partial change needs a record to work on, so one is created first and its id added to
        // the path. The PATCH rows all use products, which is the kind newProduct fits.
        if (method == "PATCH") {
            const QString id = newId();
            QCOMPARE(call("POST", path, newProduct(id)).status, 201);
            path += id + QLatin1Char('/');
        }
        // Counted after the record for a PATCH has been made, so that the final check sees only
        // what the refused request did.
        const qint64 before = countOf(kind);
        const auto reply = call(method, path, body);
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.body, answer);
        QCOMPARE(countOf(kind), before);
    }

    void idsArePercentDecodedAndHandledAsData()
    {
        // The slash, space, quote and semicolon each have a meaning in a path or in a query, and
        // must come back unchanged as part of the id.
        const QString id = QStringLiteral("a/b c'; DROP TABLE records;--");
        const auto created = call("POST", QStringLiteral("/api/customers/"), Json{{"id", json::toStd(id)}, {"name", "Odd Id"}});
        QCOMPARE(created.status, 201);
        // The slash becomes %2F, so the id stays one part of the path. The encoded text must be
        // filled in by the last arg() call, because a further one would take sequences such as %2
        // for its own place marks.
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(id));
        const auto read = call("GET", QStringLiteral("/api/customers/%1/").arg(encoded));
        QCOMPARE(read.status, 200);
        QCOMPARE(text(read.json, "id"), id);
        QCOMPARE(call("PATCH", QStringLiteral("/api/customers/%1/").arg(encoded), Json{{"phone", "+254700000001"}}).status, 200);

        // The text would match any record if it were read as a condition. As an id it belongs to
        // no customer, so the answer is 404.
        const auto injected = call("GET", QStringLiteral("/api/customers/%1/").arg(
                                              QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("x' OR '1'='1")))));
        QCOMPARE(injected.status, 404);
        // The customers are still there in number, so the DROP TABLE text in the id above was
        // stored and not carried out.
        QVERIFY(countOf(QStringLiteral("customers")) > 40);
    }

    void unknownPathsAndMethodsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray notFound = R"({"detail":"Not found."})";
        QTest::newRow("unknown kind") << QByteArray("GET") << "/api/spaceships/" << 404 << notFound;
        // The slash at the end is part of the address: without it the list is not found, and there
        // is no redirect.
        QTest::newRow("no trailing slash") << QByteArray("GET") << "/api/products" << 404 << notFound;
        QTest::newRow("unknown record") << QByteArray("GET") << "/api/products/no-such-id/" << 404 << notFound;
        QTest::newRow("outside the API") << QByteArray("GET") << "/index.html" << 404 << notFound;
        // The path exists here and only the method is wrong, so the answer is 405 and not 404.
        QTest::newRow("delete on a list") << QByteArray("DELETE") << "/api/products/" << 405
                                          << QByteArray("{\"detail\":\"Method \\\"DELETE\\\" not allowed.\"}");
        QTest::newRow("post to me") << QByteArray("POST") << "/api/me/" << 405
                                    << QByteArray("{\"detail\":\"Method \\\"POST\\\" not allowed.\"}");
    }
    void unknownPathsAndMethodsAreRefused()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        // A POST gets an empty object as its body, and the other methods get none.
        const auto reply = m_platform.request(method, path, method == "POST" ? Json::object() : Json(), admin());
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.body, answer);
        // A 405 has to say in the Allow header which methods the path does take.
        if (status == 405)
            QVERIFY(!reply.header("Allow").isEmpty());
    }

    void badJsonBodyIsRefused()
    {
        // Goes out as raw bytes, because a Json value cannot hold text that breaks off in the
        // middle. The content type is therefore added by hand.
        const auto reply = m_platform.requestRaw("POST", QStringLiteral("/api/customers/"), QByteArray("{\"name\": "),
                                                 admin() + StandinPlatform::Headers{{"Content-Type", "application/json"}});
        QCOMPARE(reply.status, 400);
        // Only the start is compared; the rest of the message depends on what the parser reports.
        QVERIFY2(text(reply.json, "detail").startsWith(QStringLiteral("JSON parse error - ")), reply.body.constData());
    }

    void shiftBelongsToWhoeverOpensIt()
    {
        // Asked without a business header: this endpoint needs only the token. It gives the
        // cashier's numeric id to compare with.
        const auto me = m_platform.request("GET", QStringLiteral("/api/me/"), Json(), StandinPlatform::authHeaders(m_cashierAccess));
        const QString branch = text(call("GET", QStringLiteral("/api/branches/")).json.at(0), "id");
        // The body claims user 999, but the shift must go to the user of the token. The opening
        // cash is left out and becomes 0.00, and the opening time is set by the platform.
        const auto opened = m_platform.request("POST", QStringLiteral("/api/shifts/"),
                                               Json{{"branch", json::toStd(branch)}, {"user", 999}},
                                               StandinPlatform::authHeaders(m_cashierAccess, m_shop));
        QCOMPARE(opened.status, 201);
        QCOMPARE(opened.json.at("user").get<qint64>(), me.json.at("id").get<qint64>());
        QCOMPARE(text(opened.json, "user_name"), QStringLiteral("cashier"));
        QCOMPARE(text(opened.json, "opening_cash"), QStringLiteral("0.00"));
        QVERIFY(opened.json.at("closed_at").is_null());
        QVERIFY(!text(opened.json, "opened_at").isEmpty());
    }

    // Pages are read by cursor: a record that leaves a filtered list after its page was read,
    // and one added meanwhile, neither shift the later pages. Numbered pages would skip the
    // first record of the next page.
    void listChangedBetweenPagesNeitherRepeatsNorSkips()
    {
        const QString start = QStringLiteral("/api/products/?category=Electronics&page_size=10");
        qint64 count = 0;
        // A full walk before anything changes gives the order to compare with. More than 20
        // records at 10 to a page ensures at least three pages, so there are pages left to read
        // after the second.
        const QStringList before = followPages(start, QStringLiteral("/api/products/?"), count);
        QVERIFY2(before.size() > 20, qPrintable(before.join(QLatin1Char(' '))));

        const auto first = call("GET", start);
        QCOMPARE(first.status, 200);
        QCOMPARE(first.json.at("count").get<qint64>(), qint64(before.size()));
        QVERIFY(first.json.at("previous").is_null());
        QStringList read;
        for (const Json &record : first.json.at("results"))
            read << text(record, "id");
        // Between the pages: a record already read leaves the list, a new one joins it.
        QCOMPARE(call("PATCH", QStringLiteral("/api/products/%1/").arg(read.first()), Json{{"category", "Moved"}}).status, 200);
        // The new record is expected at the very end of the list, so the walk that is already
        // under way must still reach it.
        Json added = newProduct(newId(), "Paging Radio");
        added["category"] = "Electronics";
        QCOMPARE(call("POST", QStringLiteral("/api/products/"), added).status, 201);

        // With numbered pages the loss of the first record would move the rest up by one: page 2
        // would begin with the former 12th record, and the 11th would never be read.
        QString address = text(first.json, "next");
        QString previous;
        while (!address.isEmpty()) {
            const auto page = call("GET", address);
            QCOMPARE(page.status, 200);
            // Counted once, with the first page.
            QCOMPARE(page.json.at("count").get<qint64>(), qint64(before.size()));
            for (const Json &record : page.json.at("results"))
                read << text(record, "id");
            // Kept from the first page read in this loop, which is the second page of the list, so
            // it leads back to the first page.
            if (previous.isEmpty())
                previous = text(page.json, "previous");
            address = text(page.json, "next");
        }
        // The moved record is still included because it was read before it left. The others follow
        // in their old order, each once, with the new one last.
        QCOMPARE(read, before + QStringList{text(added, "id")});

        // Going back from the second page gives the first page's records still in the list.
        const auto back = call("GET", previous);
        QCOMPARE(back.status, 200);
        QStringList backIds;
        for (const Json &record : back.json.at("results"))
            backIds << text(record, "id");
        // The first page held the records at positions 0 to 9. The one at 0 has left the category,
        // so nine remain, and none is pulled in from the second page to fill the gap.
        QCOMPARE(backIds, before.mid(1, 9));
        QVERIFY(back.json.at("previous").is_null());

        // A made-up cursor gets 404 and does not start the list again from the beginning.
        QCOMPARE(call("GET", QStringLiteral("/api/products/?cursor=x1.2")).status, 404);
    }

    // Last: it restarts the program.
    void restartKeepsRecordsTokensAndOutcomes()
    {
        // The body is kept, since the same request is sent again after the restart.
        const Json body = newProduct(newId(), "Restart Lamp");
        const auto created = call("POST", QStringLiteral("/api/products/"), body);
        QCOMPARE(created.status, 201);
        // Taken after the create, so the count must be exactly the same after the restart and the
        // resend.
        const qint64 count = countOf(QStringLiteral("products"));

        QVERIFY2(m_platform.restart(), qPrintable(m_platform.errorText()));

        // Same address, same signed-in tokens, same records, same remembered outcome.
        const auto read = call("GET", QStringLiteral("/api/products/%1/").arg(text(body, "id")));
        QCOMPARE(read.status, 200);
        QCOMPARE(read.body, created.body);
        // The remembered outcome must have been stored outside the program's memory: the resend
        // gets the first answer and adds no second product.
        const auto resent = call("POST", QStringLiteral("/api/products/"), body);
        QCOMPARE(resent.status, 201);
        QCOMPARE(resent.body, created.body);
        QCOMPARE(countOf(QStringLiteral("products")), count);
        // The seed is not run again over existing data.
        QCOMPARE(call("GET", QStringLiteral("/api/branches/")).json.size(), std::size_t(2));
    }
};

// Supplies main() with a core application, which is enough for network work without a display. As
// it defines main(), this source has to be built as a test program of its own.
QTEST_GUILESS_MAIN(PlatformRecordsTest)
#include "tst_platform_records.moc"
