#include <QDate>
#include <QTest>
#include <QUuid>

#include "support/standin_platform.h"

// The stand-in platform's tables and kitchen, rooms and production desks: orders billed by till
// sales in parts, idempotent creates, revisions, availability, production moving stock, paging
// and the documents.
class HospitalityPlatformTest : public QObject {
    Q_OBJECT
private:
    // One server serves the whole class, so an order billed or a room booked in one test is still
    // billed or booked in the next.
    StandinPlatform m_platform;
    // The token and the business id go into the headers of each call; both are empty until
    // initTestCase has signed in.
    QString m_access;
    QString m_cafe;
    QString m_branch;

    StandinPlatform::Reply call(const QByteArray &method, const QString &path, const Json &body = Json())
    {
        return m_platform.request(method, path, body, StandinPlatform::authHeaders(m_access, m_cafe));
    }
    static QString text(const Json &value, const char *key) { return json::textAt(value, key); }
    static std::string newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

    // Asks for the orders one status at a time and returns the first match, or a null Json when no
    // status holds the reference. It reads the first page of each answer and follows no next link.
    // Call it again after a change, since the returned order is a copy that doesn't follow the
    // server.
    Json orderByReference(const QString &reference)
    {
        for (const char *status : {"kitchen", "preparing", "ready", "served", "billed", "cancelled"}) {
            const auto reply = call("GET", QStringLiteral("/api/industry/dining/orders/?status=%1").arg(QLatin1String(status)));
            for (const Json &order : reply.json.value("results", Json::array())) {
                if (text(order, "reference") == reference)
                    return order;
            }
        }
        return Json();
    }
    // The large page size is there to get the products in one answer, as no next link is followed.
    // An unknown name gives a null Json, on which a later at() throws.
    Json productNamed(const QString &name)
    {
        const auto reply = call("GET", QStringLiteral("/api/products/?page_size=1000"));
        for (const Json &product : reply.json.at("results")) {
            if (text(product, "name") == name)
                return product;
        }
        return Json();
    }
    QString stockOf(const QString &productId)
    {
        const auto reply = call("GET", QStringLiteral("/api/stock/?product=%1&branch=%2").arg(productId, m_branch));
        return reply.json.at("results").empty() ? QString() : text(reply.json.at("results").at(0), "quantity");
    }
    // A cash sale of the lines (product, quantity, price) billing a desk record.
    Json sale(const char *linkKey, const QString &linkId, const QList<std::tuple<QString, QString, QString>> &lines)
    {
        // Both the sale's id and its receipt are made afresh, so two calls with the same lines are
        // two separate sales and not a replay of one.
        Json body = Json::object();
        body["id"] = newId();
        body["branch"] = m_branch.toStdString();
        body["receipt"] = "T-" + newId().substr(0, 8);
        Json saleLines = Json::array();
        long long cents = 0;
        for (const auto &[product, quantity, price] : lines) {
            Json line = Json::object();
            line["product"] = product.toStdString();
            line["quantity"] = quantity.toStdString();
            line["unit_price"] = price.toStdString();
            saleLines.push_back(line);
            // Money is added up in whole cents and each line is rounded, because a product of
            // doubles can land just below the cent and would lose it if cut off. 2.5 at 50.00
            // gives 12500 cents.
            cents += qRound64(quantity.toDouble() * price.toDouble() * 100);
        }
        body["lines"] = saleLines;
        body["customer"] = nullptr;
        // The link key is the field that ties the sale to its desk record: dining_order or
        // accommodation_stay in the tests below.
        body[linkKey] = linkId.toStdString();
        Json payment = Json::object();
        payment["method"] = "cash";
        // The payment equals the sum of the lines. The cents are padded to two digits: 57500
        // becomes 575.00, and 60005 would become 600.05 rather than 600.5.
        payment["amount"] = QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0')).toStdString();
        body["payments"] = Json::array({payment});
        return body;
    }
    // Joins the unpaid quantities in line order, so one string comparison checks both the amounts
    // and which line they came off.
    static QString remaining(const Json &order)
    {
        QStringList left;
        for (const Json &line : order.at("lines"))
            left << text(line, "remaining_quantity");
        return left.join(QLatin1Char(','));
    }
    // A PDF whose pages are A4 (595 x 842 points): the file's header, its pages' media box and
    // its end of file. Whether a PDF reader opens it is the print layer's test to make.
    static bool isA4Pdf(const QByteArray &bytes)
    {
        // The trim allows for a line break after the end marker.
        return bytes.startsWith("%PDF-1.") && bytes.contains("/MediaBox [0 0 595 842]")
               && bytes.trimmed().endsWith("%%EOF");
    }

private Q_SLOTS:
    // The order matters: the business lookup needs the token, and the branch call needs both in
    // its headers. If a check fails here, Qt Test runs none of the test functions.
    void initTestCase()
    {
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorText()));
        m_access = text(m_platform.signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword), "access");
        m_cafe = m_platform.businessId(m_access, StandinPlatform::cafeName);
        const auto branches = call("GET", QStringLiteral("/api/branches/"));
        // Branches come as a bare array, unlike the lists below that wrap their rows in "results".
        m_branch = text(branches.json.at(0), "id");
        QVERIFY(!m_cafe.isEmpty() && !m_branch.isEmpty());
    }
    // Qt Test calls this before each test function, and a failure here keeps that function from
    // running.
    void init() { QVERIFY(m_platform.clearFaults()); }

    // Has to stay ahead of the tests that write: the run count of 30 and the unpaid quantities of
    // DO-0004 hold only for untouched seed data.
    void seedShowsEveryDesk()
    {
        const auto workspace = call("GET", QStringLiteral("/api/industry/workspace/"));
        // Turning the modules into text lets the check look for the names without knowing how the
        // list is laid out.
        const QString modules = json::toText(workspace.json.at("modules"));
        for (const char *module : {"hospitality", "accommodation", "production"})
            QVERIFY2(modules.contains(QLatin1String(module)), qPrintable(modules));
        QCOMPARE(call("GET", QStringLiteral("/api/industry/dining/tables/")).json.value("count", 0), 10);
        QCOMPARE(call("GET", QStringLiteral("/api/industry/dining/modifier-groups/")).json.value("count", 0), 2);
        // The plain list leaves out one group that all=true brings back, hence 2 above and 3 here.
        QCOMPARE(call("GET", QStringLiteral("/api/industry/dining/modifier-groups/?all=true")).json.value("count", 0), 3);
        QCOMPARE(call("GET", QStringLiteral("/api/industry/production/runs/")).json.value("count", 0), 30);
        // A set folds stays in the same state into one entry, so the check covers which states
        // occur and not how many stays are in each. A stay with a sale gets "+paid" after its
        // status.
        QSet<QString> stayStates;
        const auto stays = call("GET", QStringLiteral("/api/industry/accommodation/stays/?q="));
        for (const Json &stay : stays.json.at("results"))
            stayStates << text(stay, "status") + (stay.at("sale").is_null() ? QString() : QStringLiteral("+paid"));
        // Equality works both ways: a missing state fails, and so does an extra one such as a
        // checked out stay without a sale.
        QCOMPARE(stayStates, (QSet<QString>{"reserved", "reserved+paid", "in_house", "in_house+paid",
                                            "checked_out+paid", "cancelled"}));
        const Json ready = orderByReference(QStringLiteral("DO-0004"));
        QCOMPARE(text(ready, "status"), QStringLiteral("ready"));
        // Two chapati, one stew and one more chapati on a line of its own; the billing test below
        // starts from these three figures.
        QCOMPARE(remaining(ready), QStringLiteral("2,1,1"));
    }

    // Takes DO-0004 from 2,1,1 unpaid to nothing unpaid, reading the order again after each sale
    // to see what the server recorded.
    void orderIsBilledInTwoSales()
    {
        Json order = orderByReference(QStringLiteral("DO-0004"));
        const QString orderId = text(order, "id");
        const QString chapati = text(order.at("lines").at(0), "product");
        const QString stew = text(order.at("lines").at(1), "product");

        // More of a product than the order holds unpaid is refused, and nothing changes.
        auto refused = call("POST", QStringLiteral("/api/sales/"), sale("dining_order", orderId, {{chapati, "4", "50.00"}}));
        // Four chapati are asked for while the two chapati lines hold 2 + 1 = 3 unpaid.
        QCOMPARE(refused.status, 400);
        QVERIFY(refused.json.contains("lines"));
        QCOMPARE(remaining(orderByReference(QStringLiteral("DO-0004"))), QStringLiteral("2,1,1"));

        // The till bills one line per product: 2.5 of the 3 unpaid chapati come off in line order.
        auto first = call("POST", QStringLiteral("/api/sales/"), sale("dining_order", orderId, {{chapati, "2.5", "50.00"}}));
        QCOMPARE(first.status, 201);
        order = orderByReference(QStringLiteral("DO-0004"));
        // The first line gives its 2 and the third gives the other 0.5, which leaves 0.5 there.
        // The stew between them is another product and keeps its 1.
        QCOMPARE(remaining(order), QStringLiteral("0,1,0.5"));
        // A part payment leaves the status alone; it turns to billed once all three lines are down
        // to 0.
        QCOMPARE(text(order, "status"), QStringLiteral("ready"));
        QCOMPARE(order.at("bills").size(), std::size_t(1));
        QCOMPARE(text(order.at("bills").at(0), "sale"), text(first.json, "id"));

        // Pays exactly what is left, 0.5 chapati and 1 stew, for 25.00 + 550.00 = 575.00.
        auto second = call("POST", QStringLiteral("/api/sales/"),
                           sale("dining_order", orderId, {{chapati, "0.5", "50.00"}, {stew, "1", "550.00"}}));
        QCOMPARE(second.status, 201);
        order = orderByReference(QStringLiteral("DO-0004"));
        QCOMPARE(remaining(order), QStringLiteral("0,0,0"));
        QCOMPARE(text(order, "status"), QStringLiteral("billed"));
        QCOMPARE(order.at("bills").size(), std::size_t(2));
    }

    // Posts one body several times under a single id: refused, then accepted, then replayed, then
    // refused again once its content differs.
    void newOrderIsMadeOncePerId()
    {
        const Json tables = call("GET", QStringLiteral("/api/industry/dining/tables/")).json.at("results");
        const Json waiters = call("GET", QStringLiteral("/api/industry/dining/waiters/?branch=") + m_branch).json.at("results");
        const Json burger = productNamed(QStringLiteral("Chicken Burger"));
        const Json groups = call("GET", QStringLiteral("/api/industry/dining/modifier-groups/")).json.at("results");
        Json line = Json::object();
        line["product"] = burger.at("id");
        line["quantity"] = "2";
        line["unit_price"] = "650.00";
        line["instructions"] = "";
        // Picked by position, so this rests on the seed's order of groups and options. The
        // description checked below names the two choices as Hot and Chips.
        line["modifiers"] = Json::array({groups.at(0).at("options").at(2).at("id"), groups.at(1).at("options").at(0).at("id")});
        Json body = Json::object();
        body["id"] = newId();
        body["branch"] = m_branch.toStdString();
        // A dine-in order needs a table, so the null is refused with an error under "table".
        body["table"] = nullptr;
        body["waiter"] = waiters.at(0).at("id");
        body["customer"] = nullptr;
        body["mode"] = "dine_in";
        body["notes"] = "";
        body["lines"] = Json::array({line});

        auto missingTable = call("POST", QStringLiteral("/api/industry/dining/orders/"), body);
        QCOMPARE(missingTable.status, 400);
        QVERIFY(missingTable.json.contains("table"));

        // The id is kept from the refused request. That the order is now made shows that a refusal
        // does not use an id up.
        body["table"] = tables.at(0).at("id");
        auto made = call("POST", QStringLiteral("/api/industry/dining/orders/"), body);
        QCOMPARE(made.status, 201);
        QCOMPARE(text(made.json, "status"), QStringLiteral("kitchen"));
        // The paid extra is a line of its own: two portions add two Chips.
        QCOMPARE(made.json.at("lines").size(), std::size_t(2));
        QCOMPARE(text(made.json.at("lines").at(0), "description"), QStringLiteral("Chicken Burger (Hot, Chips)"));
        QCOMPARE(text(made.json.at("lines").at(1), "quantity"), QStringLiteral("2"));

        auto again = call("POST", QStringLiteral("/api/industry/dining/orders/"), body);
        QCOMPARE(again.status, 201);
        // A replay answers 201 just as the first request did, so this header is what tells the two
        // apart.
        QCOMPARE(again.header("X-Idempotent-Replay"), QByteArray("true"));
        // Even a changed note makes it a different request, and an id that is already taken then
        // answers 409.
        body["notes"] = "changed";
        QCOMPARE(call("POST", QStringLiteral("/api/industry/dining/orders/"), body).status, 409);
    }

    // Checks the refusals before the valid move, because the move changes the order that they are
    // tried on.
    void staleRevisionIsRefused()
    {
        const Json order = orderByReference(QStringLiteral("DO-0003"));
        Json body = Json::object();
        // Any number other than the current revision would do; 5 ahead cannot match it by chance.
        body["revision"] = order.at("revision").get<int>() + 5;
        body["status"] = "ready";
        body["reason"] = "";
        QCOMPARE(call("POST", QStringLiteral("/api/industry/dining/orders/%1/").arg(text(order, "id")), body).status, 409);
        // With the right revision the conflict is gone, and what is refused now is the step
        // itself: this order can't be set to billed here.
        body["revision"] = order.at("revision");
        body["status"] = "billed";
        QCOMPARE(call("POST", QStringLiteral("/api/industry/dining/orders/%1/").arg(text(order, "id")), body).status, 400);
        // The revision read at the start is still accepted, so neither refusal has moved it on.
        body["status"] = "ready";
        const auto moved = call("POST", QStringLiteral("/api/industry/dining/orders/%1/").arg(text(order, "id")), body);
        QCOMPARE(moved.status, 200);
        QCOMPARE(text(moved.json, "status"), QStringLiteral("ready"));
        // Compared as compact JSON text, so the list must hold "served" and nothing else.
        QCOMPARE(json::toText(moved.json.at("allowed_states")), QStringLiteral("[\"served\"]"));
    }

    // A stay takes the nights from arrival up to, but not including, the departure day. The test
    // checks this first through the availability list and then by booking a room from the day its
    // last guest leaves.
    void availabilityLeavesTheDepartureDayFree()
    {
        // Read once, so that all offsets in the test count from the same day.
        const QDate today = QDate::currentDate();
        const auto day = [&](int offset) { return today.addDays(offset).toString(Qt::ISODate); };
        const auto freeNames = [&](int from, int to, int guests) {
            QStringList names;
            // The three texts are filled in by one arg() call and the guest number by a second,
            // since the form of arg() that takes several values accepts strings only.
            const auto reply = call("GET", QStringLiteral("/api/industry/accommodation/availability/?branch=%1&arrival=%2"
                                                          "&departure=%3&guests=%4")
                                               .arg(m_branch, day(from), day(to))
                                               .arg(guests));
            for (const Json &room : reply.json.value("results", Json::array()))
                names << text(room, "name");
            return names;
        };
        // Lake View 1 is reserved from today for two nights; Lake View 3 holds a guest until tomorrow.
        QVERIFY(!freeNames(0, 1, 1).contains(QStringLiteral("Lake View 1")));
        // Two nights from today are nights 0 and 1, so the room can be taken again on day 2.
        QVERIFY(freeNames(2, 3, 1).contains(QStringLiteral("Lake View 1")));
        QVERIFY(freeNames(1, 2, 1).contains(QStringLiteral("Lake View 3")));
        // A party of five narrows the list to a single room, and the whole list is compared so
        // that no smaller room slips in.
        QCOMPARE(freeNames(30, 31, 5), QStringList{QStringLiteral("Lake View 6")});

        // The first room listed must be one that is booked for tomorrow night but free from day 2,
        // or the two bookings below would not answer as expected.
        const Json room = call("GET", QStringLiteral("/api/industry/accommodation/rooms/")).json.at("results").at(0);
        const Json customer = call("GET", QStringLiteral("/api/customers/")).json.at("results").at(0);
        Json body = Json::object();
        body["id"] = newId();
        body["room"] = room.at("id");
        body["customer"] = customer.at("id");
        // Days 1 to 3 take nights 1 and 2, and night 1 is already booked.
        body["arrival"] = day(1).toStdString();
        body["departure"] = day(3).toStdString();
        body["guests"] = 1;
        const auto taken = call("POST", QStringLiteral("/api/industry/accommodation/stays/"), body);
        QCOMPARE(taken.status, 400);
        QVERIFY(taken.json.contains("room"));
        // Days 2 to 4 start on the day the other booking ends: two nights at 4500.00 make the
        // total of 9000.00.
        body["arrival"] = day(2).toStdString();
        body["departure"] = day(4).toStdString();
        const auto reserved = call("POST", QStringLiteral("/api/industry/accommodation/stays/"), body);
        QCOMPARE(reserved.status, 201);
        QCOMPARE(text(reserved.json, "status"), QStringLiteral("reserved"));
        QCOMPARE(text(reserved.json, "total"), QStringLiteral("9000.00"));
        // The charge line counts nights, not days: arrival on day 2 and departure on day 4 give 2.
        QCOMPARE(text(reserved.json.at("charge_line"), "quantity"), QStringLiteral("2"));

        // Paid once at the till; a second payment is refused.
        const Json charge = reserved.json.at("charge_line");
        const QString stayId = text(reserved.json, "id");
        QCOMPARE(call("POST", QStringLiteral("/api/sales/"),
                      sale("accommodation_stay", stayId, {{text(charge, "product"), "2", "4500.00"}}))
                     .status,
                 201);
        const auto paid = call("GET", QStringLiteral("/api/industry/accommodation/stays/?q=") + text(reserved.json, "reference"));
        QCOMPARE(text(paid.json.at("results").at(0), "balance"), QStringLiteral("0.00"));
        QVERIFY(!paid.json.at("results").at(0).at("sale").is_null());
        // sale() makes a new id and receipt here, so the 400 comes from the stay being paid and
        // not from a repeated request.
        QCOMPARE(call("POST", QStringLiteral("/api/sales/"),
                      sale("accommodation_stay", stayId, {{text(charge, "product"), "2", "4500.00"}}))
                     .status,
                 400);
    }

    // Posts the same run twice and compares stock from before the first post with stock after the
    // second, which shows that the repeat moved nothing.
    void productionRunMovesStockOnce()
    {
        const Json recipe = call("GET", QStringLiteral("/api/industry/production/recipes/")).json.at("results").at(1);
        // The recipe is taken by position, so its name is checked before the figures below are
        // trusted to it.
        QCOMPARE(text(recipe, "name"), QStringLiteral("Chapati"));
        const QString flour = text(recipe.at("ingredients").at(0), "product");
        const QString output = text(recipe, "output");
        const QString flourBefore = stockOf(flour);
        const QString outputBefore = stockOf(output);
        Json body = Json::object();
        body["id"] = newId();
        body["recipe"] = recipe.at("id");
        body["branch"] = m_branch.toStdString();
        // The scale sets the ingredients and the planned 24, while output_quantity is what was
        // really made, 23.
        body["scale"] = "2";
        body["output_quantity"] = "23";
        body["additional_cost"] = "40";
        body["notes"] = "";
        body["batch_number"] = "";
        body["expires_on"] = nullptr;
        const auto run = call("POST", QStringLiteral("/api/industry/production/runs/"), body);
        QCOMPARE(run.status, 201);
        // 2 kg of flour at 95.00 and 0.5 L of oil at 280.00, plus 40.00.
        QCOMPARE(text(run.json, "material_cost"), QStringLiteral("330.00"));
        QCOMPARE(text(run.json, "total_cost"), QStringLiteral("370.00"));
        // The cost is spread over the units made, not those planned: 370.00 / 23 = 16.087, where
        // 24 would give 15.417.
        QCOMPARE(text(run.json, "unit_cost"), QStringLiteral("16.087"));
        QCOMPARE(text(run.json, "planned_quantity"), QStringLiteral("24"));
        QCOMPARE(call("POST", QStringLiteral("/api/industry/production/runs/"), body).status, 201);
        QCOMPARE(stockOf(flour).toDouble(), flourBefore.toDouble() - 2);
        // Stock rises by the 23 made. QCOMPARE allows doubles a tiny relative difference, so
        // decimal fractions do no harm here.
        QCOMPARE(stockOf(output).toDouble(), outputBefore.toDouble() + 23);
        // A page of one holds the newest run, so the list must be sorted newest first.
        const auto newest = call("GET", QStringLiteral("/api/industry/production/runs/?page_size=1"));
        QCOMPARE(text(newest.json.at("results").at(0), "id"), text(run.json, "id"));
    }

    void absoluteNextNamesTheServer()
    {
        // Ten to a page makes the 30 seeded runs span several pages, so the first one has a next
        // link.
        QVERIFY(m_platform.changeListSettings({{"next_links", "absolute"}, {"page_size", 10}}));
        const auto first = call("GET", QStringLiteral("/api/industry/production/runs/"));
        QVERIFY2(text(first.json, "next").startsWith(m_platform.baseUrl() + QStringLiteral("/api/industry/production/runs/")),
                 qPrintable(text(first.json, "next")));
        // The whole link goes in where other calls give a path, so request() has to accept both
        // forms.
        const auto second = call("GET", text(first.json, "next"));
        QCOMPARE(second.status, 200);
        QCOMPARE(second.json.value("results", Json::array()).size(), std::size_t(10));
        // The server is shared, so the list settings are set again for the tests that follow.
        QVERIFY(m_platform.changeListSettings({{"next_links", "relative"}, {"page_size", 100}}));
    }

    void documentsAreA4Pdfs()
    {
        const Json order = orderByReference(QStringLiteral("DO-0001"));
        const Json stay = call("GET", QStringLiteral("/api/industry/accommodation/stays/?q=")).json.at("results").at(0);
        const Json run = call("GET", QStringLiteral("/api/industry/production/runs/")).json.at("results").at(0);
        // Each path is one printed document, and the failure text names the path because all five
        // go through the same check.
        for (const QString &path : {QStringLiteral("/api/industry/dining/orders/%1/ticket/").arg(text(order, "id")),
                                    QStringLiteral("/api/industry/dining/report/?download=pdf"),
                                    QStringLiteral("/api/industry/accommodation/stays/%1/statement/").arg(text(stay, "id")),
                                    QStringLiteral("/api/industry/accommodation/report/?branch=") + m_branch,
                                    QStringLiteral("/api/industry/production/runs/%1/document/").arg(text(run, "id"))}) {
            const auto reply = call("GET", path);
            QCOMPARE(reply.status, 200);
            QVERIFY2(isA4Pdf(reply.body), qPrintable(path));
        }
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(HospitalityPlatformTest)
#include "tst_hospitality_platform.moc"
