/*
 * Starts one platform, signs in an administrator and a cashier of the sample shop, and checks the
 * answers to their HTTP requests by status code, error field and records read back. Requests of
 * the tests go through call(); results(), find() and byField() build on it to turn list answers
 * into records, and sale() and bookingBody() build the larger request bodies. Qt Test runs the
 * slots in declaration order and the platform keeps its records between them, so the check of the
 * seeded lists has to come before the tests that write. Some later tests also rely on the order of
 * those lists.
 */
#include <QTest>
#include <QTimeZone>
#include <QUuid>

#include "base/net/http_address.h"
#include "support/standin_platform.h"

// The stand-in platform's service and after-sales desks: the sample shop's records, the rules
// of each write (allowed states, staff already booked, whole serial quantities, price bounds,
// branch modules, roles), writes done once per client key, and the sales that bill a job card
// or convert a quotation exactly once.
namespace {

// Serves both as the id of a new record and as an operation_id. A fresh value makes the platform
// see a new request, while sending an old value again counts as a repeat of the earlier one.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Keeps the order of the records, so comparing the result with a list checks count and order as
// well as values.
QStringList texts(const Json &records, const char *key)
{
    QStringList out;
    for (const Json &record : records)
        out << json::textAt(record, key);
    return out;
}

}  // namespace

class ServicePlatformTest : public QObject {
    Q_OBJECT

    StandinPlatform m_platform;
    // Both header sets name the same shop and differ in the signed-in user, so a row run with
    // either one isolates the effect of the role.
    StandinPlatform::Headers m_admin;
    StandinPlatform::Headers m_cashier;
    // The branch records are snapshots taken once in initTestCase(); the tests use their ids for
    // staff lookups and request bodies.
    Json m_main;
    Json m_airport;
    // freeSlot() moves this on at each call and nothing sets it back, so the rows of a data-driven
    // test get separate days too.
    int m_nextDay = 40;  // each booking of a test on a day of its own, far from the seeded ones

