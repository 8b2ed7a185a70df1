#include <QDate>
#include <QTest>
#include <QTimeZone>
#include <QUuid>

#include "support/standin_platform.h"

// The stand-in platform's memberships, classes, loyalty and prepaid endpoints: the sample seed,
// the rules a real platform enforces (payment, visits, freezes, capacity, roles, balances),
// idempotent writes, revisions, and the sale that pays a quote, posted directly or replayed
// from the local engine.
class MembershipDeskEndpointsTest : public QObject {
    Q_OBJECT
private:
    // Sent with the grant request and again with the replay that uses the grant.
    static constexpr const char *Device = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    // Ends with a slash, so collection names are appended to it directly.
    const QString M = QStringLiteral("/api/industry/memberships/");

    StandinPlatform m_platform;
    // Empty until initTestCase has looked it up; call sends it with its requests.
    QString m_shop;
    QHash<QString, QString> m_access;  // user name -> access token

    using Reply = StandinPlatform::Reply;

    // Acts as the administrator unless a user is named. A name missing from m_access yields an
    // empty token, so the request goes out without a usable sign-in.
    Reply call(const QByteArray &method, const QString &path, const Json &body = Json(),
               const QString &user = QStringLiteral("admin"))
    {
        return m_platform.request(method, path, body, StandinPlatform::authHeaders(m_access.value(user), m_shop));
    }
    static QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
    static QString text(const Json &value, const char *key) { return json::textAt(value, key); }
    // Terms are dated by the Nairobi day, three hours ahead of UTC. At 22:00 UTC on the 1st it is
    // 01:00 on the 2nd there, and a UTC date would put the expected start and end a day off.
    static QDate today() { return QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("Africa/Nairobi")).date(); }
    static std::string day(const QDate &date) { return json::toStd(date.toString(Qt::ISODate)); }

    // Follows each page's next address until it is empty. If a page fails, the records gathered so
    // far are dropped and the list is empty, so a partial read cannot pass for a complete one.
    QList<Json> all(const QString &path)
    {
        QList<Json> records;
        QString address = path;
        while (!address.isEmpty()) {
            const Reply page = call("GET", address);
            if (page.status != 200)
                return {};
            for (const Json &record : page.json.at("results"))
                records.append(record);
            address = text(page.json, "next");
        }
        return records;
    }
    // Reads the whole collection and returns the first record whose field matches, or null when
    // there is none or the read failed.
    Json find(const QString &path, const char *key, const QString &value)
    {
        for (const Json &record : all(path)) {
            if (text(record, key) == value)
                return record;
        }
        return Json();
    }
    // Fetches the enrollment anew on each call, so tests see its state after a write and not the
    // copy they got from the quote.
    Json term(const QString &id) { return find(M + QStringLiteral("enrollments/"), "id", id); }
    Json offerNamed(const char *name) { return find(M + QStringLiteral("offers/"), "name", QString::fromLatin1(name)); }
    // Picks a customer by position in the first page of up to 50. Tests that create terms or
    // accounts use different positions (9 to 12, 20 and 21), which keeps their records from
    // meeting on one customer.
    QString customerId(int index)
    {
        const Reply customers = call("GET", QStringLiteral("/api/customers/?page_size=50"));
        return text(customers.json.at("results").at(index), "id");
    }
    QString branchId(const QString &name)
    {
        for (const Json &branch : call("GET", QStringLiteral("/api/branches/")).json) {
            if (text(branch, "name") == name)
                return text(branch, "id");
        }
        return QString();
    }

    // The caller supplies the id, as with the other writes in these tests; sending the same id
    // again is how a resend is recognised.
    Json quoteBody(const QString &id, const char *offer, int customer)
    {
        Json body = Json::object();
        body["id"] = json::toStd(id);
        body["offer"] = json::toStd(text(offerNamed(offer), "id"));
        body["customer"] = json::toStd(customerId(customer));
        body["starts_on"] = day(today());
        return body;
    }
    // A quote of "Monthly gym" and the sale that pays it in cash in the admin's open shift.
    std::pair<Json, Json> quoteAndSale(int customer)
    {
        const Reply quote = call("POST", M + QStringLiteral("enrollments/"), quoteBody(newId(), "Monthly gym", customer));
        // Falls back to an empty object when the charge line is absent, so the sale gets null
        // fields and the failure shows in the test's own comparisons.
        const Json line = quote.json.value("charge_line", Json::object());
        Json shift = Json::object();
        shift["branch"] = json::toStd(branchId(QStringLiteral("Main Street")));
        const Reply opened = call("POST", QStringLiteral("/api/shifts/"), shift);
        Json saleLine = Json::object();
        saleLine["product"] = line.value("product", Json());
        saleLine["quantity"] = "1";
        // Price and payment are copied from the quote instead of written out, so the sale matches
        // whatever the platform charged for the offer.
        saleLine["unit_price"] = line.value("unit_price", Json());
        Json sale = Json::object();
        sale["id"] = json::toStd(newId());
        sale["branch"] = shift["branch"];
        sale["shift"] = opened.json.value("id", Json());
        sale["lines"] = Json::array({saleLine});
        sale["customer"] = quote.json.value("customer", Json());
        // Ties the sale to the quote; paying it is what makes the term active.
        sale["membership_enrollment"] = quote.json.value("id", Json());
        sale["payments"] = Json::array({Json{{"method", "cash"}, {"amount", quote.json.value("total", Json())}}});
        // The sale is prepared but not sent. The caller decides whether to post it directly or
        // replay it, and may change it first.
        return {quote.json, sale};
    }
    QString signIn(const char *user, const char *password)
    {
        return text(m_platform.signIn(QString::fromLatin1(user), QString::fromLatin1(password)), "access");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorText()));
        m_access.insert(QStringLiteral("admin"), signIn("admin", "admin123"));
        m_access.insert(QStringLiteral("cashier"), signIn("cashier", "cashier123"));
        m_access.insert(QStringLiteral("supervisor"), signIn("supervisor", "supervisor123"));
        // Needs the administrator's token, so it follows the sign-ins. Looking the shop up by name
        // avoids fixing an id in the tests.
        m_shop = m_platform.businessId(m_access.value(QStringLiteral("admin")), QString::fromLatin1(StandinPlatform::sampleShopName));
        QVERIFY(!m_shop.isEmpty());
        QVERIFY(!m_access.value(QStringLiteral("supervisor")).isEmpty());
    }

    // Qt Test runs slots in the order they are declared, and this one has to stay ahead of those
    // that write. Later tests add a class, a rewards account and a prepaid account and switch
    // earning off, which would break the counts and the program check below.
    void seedShowsEveryDesk()
    {
        const Reply workspace = call("GET", QStringLiteral("/api/industry/workspace/"));
        const Json modules = workspace.json.at("modules");
        QVERIFY(std::find(modules.begin(), modules.end(), Json("memberships")) != modules.end());
        QVERIFY(std::find(modules.begin(), modules.end(), Json("prepaid")) != modules.end());
        // Sent without a shop id, unlike requests made through call, since it asks which
        // businesses the user belongs to.
        const Reply me = m_platform.request("GET", QStringLiteral("/api/me/"), Json(),
                                            StandinPlatform::authHeaders(m_access.value(QStringLiteral("supervisor"))));
        QCOMPARE(text(me.json.at("businesses").at(0), "role"), QStringLiteral("supervisor"));

        QStringList statuses;
        for (const Json &enrollment : all(M + QStringLiteral("enrollments/?q=")))
            statuses << text(enrollment, "status") + QLatin1Char('/') + text(enrollment, "effective_status");
        // Each entry pairs the stored status with the effective one. A frozen term keeps the
        // stored status "active", so the two fields have to be read separately.
        for (const char *expected : {"pending/pending", "active/active", "active/frozen", "suspended/suspended"})
            QVERIFY2(statuses.contains(QLatin1String(expected)), qPrintable(statuses.join(u',')));
        const Json monthly = offerNamed("Monthly gym");
        QCOMPARE(text(monthly, "price"), QStringLiteral("3000.00"));
        // The default of -1 keeps a missing field from passing as the real value 0.
        QCOMPARE(monthly.value("visit_limit", -1), 0);
        QCOMPARE(offerNamed("10-visit pass").value("visit_limit", -1), 10);

        const QList<Json> classes = all(M + QStringLiteral("classes/"));
        QCOMPARE(classes.size(), 3);
        int full = 0;
        int cancelled = 0;
        for (const Json &session : classes) {
            // The two defaults differ, so a class lacking both fields is not counted as full.
            full += session.value("reserved", 0) == session.value("capacity", -1) ? 1 : 0;
            cancelled += session.value("cancelled", false) ? 1 : 0;
        }
        QCOMPARE(full, 1);
        QCOMPARE(cancelled, 1);
        QVERIFY(!all(M + QStringLiteral("class-bookings/")).isEmpty());

        const QList<Json> rewards = all(QStringLiteral("/api/industry/loyalty/accounts/"));
        QCOMPARE(rewards.size(), 4);
        QVERIFY(std::any_of(rewards.begin(), rewards.end(), [](const Json &a) { return a.value("points", 0) < 0; }));
        QVERIFY(call("GET", QStringLiteral("/api/industry/loyalty/program/")).json.value("earning_enabled", false));
        const QList<Json> prepaid = all(QStringLiteral("/api/industry/prepaid/accounts/"));
        QCOMPARE(prepaid.size(), 3);
        // A missing field counts as active, so the one match must say outright that it is
        // inactive.
        QCOMPARE(std::count_if(prepaid.begin(), prepaid.end(), [](const Json &a) { return !a.value("active", true); }), 1);
    }

    void searchIsReadAsFormText_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("found");
        QTest::newRow("empty lists all") << QString() << true;
        // In form encoding "+" stands for a blank, so this searches for "Monthly gym". Taken
        // literally it would not match the offer's name.
        QTest::newRow("plus is a blank") << QStringLiteral("Monthly+gym") << true;
        QTest::newRow("encoded blank") << QStringLiteral("10-visit%20pass") << true;
        QTest::newRow("reference") << QStringLiteral("mem-0000") << true;
        QTest::newRow("no match") << QStringLiteral("Zumba+marathon") << false;
    }
    void searchIsReadAsFormText()
    {
        QFETCH(QString, query);
        QFETCH(bool, found);
        // The query is joined on as the table spells it, without further encoding, because the
        // encoding itself is under test.
        const Reply page = call("GET", M + QStringLiteral("enrollments/?q=") + query);
        QCOMPARE(page.status, 200);
        QCOMPARE(!page.json.at("results").empty(), found);
    }

    void listsArePagedWithNext()
    {
        const Reply first = call("GET", M + QStringLiteral("enrollments/?q=&page_size=2"));
        QCOMPARE(first.json.at("results").size(), std::size_t(2));
        const QString next = text(first.json, "next");
        // The next address must carry the search along even when it is empty, as well as the page
        // number. It is then requested just as it was returned.
        QVERIFY(next.contains(QLatin1String("page=2")) && next.contains(QLatin1String("q=")));
        QCOMPARE(call("GET", next).status, 200);
    }

    void quotePaidAtTheTillBecomesActiveOnce()
    {
        auto [quote, sale] = quoteAndSale(9);
        QCOMPARE(text(quote, "status"), QStringLiteral("pending"));
        // A term starting today ends 30 days later, so one starting on 1 March would end on 31
        // March.
        QCOMPARE(text(quote, "ends_on"), today().addDays(30).toString(Qt::ISODate));
        QCOMPARE(text(quote.at("charge_line"), "unit_price"), QStringLiteral("3000.00"));
        QCOMPARE(text(quote.at("charge_line"), "tax_rate"), QStringLiteral("16.00"));

        const Reply paid = call("POST", QStringLiteral("/api/sales/"), sale);
        QCOMPARE(paid.status, 201);
        // Read again after the sale, because the quote from before the payment still says pending.
        Json active = term(text(quote, "id"));
        QCOMPARE(text(active, "status"), QStringLiteral("active"));
        QCOMPARE(text(active, "effective_status"), QStringLiteral("active"));
        QCOMPARE(text(active, "sale"), text(sale, "id"));
        // The same sale resent answers the first answer; another sale for it is refused.
        QCOMPARE(call("POST", QStringLiteral("/api/sales/"), sale).header("X-Idempotent-Replay"), QByteArray("true"));
        // A new id makes this a different sale for a quote that is already paid. The refusal is
        // reported under the field that names the enrollment.
        sale["id"] = json::toStd(newId());
        const Reply again = call("POST", QStringLiteral("/api/sales/"), sale);
        QCOMPARE(again.status, 400);
        QVERIFY(again.json.contains("membership_enrollment"));

        // Check in once; the same attendance id resent is recognised, another is refused.
        const Json checkIn = Json{{"id", json::toStd(newId())}, {"enrollment", quote.at("id")}};
        QCOMPARE(call("POST", M + QStringLiteral("attendance/"), checkIn, QStringLiteral("cashier")).status, 201);
        QCOMPARE(call("POST", M + QStringLiteral("attendance/"), checkIn, QStringLiteral("cashier")).header("X-Idempotent-Replay"),
                 QByteArray("true"));
        // Sent as the administrator with a new id, so neither the role nor a repeated id explains
        // the refusal; the visit that is already open does.
        const Reply twice = call("POST", M + QStringLiteral("attendance/"),
                                 Json{{"id", json::toStd(newId())}, {"enrollment", quote.at("id")}});
        QCOMPARE(twice.status, 400);
        // Three requests were sent, but neither the resend nor the refused one used up a visit.
        QCOMPARE(term(text(quote, "id")).value("visits_used", 0), 1);
    }

    void saleReplayedFromTheEngineActivatesTheQuote()
    {
        auto [quote, sale] = quoteAndSale(10);
        // Obtains the grant as the signed-in administrator. The device token is appended to the
        // usual headers, and the replay has to present the same one.
        const Reply grant = m_platform.request(
            "POST", QStringLiteral("/api/native/grant/"), Json::object(),
            StandinPlatform::authHeaders(m_access.value(QStringLiteral("admin")), m_shop) << qMakePair(QByteArray("X-Device-Token"), QByteArray(Device)));
        QCOMPARE(grant.status, 200);
        // Wraps the sale as a recorded request: its method, path and body, and the time it took
        // place.
        const Json command{{"id", json::toStd(newId())}, {"method", "POST"}, {"path", "/api/sales/"},
                           {"occurred_at", "2024-05-01T09:00:00Z"}, {"body", sale}};
        // Carries no access token. The whole grant, as base64 of its JSON, stands in for the
        // sign-in, next to the shop and device.
        const Reply replayed = m_platform.request("POST", QStringLiteral("/api/native/replay/"), command,
                                                  {{"X-Native-Grant", json::toBytes(grant.json).toBase64()},
                                                   {"X-Business-ID", m_shop.toUtf8()},
                                                   {"X-Device-Token", Device}});
        QCOMPARE(replayed.status, 200);
        // The replay's 200 is not taken as proof of the sale; the enrollment must have turned
        // active as well.
        QCOMPARE(text(term(text(quote, "id")), "status"), QStringLiteral("active"));
    }

    void checkInIsRefusedUnlessTheTermIsInForce_data()
    {
        QTest::addColumn<QString>("effective");
        QTest::newRow("unpaid quote") << QStringLiteral("pending");
        QTest::newRow("frozen") << QStringLiteral("frozen");
        QTest::newRow("suspended") << QStringLiteral("suspended");
    }
    void checkInIsRefusedUnlessTheTermIsInForce()
    {
        QFETCH(QString, effective);
        // Searches by effective status, since a frozen term's stored status is still "active" and
        // would not be found under "frozen".
        const Json enrollment = find(M + QStringLiteral("enrollments/"), "effective_status", effective);
        // Stops here if no such enrollment exists, before its id is read below.
        QVERIFY(!enrollment.is_null());
        const Reply refused = call("POST", M + QStringLiteral("attendance/"),
                                   Json{{"id", json::toStd(newId())}, {"enrollment", enrollment.at("id")}});
        QCOMPARE(refused.status, 400);
        // The refusal concerns the state of the term and not one input, so it is not filed under a
        // field name.
        QVERIFY(refused.json.contains("non_field_errors"));
    }

    void freezeExtendsTheTermAndAnEarlyEndGivesBackUnusedDays()
    {
        auto [quote, sale] = quoteAndSale(11);
        QCOMPARE(call("POST", QStringLiteral("/api/sales/"), sale).status, 201);
        const QString id = text(quote, "id");
        const QString path = M + QStringLiteral("enrollments/") + id + QStringLiteral("/freezes/");
        // The revision is read after the sale, so it is the one current for the paid term. The
        // refused variants below each change one thing in this body, which leaves a single cause
        // for each refusal.
        Json freeze{{"days", 5}, {"reason", "Injury"}, {"revision", term(id).at("revision")}, {"id", json::toStd(newId())}};

        QCOMPARE(call("POST", path, freeze, QStringLiteral("cashier")).status, 403);
        Json text5 = freeze;
        // A number sent as text is refused, not converted.
        text5["days"] = "5";
        QCOMPARE(call("POST", path, text5).status, 400);
        Json tooLong = freeze;
        tooLong["days"] = 91;
        QCOMPARE(call("POST", path, tooLong).status, 400);
        Json stale = freeze;
        // An outdated revision answers 409, apart from the 400 for invalid input, so a client can
        // tell that it must read the record again.
        stale["revision"] = 99;
        QCOMPARE(call("POST", path, stale).status, 409);

        // The untouched body now succeeds, so the refused attempts used up neither its id nor the
        // revision.
        const Reply frozen = call("POST", path, freeze, QStringLiteral("supervisor"));
        QCOMPARE(frozen.status, 201);
        QCOMPARE(text(frozen.json, "effective_status"), QStringLiteral("frozen"));
        // The 30 days of the term plus the 5 frozen ones.
        QCOMPARE(text(frozen.json, "ends_on"), today().addDays(35).toString(Qt::ISODate));
        QCOMPARE(text(frozen.json, "active_freeze"), text(freeze, "id"));

        // Takes the revision from the freeze's answer, because the one read before the freeze is
        // out of date by now.
        const Json resume{{"reason", "Back early"}, {"revision", frozen.json.at("revision")},
                          {"operation_id", json::toStd(newId())}};
        const Reply resumed = call("POST", M + QStringLiteral("freezes/") + text(freeze, "id") + QStringLiteral("/resume/"), resume);
        QCOMPARE(resumed.status, 200);
        QCOMPARE(text(resumed.json, "effective_status"), QStringLiteral("active"));
        // Resuming on the day the freeze began gives back all 5 days: 35 - 5 = 30.
        QCOMPARE(text(resumed.json, "ends_on"), today().addDays(30).toString(Qt::ISODate));
    }

    void offersAreChangedByAdministratorsWithTheirRevision()
    {
        Json offer = Json::object();
        offer["id"] = json::toStd(newId());
        offer["branch"] = json::toStd(branchId(QStringLiteral("Airport Road")));
        offer["name"] = "Weekend swim";
        offer["duration_days"] = 30;
        offer["visit_limit"] = 8;
        offer["price"] = "1200.00";
        offer["active"] = true;
        offer["tax_rate"] = "16.00";
        offer["tax_inclusive"] = false;
        // The supervisor may freeze terms and schedule classes but not create offers. The same
        // body then succeeds for the administrator.
        QCOMPARE(call("POST", M + QStringLiteral("offers/"), offer, QStringLiteral("supervisor")).status, 403);
        const Reply created = call("POST", M + QStringLiteral("offers/"), offer);
        QCOMPARE(created.status, 201);
        QCOMPARE(created.json.value("revision", 0), 1);

        Json update = offer;
        update["price"] = "1300.00";
        update["revision"] = 1;
        QCOMPARE(call("PUT", M + QStringLiteral("offers/"), update).status, 200);
        // Sent again with revision 1, which the first update has made outdated. It is still
        // recognised as a repeat, so the repeat is looked for before the revision is compared.
        QCOMPARE(call("PUT", M + QStringLiteral("offers/"), update).header("X-Idempotent-Replay"), QByteArray("true"));
        // A different price under the old revision is no repeat, so it conflicts.
        update["price"] = "1400.00";
        QCOMPARE(call("PUT", M + QStringLiteral("offers/"), update).status, 409);
        // With the current revision in place, moving the offer to another branch is what gets
        // refused.
        update["revision"] = 2;
        update["branch"] = json::toStd(branchId(QStringLiteral("Main Street")));
        QCOMPARE(call("PUT", M + QStringLiteral("offers/"), update).status, 400);
        // Neither refused update left a trace: the price is still the one from the accepted
        // change.
        QCOMPARE(text(offerNamed("Weekend swim"), "price"), QStringLiteral("1300.00"));
    }

    void classesCheckInstructorsPlacesAndTerms()
    {
        const QList<Json> classes = all(M + QStringLiteral("classes/"));
        // Skips cancelled classes, whose places would not matter. The seed test has established
        // that a full class exists.
        const Json full = *std::find_if(classes.begin(), classes.end(), [](const Json &c) {
            return c.value("reserved", 0) == c.value("capacity", -1) && !c.value("cancelled", false);
        });
        // The instructor of the full class cannot teach another class at the same time.
        Json overlapping{{"title", "Core blast"}, {"instructor", full.at("instructor")}, {"offer", nullptr},
                         {"starts_at", full.at("starts_at")}, {"ends_at", full.at("ends_at")}, {"capacity", 5},
                         {"id", json::toStd(newId())}, {"branch", full.at("branch")}};
        const Reply overlap = call("POST", M + QStringLiteral("classes/"), overlapping);
        QCOMPARE(overlap.status, 400);
        QVERIFY(overlap.json.contains("instructor"));
        // The administrator got 400 for this same body and the cashier gets 403, so the role is
        // judged before the contents.
        QCOMPARE(call("POST", M + QStringLiteral("classes/"), overlapping, QStringLiteral("cashier")).status, 403);

        // A new class soon: a place for an active term, then no duplicate, and check-in opens.
        const QDateTime soon = QDateTime::currentDateTimeUtc().addSecs(10 * 60);
        // Keeps the instructor, branch and id of the refused class. The id is still free because
        // the refusal stored nothing, and the new times no longer clash.
        Json session = overlapping;
        session["title"] = "Stretch";
        session["starts_at"] = json::toStd(soon.toString(Qt::ISODateWithMs));
        session["ends_at"] = json::toStd(soon.addSecs(3600).toString(Qt::ISODateWithMs));
        session["capacity"] = 1;
        const Reply scheduled = call("POST", M + QStringLiteral("classes/"), session, QStringLiteral("supervisor"));
        QCOMPARE(scheduled.status, 201);
        auto [quote, sale] = quoteAndSale(12);
        QCOMPARE(call("POST", QStringLiteral("/api/sales/"), sale).status, 201);
        const Json booking{{"enrollment", quote.at("id")}, {"id", json::toStd(newId())}, {"session", scheduled.json.at("id")}};
        const Reply booked = call("POST", M + QStringLiteral("class-bookings/"), booking, QStringLiteral("cashier"));
        QCOMPARE(booked.status, 201);
        Json second = booking;
        second["id"] = json::toStd(newId());
        QCOMPARE(call("POST", M + QStringLiteral("class-bookings/"), second).status, 400);
        const Json attend{{"reason", "On time"}, {"operation_id", json::toStd(newId())}, {"revision", booked.json.at("revision")}};
        const Reply attended = call("POST", M + QStringLiteral("class-bookings/") + text(booked.json, "id") + QStringLiteral("/attend/"),
                                    attend, QStringLiteral("cashier"));
        QCOMPARE(attended.status, 200);
        QCOMPARE(text(attended.json, "status"), QStringLiteral("attended"));
        // Attending the class also checks the member in, so the term itself now shows an open
        // visit.
        QVERIFY(!text(term(text(quote, "id")), "open_visit").isEmpty());

        // A place in a full class is refused.
        Json crowded = booking;
        // Needs an id of its own; with the first booking's id it could be taken for a resend.
        crowded["id"] = json::toStd(newId());
        crowded["session"] = full.at("id");
        QCOMPARE(call("POST", M + QStringLiteral("class-bookings/"), crowded).status, 400);
    }

    void rewardAccountsAreCorrectedByAdministrators()
    {
        const QString customer = customerId(20);
        const Json enrol{{"customer", json::toStd(customer)}, {"id", json::toStd(newId())}};
        const Reply enrolled = call("POST", QStringLiteral("/api/industry/loyalty/accounts/"), enrol, QStringLiteral("cashier"));
        QCOMPARE(enrolled.status, 201);
        Json twice = enrol;
        // A new id for the same customer, so this is a second account and not a resend of the
        // first.
        twice["id"] = json::toStd(newId());
        QCOMPARE(call("POST", QStringLiteral("/api/industry/loyalty/accounts/"), twice).status, 400);

        const QString path = QStringLiteral("/api/industry/loyalty/accounts/") + text(enrolled.json, "id") + QStringLiteral("/controls/");
        // A new account starts at revision 1, so the number can be written out. The adjustment is
        // added to the balance and is not a new total.
        Json correction{{"active", true}, {"branch", json::toStd(branchId(QStringLiteral("Main Street")))}, {"adjustment", -7},
                        {"reason", "Returned goods"}, {"operation_id", json::toStd(newId())}, {"revision", 1}};
        // The correction is sent unchanged by both users, so the role alone makes the difference,
        // and the refusal does not use up the operation id.
        QCOMPARE(call("POST", path, correction, QStringLiteral("supervisor")).status, 403);
        const Reply corrected = call("POST", path, correction);
        QCOMPARE(corrected.status, 200);
        // The account started at 0, so 0 - 7 = -7; a correction may take the points below zero.
        QCOMPARE(corrected.json.value("points", 0), -7);

        const Json program = call("GET", QStringLiteral("/api/industry/loyalty/program/")).json;
        Json rates{{"earning_enabled", false}, {"spend_per_point", "50.00"}, {"value_per_point", "0.50"},
                   {"reason", "New season"}, {"operation_id", json::toStd(newId())}, {"revision", 99}};
        QCOMPARE(call("POST", QStringLiteral("/api/industry/loyalty/program/"), rates).status, 409);
        // The refused change is sent again with the revision just read and the same operation id.
        // It leaves earning switched off for whatever runs after it.
        rates["revision"] = program.at("revision");
        QCOMPARE(call("POST", QStringLiteral("/api/industry/loyalty/program/"), rates).status, 200);
    }

    void prepaidMovementsFollowShiftBalanceAndRole()
    {
        const Reply opened = call("POST", QStringLiteral("/api/industry/prepaid/accounts/"),
                                  Json{{"customer", json::toStd(customerId(21))}, {"daily_limit", "0"}, {"id", json::toStd(newId())}});
        QCOMPARE(opened.status, 201);
        const QString path = QStringLiteral("/api/industry/prepaid/accounts/") + text(opened.json, "id") + QStringLiteral("/movement/");
        const std::string branch = json::toStd(branchId(QStringLiteral("Airport Road")));
        // Cash without a shift is refused under the "shift" field. The same top-up by mobile
        // money, with a reference, goes through further down while the shift is still null.
        Json topUp{{"branch", branch}, {"amount", "500.00"}, {"method", "cash"}, {"reference", ""},
                   {"id", json::toStd(newId())}, {"kind", "topup"}, {"shift", nullptr}};
        const Reply noShift = call("POST", path, topUp, QStringLiteral("cashier"));
        QCOMPARE(noShift.status, 400);
        QVERIFY(noShift.json.contains("shift"));
        topUp["method"] = "mpesa";
        topUp["reference"] = "QK12AB34";
        QCOMPARE(call("POST", path, topUp, QStringLiteral("cashier")).status, 201);

        // Copies the accepted top-up, including its method, reference and null shift, so it needs
        // a new id to count as another movement.
        Json withdrawal = topUp;
        withdrawal["id"] = json::toStd(newId());
        withdrawal["kind"] = "withdrawal";
        withdrawal["amount"] = "600.00";
        // The cashier may add money but not pay it out. The administrator passes the role check
        // and is then refused because 600.00 exceeds the balance of 500.00.
        QCOMPARE(call("POST", path, withdrawal, QStringLiteral("cashier")).status, 403);
        QCOMPARE(call("POST", path, withdrawal).status, 400);
        withdrawal["amount"] = "200.50";
        const Reply paidBack = call("POST", path, withdrawal, QStringLiteral("supervisor"));
        QCOMPARE(paidBack.status, 201);
        // 500.00 - 200.50 = 299.50; the refused withdrawals took nothing. The balance is compared
        // as text, so its two decimals count too.
        QCOMPARE(text(paidBack.json, "balance"), QStringLiteral("299.50"));
    }

    void documentsArePdfs_data()
    {
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("membership statement") << M + QStringLiteral("enrollments/") << QStringLiteral("statement/");
        QTest::newRow("class roster") << M + QStringLiteral("classes/") << QStringLiteral("roster/");
        QTest::newRow("rewards statement") << QStringLiteral("/api/industry/loyalty/accounts/") << QStringLiteral("statement/");
        QTest::newRow("prepaid statement") << QStringLiteral("/api/industry/prepaid/accounts/") << QStringLiteral("statement/");
    }
    void documentsArePdfs()
    {
        QFETCH(QString, collection);
        QFETCH(QString, suffix);
        // Takes whichever record is listed first, so each collection must hold at least one.
        const QString id = text(all(collection).first(), "id");
        const Reply document = call("GET", collection + id + QLatin1Char('/') + suffix);
        QCOMPARE(document.status, 200);
        QCOMPARE(document.header("Content-Type"), QByteArray("application/pdf"));
        // Looks at the bytes alone: the header at the start and the end marker at the close,
        // trimmed because a line break may follow it. A document cut short would lack the marker.
        QVERIFY(document.body.startsWith("%PDF-1.4") && document.body.trimmed().endsWith("%%EOF"));
    }
};

// No windows or fonts are needed, since the PDFs are checked as bytes, so the tests run without a
// display.
QTEST_GUILESS_MAIN(MembershipDeskEndpointsTest)
#include "tst_membership_desk_endpoints.moc"