    // Hands back the whole reply without checking the status, because many callers expect a
    // refusal. Requests go out as the administrator unless asCashier is set.
    StandinPlatform::Reply call(const QByteArray &method, const QString &path, const Json &body = Json(),
                                bool asCashier = false)
    {
        return m_platform.request(method, path, body, asCashier ? m_cashier : m_admin);
    }
    // Reads a single answer and follows no further pages. An answer without a list, such as an
    // error object, gives an empty array, so a failed request shows up in the caller's comparison
    // and not here.
    Json results(const QString &path)
    {
        const Json page = call("GET", path).json;
        // Some lists may arrive as a bare array and others as a page object with the records under
        // "results"; both are accepted.
        const Json &records = page.is_array() ? page : json::at(page, "results");
        return records.is_array() ? records : Json::array();
    }
    // Returns the first match in the order the platform lists the records, so with several matches
    // the choice depends on that order.
    Json find(const QString &path, const std::function<bool(const Json &)> &accept)
    {
        for (const Json &record : results(path)) {
            if (accept(record))
                return record;
        }
        // A null value stands for "no match". Callers that go on to use the record can test it
        // with is_object().
        return Json();
    }
    Json byField(const QString &path, const char *key, const QString &value)
    {
        return find(path, [&](const Json &record) { return json::textAt(record, key) == value; });
    }
    // The index is a position in the branch's staff list. The booking tests pick different
    // positions, 2 for the clash test and 1 for the state changes, on top of using different days.
    Json staffOf(const Json &branch, int index = 0)
    {
        return results(QStringLiteral("/api/industry/staff-options/?branch=")
                       + json::textAt(branch, "id"))[index];
    }
    // Asks for up to 1000 products at once because results() looks at one page; with a smaller
    // page a matching product could be missed.
    Json product(const std::function<bool(const Json &)> &accept)
    {
        return find(QStringLiteral("/api/products/?page_size=1000"), accept);
    }
    // Expects refusals in the form field name to list of messages. An absent field or an empty
    // list gives an empty string, so a comparison with a message fails cleanly instead of reading
    // past the list.
    static QString firstError(const StandinPlatform::Reply &reply, const char *field)
    {
        const Json &list = json::at(reply.json, field);
        return list.is_array() && !list.empty() ? json::text(list[0]) : QString();
    }
    // A paid till sale in Main Street of the record's lines, linked under key.
    Json sale(const Json &record, const char *key, const QString &total)
    {
        // Copies just the three values a sale line is built from; other members of the record's
        // lines are not sent.
        Json lines = Json::array();
        for (const Json &line : json::at(record, "lines"))
            lines.push_back({{"product", line["product"]},
                             {"quantity", line["quantity"]},
                             {"unit_price", line["unit_price"]}});
        // The id is new at each call, so two calls for one job card or quotation are two separate
        // sales and not a repeat of the first. That is what lets the tests show that the second
        // one is refused. The branch is taken from the record itself, and one cash payment covers
        // the whole total.
        return {{"id", json::toStd(newId())},
                {"branch", json::at(record, "branch")},
                {"receipt", "TV-SERVICE"},
                {"lines", lines},
                {"customer", json::at(record, "customer")},
                {key, json::at(record, "id")},
                {"payments", Json::array({{{"method", "cash"}, {"amount", json::toStd(total)}}})}};
    }
    // 07:00 UTC on a day no other booking of these tests uses.
    QDateTime freeSlot()
    {
        // The counter is raised after use: the first call gives today plus 40 days, the next today
        // plus 41. The seven rows of the state change test therefore take seven different days.
        return QDateTime(QDate::currentDate().addDays(m_nextDay++), QTime(7, 0), QTimeZone::utc());
    }
    // The end is derived from the start, so 07:00 with 60 minutes ends at 08:00. The staff id is
    // passed in freely while the branch is fixed to Main Street, which lets a test combine that
    // branch with staff of another one.
    Json bookingBody(const QString &staff, const QDateTime &start, int minutes)
    {
        const Json service = product([](const Json &p) { return json::textAt(p, "item_kind") == "service"; });
        return {{"id", json::toStd(newId())},
                {"branch", json::at(m_main, "id")},
                {"customer", json::at(results(QStringLiteral("/api/customers/"))[0], "id")},
                {"staff", json::toStd(staff)},
                {"service", json::at(service, "id")},
                {"starts_at", json::toStd(start.toString(Qt::ISODateWithMs))},
                {"ends_at", json::toStd(start.addSecs(minutes * 60).toString(Qt::ISODateWithMs))},
                {"notes", ""}};
    }

private Q_SLOTS:
    // The steps depend on each other: the shop id needs the administrator's token, the headers
    // need token and shop id, and the branch lookups need the headers. If a check fails here, Qt
    // Test skips the test functions.
    void initTestCase()
    {
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorText()));
        const QString admin = json::textAt(
            m_platform.signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword), "access");
        const QString cashier = json::textAt(
            m_platform.signIn(StandinPlatform::cashierUsername, StandinPlatform::cashierPassword), "access");
        const QString shop = m_platform.businessId(admin, StandinPlatform::sampleShopName);
        m_admin = StandinPlatform::authHeaders(admin, shop);
        m_cashier = StandinPlatform::authHeaders(cashier, shop);
        // byField() goes through call(), which reads m_admin, so this has to follow the assignment
        // of the headers.
        m_main = byField(QStringLiteral("/api/branches/"), "name", QStringLiteral("Main Street"));
        m_airport = byField(QStringLiteral("/api/branches/"), "name", QStringLiteral("Airport Road"));
        // A branch that was not found is null. Stopping here is clearer than letting later tests
        // send requests with an empty branch id.
        QVERIFY(m_main.is_object() && m_airport.is_object());
    }
    // Runs before each test function and each data row. It clears faults but leaves the records
    // alone, which the delivery rows depend on as they continue from one another.
    void init() { QVERIFY(m_platform.clearFaults()); }

    // The expected values stand in the order the platform lists the records, so a new sample
    // record or another sort order changes these rows.
    void sampleShopShowsEveryDesk_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("bookings") << "/api/industry/appointments/"
                                  << "status" << QStringList{"no_show", "checked_in", "booked",
                                                             "booked",  "booked",     "booked"};
        QTest::newRow("job cards") << "/api/industry/jobs/"
                                   << "status" << QStringList{"in_progress", "ready", "completed", "open"};
        // Reads the same four job cards as the row above. Compared position by position, the
        // "ready" card is the one that can be billed.
        QTest::newRow("job cards billable") << "/api/industry/jobs/"
                                            << "can_bill" << QStringList{"false", "true", "false", "false"};
        // The third quotation is past its expiry and is still listed with active=true, so expiry
        // alone does not take a quotation out of that list.
        QTest::newRow("quotations") << "/api/industry/quotations/?q=&active=true"
                                    << "expired" << QStringList{"false", "false", "true"};
        // Two empty texts mean two registrations, neither of them voided.
        // warrantyRegistrationClaimAndVoid() later voids the first.
        QTest::newRow("registrations") << "/api/industry/warranties/registrations/?search="
                                       << "voided_at" << QStringList{"", ""};
        QTest::newRow("claims") << "/api/industry/warranties/claims/"
                                << "status" << QStringList{"received"};
        QTest::newRow("deliveries") << "/api/industry/distribution/orders/?q="
                                    << "status" << QStringList{"delivered", "dispatched", "ready"};
        // serialUnitStatesAndExceptions() relies on this order: the whole quantity first, the
        // fractional one second.
        QTest::newRow("serial exceptions") << "/api/industry/serials/exceptions/"
                                           << "quantity" << QStringList{"2", "2.5"};
    }
    void sampleShopShowsEveryDesk()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(QStringList, values);
        // The byte array made by toUtf8() is a temporary that lives to the end of the whole
        // expression, so the pointer handed to texts() stays valid while it is used.
        QCOMPARE(texts(results(path), key.toUtf8().constData()), values);
    }

    void appointmentsAreOffAtAirportRoadOnly()
    {
        // branch_modules is an object keyed by branch id, with a list of module names for each
        // branch.
        const Json modules =
            json::at(call("GET", QStringLiteral("/api/industry/workspace/")).json, "branch_modules");
        QStringList atMain;
        QStringList atAirport;
        for (const Json &key : modules[json::toStd(json::textAt(m_main, "id"))])
            atMain << json::text(key);
        for (const Json &key : modules[json::toStd(json::textAt(m_airport, "id"))])
            atAirport << json::text(key);
        // Checking job_cards next to appointments at both branches shows that a single module is
        // switched off at Airport Road, not that its list is empty.
        QVERIFY(atMain.contains("appointments") && atMain.contains("job_cards"));
        QVERIFY(!atAirport.contains("appointments") && atAirport.contains("job_cards"));
        // Staff are listed there even with appointments off. Later tests need this, since they
        // take a member of staff from this branch to provoke refusals.
        QVERIFY(
            !results(QStringLiteral("/api/industry/staff-options/?branch=") + json::textAt(m_airport, "id"))
                 .empty());
    }

    // The booked member of staff's time is held: a booking or a move into it is refused, also
    // for a staff member of another branch; a move of the booking within its own time is not.
    void staffAlreadyBookedIsRefused()
    {
        const QString staff = json::textAt(staffOf(m_main, 2), "id");
        const QDateTime start = freeSlot();
        const Json first = bookingBody(staff, start, 60);
        const StandinPlatform::Reply booked =
            call("POST", QStringLiteral("/api/industry/appointments/"), first);
        QCOMPARE(booked.status, 201);
        QCOMPARE(json::textAt(booked.json, "status"), QStringLiteral("booked"));

        // The first booking runs from 07:00 to 08:00 and this one from 07:30 to 08:30, so they
        // overlap by half an hour. The body has an id of its own, so it cannot pass as a repeat of
        // the first.
        const StandinPlatform::Reply clash = call("POST", QStringLiteral("/api/industry/appointments/"),
                                                  bookingBody(staff, start.addSecs(30 * 60), 60));
        QCOMPARE(clash.status, 400);
        // Compares the end of the message and leaves open what precedes it.
        QVERIFY(firstError(clash, "staff").endsWith(QStringLiteral("is already booked at that time.")));

        // Placed a day later so that the time cannot clash with the bookings made here; what is
        // left to refuse is staff of Airport Road in a Main Street booking.
        Json otherBranch = bookingBody(json::textAt(staffOf(m_airport), "id"), start.addDays(1), 30);
        QCOMPARE(call("POST", QStringLiteral("/api/industry/appointments/"), otherBranch).status, 400);

        // Runs from 09:00 to 10:00, clear of the first booking, and gives the move below something
        // to collide with.
        const Json second = bookingBody(staff, start.addSecs(2 * 3600), 60);
        QCOMPARE(call("POST", QStringLiteral("/api/industry/appointments/"), second).status, 201);
        const QString path = http::apiPath({QStringLiteral("industry"), QStringLiteral("appointments"),
                                            json::textAt(booked.json, "id"), QStringLiteral("reschedule")});
        // Would move the first booking to 08:30 to 09:30, which runs into the second one at 09:00.
        Json move = {{"operation_id", json::toStd(newId())},
                     {"revision", 1},
                     {"staff", json::toStd(staff)},
                     {"starts_at", json::toStd(start.addSecs(90 * 60).toString(Qt::ISODateWithMs))},
                     {"ends_at", json::toStd(start.addSecs(150 * 60).toString(Qt::ISODateWithMs))},
                     {"reason", "Customer asked for later."}};
        const StandinPlatform::Reply refused = call("POST", path, move);
        QCOMPARE(refused.status, 400);
        // Now 07:15 to 08:15, which overlaps nothing but the booking's own old time. The
        // operation_id and revision 1 are those of the refused attempt, so a refusal neither uses
        // up the operation nor raises the revision.
        move["starts_at"] = json::toStd(start.addSecs(15 * 60).toString(Qt::ISODateWithMs));
        move["ends_at"] = json::toStd(start.addSecs(75 * 60).toString(Qt::ISODateWithMs));
        const StandinPlatform::Reply moved = call("POST", path, move);
        QCOMPARE(moved.status, 200);
        QCOMPARE(json::toText(json::at(moved.json, "revision")), json::toText(Json(2)));
        // the same operation again is the first answer; with another body it is refused
        QCOMPARE(call("POST", path, move).header("X-Idempotent-Replay"), QByteArray("true"));
        // The repeat above still carried revision 1 although the booking had reached 2, and it was
        // answered as a replay, not as a stale write. Changing the reason makes it a different
        // request under a used operation_id, hence 409.
        move["reason"] = "Another reason";
        QCOMPARE(call("POST", path, move).status, 409);
    }

    // The rows are independent, because the test makes a new booking for each. "answer" is the
    // expected HTTP status.
    void stateChangesFollowThePlatformRules_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("asCashier");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<int>("answer");
        QTest::newRow("check in without a note") << "checked_in"
                                                 << "" << false << false << 200;
        QTest::newRow("cancel needs a reason") << "cancelled"
                                               << "" << false << false << 400;
        QTest::newRow("cancel with a reason") << "cancelled"
                                              << "Customer travelled." << false << false << 200;
        // Differs from the row above in the role alone, so 403 comes from the role and not from a
        // missing reason.
        QTest::newRow("employee cannot cancel") << "cancelled"
                                                << "Customer travelled." << true << false << 403;
        QTest::newRow("employee may check in") << "checked_in"
                                               << "" << true << false << 200;
        // "ready" is a state that job cards use; a booking does not accept it.
        QTest::newRow("not an allowed state") << "ready"
                                              << "" << false << false << 400;
        QTest::newRow("stale revision") << "checked_in"
                                        << "" << false << true << 409;
    }
    void stateChangesFollowThePlatformRules()
    {
        QFETCH(QString, status);
        QFETCH(QString, reason);
        QFETCH(bool, asCashier);
        QFETCH(bool, stale);
        QFETCH(int, answer);
        const QString staff = json::textAt(staffOf(m_main, 1), "id");
        const QDateTime start = freeSlot();
        // The booking is made as the administrator in all rows; asCashier affects the state change
        // that follows, which keeps the two permissions apart.
        const StandinPlatform::Reply booked =
            call("POST", QStringLiteral("/api/industry/appointments/"), bookingBody(staff, start, 20));
        QCOMPARE(booked.status, 201);
        // A new booking has revision 1, so 7 can never match it and stands for a client holding an
        // outdated copy.
        const Json body = {
            {"revision", stale ? 7 : 1}, {"status", json::toStd(status)}, {"reason", json::toStd(reason)}};
        const StandinPlatform::Reply changed =
            call("POST",
                 http::apiPath({QStringLiteral("industry"), QStringLiteral("appointments"),
                                json::textAt(booked.json, "id"), QStringLiteral("state")}),
                 body, asCashier);
        QCOMPARE(changed.status, answer);
        if (answer == 200)
            QCOMPARE(json::textAt(changed.json, "status"), status);
    }

    // A job card made from a booking links both ways; once ready it is billed by exactly one
    // sale, which marks it completed; the quotation likewise converts once, only when accepted.
    void jobCardAndQuotationAreBilledOnce()
    {
        // A booking that already has a job card is passed over by the null check on job_id, since
        // the test wants to see that link being made.
        const Json booking = find(QStringLiteral("/api/industry/appointments/"), [](const Json &a) {
            return json::textAt(a, "status") == "booked" && json::textAt(a, "branch_name") == "Main Street"
                   && json::at(a, "job_id").is_null();
        });
        // The price must be fixed for the catalogue price check below. Comparing with Json(false)
        // asks for an explicit false, so a product where the value is null is not picked.
        const Json goods = product([](const Json &p) {
            return json::textAt(p, "item_kind") == "goods" && json::at(p, "bargainable") == Json(false)
                   && json::at(p, "archived") == Json(false) && json::at(p, "serial_tracking") == Json(false);
        });
        const QString jobId = newId();
        // Branch, customer and staff are copied from the booking so that the card agrees with it.
        // Both lines send a price of "1" on purpose, which makes it visible that the platform sets
        // the price of the goods itself.
        const Json job = {
            {"id", json::toStd(jobId)},
            {"branch", json::at(booking, "branch")},
            {"customer", json::at(booking, "customer")},
            {"assigned_to", json::at(booking, "staff")},
            {"title", "Repair"},
            {"workflow", "repair"},
            {"appointment", json::at(booking, "id")},
            {"details", {{"customer_instructions", ""}}},
            {"lines",
             Json::array({{{"product", json::at(booking, "service")}, {"quantity", "1"}, {"unit_price", "1"}},
                          {{"product", json::at(goods, "id")}, {"quantity", "2"}, {"unit_price", "1"}}})}};
        const StandinPlatform::Reply created = call("POST", QStringLiteral("/api/industry/jobs/"), job);
        QCOMPARE(created.status, 201);
        // fixed-price items keep their catalogue price
        QCOMPARE(json::textAt(json::at(created.json, "lines")[1], "unit_price"),
                 json::textAt(goods, "selling_price"));
        // The booking is read again, because the copy fetched earlier still has a null job_id.
        QCOMPARE(json::textAt(byField(QStringLiteral("/api/industry/appointments/"), "id",
                                      json::textAt(booking, "id")),
                              "job_id"),
                 jobId);
        const QString jobPath = http::apiPath({QStringLiteral("industry"), QStringLiteral("jobs"), jobId});
        // An accepted state change raises the revision by one: this request sends 1 and the next
        // one has to send 2.
        QCOMPARE(call("POST", jobPath, {{"revision", 1}, {"status", "in_progress"}, {"reason", ""}}).status,
                 200);
        const Json ready = call("POST", jobPath, {{"revision", 2}, {"status", "ready"}, {"reason", ""}}).json;
        QCOMPARE(json::toText(json::at(ready, "can_bill")), json::toText(Json(true)));

        // Built from the answer to the last state change, so the lines carry the prices the
        // platform settled on and the payment equals the quoted total.
        const Json billing = sale(ready, "work_order", json::textAt(ready, "quoted_total"));
        const StandinPlatform::Reply billed =
            call("POST", QStringLiteral("/api/sales/?receipt=inline"), billing);
        QVERIFY2(billed.status == 201, billed.body.constData());
        // Billing happens through the sales path, so the job card has to be fetched again to see
        // the sale's id on it and can_bill back at false.
        const Json after = byField(QStringLiteral("/api/industry/jobs/"), "id", jobId);
        QCOMPARE(json::textAt(after, "sale"), json::textAt(billing, "id"));
        QCOMPARE(json::toText(json::at(after, "can_bill")), json::toText(Json(false)));
        // The content is the same as before but the sale id is new, so this is a second attempt to
        // bill the card and not a replay of the first.
        const StandinPlatform::Reply twice =
            call("POST", QStringLiteral("/api/sales/"),
                 sale(ready, "work_order", json::textAt(ready, "quoted_total")));
        QCOMPARE(twice.status, 400);
        QVERIFY(!firstError(twice, "work_order").isEmpty());

        // The q parameter is a search, so the exact reference is compared as well. This copy
        // supplies lines and total for the three sales below.
        const Json open = byField(QStringLiteral("/api/industry/quotations/?q=QT-0001"), "reference",
                                  QStringLiteral("QT-0001"));
        // The quotation has not been accepted yet, so the sale is refused. It stays usable: the
        // acceptance that follows still sends revision 1.
        const StandinPlatform::Reply early =
            call("POST", QStringLiteral("/api/sales/"),
                 sale(open, "quotation", json::textAt(json::at(open, "totals"), "total")));
        QCOMPARE(early.status, 400);
        const QString state = http::apiPath({QStringLiteral("industry"), QStringLiteral("quotations"),
                                             json::textAt(open, "id"), QStringLiteral("state")});
        QCOMPARE(call("POST", state,
                      {{"operation_id", json::toStd(newId())},
                       {"revision", 1},
                       {"status", "accepted"},
                       {"reason", "Approved by phone."}})
                     .status,
                 200);
        const Json convert = sale(open, "quotation", json::textAt(json::at(open, "totals"), "total"));
        QCOMPARE(call("POST", QStringLiteral("/api/sales/"), convert).status, 201);
        QCOMPARE(json::textAt(
                     byField(QStringLiteral("/api/industry/quotations/?q=QT-0001"), "reference", "QT-0001"),
                     "status"),
                 QStringLiteral("converted"));
        // One more sale with an id of its own. The quotation is converted by now, so it cannot be
        // sold again.
        QCOMPARE(call("POST", QStringLiteral("/api/sales/"),
                      sale(open, "quotation", json::textAt(json::at(open, "totals"), "total")))
                     .status,
                 400);
    }

    // An empty "field" means the quotation is accepted; otherwise it names the member of the error
    // answer that must be present. "expiresIn" counts days from today, so -1 is yesterday.
    void quotationRules_data()
    {
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("price");  // "min-1" goes one cent under the minimum
        QTest::addColumn<int>("expiresIn");
        QTest::addColumn<QString>("field");
        QTest::newRow("accepted with exact totals") << "Main Street"
                                                    << "" << 7 << "";
        QTest::newRow("under the approved minimum") << "Main Street"
                                                    << "min-1" << 7 << "lines";
        // A name other than "Main Street" makes the test send an id that belongs to no branch.
        QTest::newRow("branch without quotations") << "Nowhere"
                                                   << "" << 7 << "branch";
        QTest::newRow("expiry in the past") << "Main Street"
                                            << "" << -1 << "expires_on";
    }
    void quotationRules()
    {
        QFETCH(QString, branch);
        QFETCH(QString, price);
        QFETCH(int, expiresIn);
        QFETCH(QString, field);
        // Picks goods with a minimum price and 16 % tax that is not yet part of the price, since
        // the expected total below is worked out on exactly these terms.
        const Json goods = product([](const Json &p) {
            return json::textAt(p, "minimum_price") != "" && json::at(p, "archived") == Json(false)
                   && json::at(p, "serial_tracking") == Json(false)
                   && json::at(p, "tax_inclusive") == Json(false) && json::textAt(p, "tax_rate") == "16.00";
        });
        // The minimum itself is still allowed. For the "min-1" row a minimum of 100.00 becomes
        // "99.99", written with two decimals like the other prices.
        QString unitPrice = json::textAt(goods, "minimum_price");
        if (price == QLatin1String("min-1"))
            unitPrice = QString::number(unitPrice.toDouble() - 0.01, 'f', 2);
        const Json body = {
            {"id", json::toStd(newId())},
            {"branch", branch == "Main Street" ? json::at(m_main, "id") : Json("no-branch")},
            {"customer", json::at(results(QStringLiteral("/api/customers/"))[3], "id")},
            {"expires_on", json::toStd(QDate::currentDate().addDays(expiresIn).toString(Qt::ISODate))},
            {"notes", ""},
            {"lines", Json::array({{{"product", json::at(goods, "id")},
                                    {"quantity", "1.5"},
                                    {"unit_price", json::toStd(unitPrice)}}})}};
        const StandinPlatform::Reply reply = call("POST", QStringLiteral("/api/industry/quotations/"), body);
        if (field.isEmpty()) {
            QCOMPARE(reply.status, 201);
            // 1.5 x price with 16 % on top, to the cent
            const qint64 cents = qRound64(unitPrice.toDouble() * 150);
            // Adding 50 before the integer division rounds the tax half up. For a price of 10.10
            // the net amount is 1515 cents, the tax is (24240 + 50) / 100 = 242 cents, and the
            // total becomes "17.57".
            const qint64 tax = (cents * 16 + 50) / 100;
            // The cents are padded to two digits, so that 1205 cents read "12.05" and not "12.5".
            QCOMPARE(json::textAt(json::at(reply.json, "totals"), "total"),
                     QStringLiteral("%1.%2")
                         .arg((cents + tax) / 100)
                         .arg((cents + tax) % 100, 2, 10, QLatin1Char('0')));
            QCOMPARE(json::textAt(reply.json, "status"), QStringLiteral("open"));
        } else {
            QCOMPARE(reply.status, 400);
            // It is enough that the expected field has an entry; the wording is left open, and the
            // whole answer is printed if the entry is absent.
            QVERIFY2(!json::at(reply.json, field.toUtf8().constData()).is_null(), reply.body.constData());
        }
    }

    void serialUnitStatesAndExceptions()
    {
        // The test takes the exceptions by position, the whole quantity of 2 first and the
        // fractional 2.5 second, as the sample shop lists them.
        const Json exceptions = results(QStringLiteral("/api/industry/serials/exceptions/"));
        const Json whole = exceptions[0];
        const Json fractional = exceptions[1];
        const QString units =
            QStringLiteral("/api/industry/serials/units/?available=true&product=%1&branch=%2")
                .arg(json::textAt(whole, "product"), json::textAt(whole, "branch"));
        const Json available = results(units);
        // Two units are assigned to the exception, and the third is kept for the state changes
        // further down.
        QVERIFY(available.size() >= 3);
        // A new operation_id per call makes the platform judge each attempt afresh instead of
        // repeating an earlier answer.
        const auto assign = [&](const Json &exception, Json serials) {
            return call("POST",
                        http::apiPath({QStringLiteral("industry"), QStringLiteral("serials"),
                                       QStringLiteral("exceptions"), json::textAt(exception, "id"),
                                       QStringLiteral("assign")}),
                        {{"operation_id", json::toStd(newId())},
                         {"serials", serials},
                         {"reason", "Matched box labels."}});
        };
        // One serial for a quantity of 2 is too few. The next attempt fails as well, because no
        // count of whole units adds up to 2.5.
        QCOMPARE(assign(whole, Json::array({available[0]["id"]})).status, 400);
        QCOMPARE(assign(fractional, Json::array({available[0]["id"], available[1]["id"]})).status, 400);
        // Uses the same units as the refused attempts, so those left them free. The settled
        // exception then drops out of the list and 2.5 remains.
        QCOMPARE(assign(whole, Json::array({available[0]["id"], available[1]["id"]})).status, 200);
        QCOMPARE(texts(results(QStringLiteral("/api/industry/serials/exceptions/")), "quantity"),
                 QStringList{"2.5"});

        // quarantine, release, write off: each only from the states it acts on
        const Json unit = available[2];
        const QString state =
            http::apiPath({QStringLiteral("industry"), QStringLiteral("serials"), QStringLiteral("units"),
                           json::textAt(unit, "id"), QStringLiteral("state")});
        // The revision is passed in by hand so that a wrong state (400) and an outdated copy (409)
        // can be provoked separately.
        const auto act = [&](const char *action, qint64 revision, bool asCashier = false) {
            return call("POST", state,
                        {{"operation_id", json::toStd(newId())},
                         {"revision", revision},
                         {"action", action},
                         {"reason", "Inspection"}},
                        asCashier);
        };
        // The unit is not in quarantine yet, so there is nothing to release. Neither this refusal
        // nor the cashier's raises the revision, which is why the quarantine that succeeds still
        // sends 1.
        QCOMPARE(act("release", 1).status, 400);
        QCOMPARE(act("quarantine", 1, true).status, 403);
        QCOMPARE(act("quarantine", 1).status, 200);
        // Sends the current revision 2, so the refusal is about the state: the unit is already in
        // quarantine.
        QCOMPARE(act("quarantine", 2).status, 400);
        // Release would suit the state now, but revision 1 is outdated since the quarantine raised
        // it to 2, so the answer is 409 instead of 400.
        QCOMPARE(act("release", 1).status, 409);
        QCOMPARE(act("write_off", 2).status, 200);
        // Accepts the first hit, relying on the search for the unit's own serial to bring that
        // unit up first.
        QCOMPARE(json::textAt(find(QStringLiteral("/api/industry/serials/units/?search=")
                                       + json::textAt(unit, "serial"),
                                   [](const Json &) { return true; }),
                              "status"),
                 QStringLiteral("written_off"));
    }

    void initializingTrackingChecksCountsAndDuplicates()
    {
        const Json goods = product([](const Json &p) {
            return json::textAt(p, "item_kind") == "goods" && json::at(p, "serial_tracking") == Json(false)
                   && json::at(p, "archived") == Json(false);
        });
        // One path serves both steps: GET tells how much stock each branch holds, POST sends the
        // serials for it.
        const QString path =
            http::apiPath({QStringLiteral("industry"), QStringLiteral("serials"), QStringLiteral("items"),
                           json::textAt(goods, "id"), QStringLiteral("initialize")});
        const Json balances = json::at(call("GET", path).json, "balances");
        QVERIFY(!balances.empty());
        Json units = Json::array();
        int number = 0;
        // Makes one unit per piece in stock and numbers them across branches, so balances of 3 and
        // 2 give INIT-1 to INIT-3 and then INIT-4 and INIT-5. toInt() yields 0 for text that is
        // not a plain whole number, so such a balance would add no units.
        for (const Json &balance : balances) {
            for (int i = 0; i < json::textAt(balance, "quantity").toInt(); ++i)
                units.push_back({{"branch", balance["branch"]},
                                 {"serial", json::toStd(QStringLiteral("INIT-%1").arg(++number))}});
        }
        // One unit fewer than the stock, which must be refused because the counts no longer agree.
        Json missing = units;
        missing.erase(missing.size() - 1);
        QCOMPARE(call("POST", path, {{"operation_id", json::toStd(newId())}, {"units", missing}}).status,
                 400);
        // The count is right here and one serial is repeated, so the duplicate is what gets
        // refused. This needs at least two units in stock.
        Json twice = units;
        twice[1]["serial"] = twice[0]["serial"];
        const StandinPlatform::Reply duplicate =
            call("POST", path, {{"operation_id", json::toStd(newId())}, {"units", twice}});
        QCOMPARE(duplicate.status, 400);
        QVERIFY(firstError(duplicate, "units").contains(QStringLiteral("entered twice")));
        // The full list passes after two refusals, so neither of them switched tracking on or kept
        // a serial.
        QCOMPARE(call("POST", path, {{"operation_id", json::toStd(newId())}, {"units", units}}).status, 200);
        QCOMPARE(json::toText(json::at(
                     call("GET", http::apiPath({QStringLiteral("products"), json::textAt(goods, "id")})).json,
                     "serial_tracking")),
                 json::toText(Json(true)));
        // Once the product is tracked, even reading the balances for initialization is refused.
        QCOMPARE(call("GET", path).status, 400);
    }

    void warrantyRegistrationClaimAndVoid()
    {
        // The first registration is the one with an open claim, and the second covers the other
        // phone of the same receipt; the test depends on that order.
        const Json claimed = results(QStringLiteral("/api/industry/warranties/registrations/?search="))[0];
        const QString receipt = json::textAt(claimed, "receipt");
        const Json options =
            results(QStringLiteral("/api/industry/warranties/sale-options/?receipt=") + receipt);
        QCOMPARE(int(options.size()), 2);
        QVERIFY(json::at(options[0], "id").is_number_integer());

        // the second phone is already covered; a third registration of it is refused
        Json body = {
            {"id", json::toStd(newId())},
            {"sale_line", json::at(options[1], "id")},
            {"serial", json::at(results(QStringLiteral("/api/industry/warranties/registrations/?search="))[1],
                                "serial")},
            {"coverage_days", 30},
            {"terms", "Extended cover"}};
        QCOMPARE(call("POST", QStringLiteral("/api/industry/warranties/registrations/"), body).status, 400);
        // 30 lies within the allowed range, but as text it is refused: the value has to be a JSON
        // number. The new id keeps this apart from the request before it.
        body["coverage_days"] = "30";
        body["id"] = json::toStd(newId());
        QCOMPARE(firstError(call("POST", QStringLiteral("/api/industry/warranties/registrations/"), body),
                            "coverage_days"),
                 QStringLiteral("Enter a whole number of days from 1 to 3650."));

        // an open claim keeps the registration from being voided
        const QString voidPath = http::apiPath({QStringLiteral("industry"), QStringLiteral("warranties"),
                                                QStringLiteral("registrations"), json::textAt(claimed, "id"),
                                                QStringLiteral("void")});
        // The refusal leaves the registration at revision 1, so the same body succeeds once the
        // claim is closed.
        const StandinPlatform::Reply refused =
            call("POST", voidPath, {{"revision", 1}, {"reason", "Wrong serial"}});
        QCOMPARE(refused.status, 400);
        QCOMPARE(firstError(refused, "non_field_errors"), QStringLiteral("Resolve open claims first."));
        const Json claim = results(QStringLiteral("/api/industry/warranties/claims/"))[0];
        const QString statePath =
            http::apiPath({QStringLiteral("industry"), QStringLiteral("warranties"), QStringLiteral("claims"),
                           json::textAt(claim, "id"), QStringLiteral("state")});
        // The claim starts as "received" and has to pass through these states in order; once it is
        // closed it no longer blocks the voiding.
        const QStringList route = {"rejected", "closed"};
        // Each step raises the claim's revision by one, so i + 1 sends 1 for "rejected" and 2 for
        // "closed".
        for (int i = 0; i < route.size(); ++i) {
            const StandinPlatform::Reply moved = call("POST", statePath,
                                                      {{"operation_id", json::toStd(newId())},
                                                       {"revision", i + 1},
                                                       {"status", json::toStd(route[i])},
                                                       {"note", "Liquid damage."}});
            QCOMPARE(moved.status, 200);
        }
        // The history also holds the initial "received". The expected list stands in parentheses
        // because the preprocessor would otherwise split the macro's arguments at the commas
        // inside the braces.
        QCOMPARE(
            texts(json::at(results(QStringLiteral("/api/industry/warranties/claims/"))[0], "events"), "to"),
            (QStringList{"received", "rejected", "closed"}));
        // Still revision 1: changes to the claim do not count as changes to the registration. A
        // voided registration then takes no new claim.
        QCOMPARE(call("POST", voidPath, {{"revision", 1}, {"reason", "Wrong serial"}}).status, 200);
        QCOMPARE(
            call("POST", QStringLiteral("/api/industry/warranties/claims/"),
                 {{"id", json::toStd(newId())}, {"warranty", json::at(claimed, "id")}, {"issue", "Again"}})
                .status,
            400);
    }

    // These rows build on each other and must run together in this order. They act on one delivery
    // that goes from ready to dispatched, delivered, returned and dispatched again; a refused row
    // leaves the status as it was for the next one.
    void deliveryActionsFollowStatusAndRole_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("asCashier");
        QTest::addColumn<QString>("afterStatus");  // empty: refused
        QTest::newRow("deliver while ready") << "deliver" << false << "";
        QTest::newRow("cashier cannot dispatch") << "dispatch" << true << "";
        QTest::newRow("dispatch") << "dispatch" << false << "dispatched";
        // A cashier may confirm a delivery although the same user was refused when dispatching it.
        QTest::newRow("cashier confirms delivery") << "deliver" << true << "delivered";
        QTest::newRow("cancel after delivery") << "cancel" << false << "";
        QTest::newRow("receive returned custody") << "receive-return" << false << "returned";
        // Goods that came back can go out again, so "returned" is not a final status.
        QTest::newRow("dispatch again") << "dispatch" << false << "dispatched";
    }
    void deliveryActionsFollowStatusAndRole()
    {
        QFETCH(QString, action);
        QFETCH(bool, asCashier);
        QFETCH(QString, afterStatus);
        // Read anew for each row, because the accepted rows before it have raised the revision
        // that must be sent.
        const Json order = byField(QStringLiteral("/api/industry/distribution/orders/?q=DN-0003"),
                                   "reference", QStringLiteral("DN-0003"));
        const StandinPlatform::Reply reply =
            call("POST",
                 http::apiPath({QStringLiteral("industry"), QStringLiteral("distribution"),
                                QStringLiteral("orders"), json::textAt(order, "id"), action}),
                 {{"operation_id", json::toStd(newId())},
                  {"revision", json::at(order, "revision")},
                  {"reason", ""}},
                 asCashier);
        // Refusals have two causes here, a wrong status (400) or a role without permission (403),
        // and the rows do not say which one applies.
        if (afterStatus.isEmpty())
            QVERIFY2(reply.status == 400 || reply.status == 403, reply.body.constData());
        else
            QCOMPARE(json::textAt(reply.json, "status"), afterStatus);
    }

    void preparingADeliveryNeedsStaffOfTheSalesBranch()
    {
        const Json sale = find(QStringLiteral("/api/sales/"),
                               [](const Json &s) { return json::at(s, "work_order").is_null(); });
        // Makes sure that the sale found already has a delivery. The check below then looks at the
        // error for the chosen staff, who belong to Airport Road.
        const Json order = byField(QStringLiteral("/api/industry/distribution/orders/?q="), "sale",
                                   json::textAt(sale, "id"));
        QVERIFY(order.is_object());
        Json body = {{"id", json::toStd(newId())},
                     {"sale", json::at(sale, "id")},
                     {"assigned_to", json::at(staffOf(m_airport), "id")},
                     {"recipient", "Tabitha"},
                     {"contact", ""},
                     {"address", "Westlands"}};
        QCOMPARE(firstError(call("POST", QStringLiteral("/api/industry/distribution/orders/"), body),
                            "assigned_to"),
                 QStringLiteral("Choose delivery staff of the sale's branch."));
    }

    // "document" is the last path segment of the PDF; for serial units it is "history".
    void documentsArePdfs_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("document");
        QTest::newRow("job card") << "/api/industry/jobs/"
                                  << "document";
        QTest::newRow("serial history") << "/api/industry/serials/units/?search=SN-"
                                        << "history";
        QTest::newRow("warranty") << "/api/industry/warranties/registrations/?search="
                                  << "document";
        QTest::newRow("quotation") << "/api/industry/quotations/?q="
                                   << "document";
        QTest::newRow("dispatch note") << "/api/industry/distribution/orders/?q="
                                       << "document";
    }
    void documentsArePdfs()
    {
        QFETCH(QString, list);
        QFETCH(QString, document);
        const Json record = results(list)[0];
        // Cuts the query off the list path, so "/api/industry/quotations/?q=" becomes
        // "/api/industry/quotations/". Without a question mark indexOf() gives -1 and the full
        // length is used. The record's id and the document name are then appended.
        QString path = list.left(list.indexOf(u'?') < 0 ? list.size() : list.indexOf(u'?'));
        path += http::encodeSegment(json::textAt(record, "id")) + u'/' + document + u'/';
        const StandinPlatform::Reply reply = call("GET", path);
        QCOMPARE(reply.status, 200);
        // The type must match exactly, without parameters after it. The end marker below is
        // checked on trimmed bytes, since a line break may follow it.
        QCOMPARE(reply.header("Content-Type"), QByteArray("application/pdf"));
        // the stand-in's PDF writer is checked on its own; here each desk's document is one
        QVERIFY(reply.body.startsWith("%PDF-") && reply.body.trimmed().endsWith("%%EOF"));
    }
};

// The class is declared in a source file and uses Q_OBJECT, so the code moc generates for it has
// to be included here, after the class definition.
QTEST_MAIN(ServicePlatformTest)
#include "tst_service_platform.moc"
