#include <QDateTime>
#include <QSet>
#include <QTest>
#include <QUuid>

#include "base/net/http_address.h"
#include "base/util/decimal.h"
#include "support/standin_platform.h"

// The stand-in platform's hire desk: the sample fleet and agreements, reservations made once per
// id, the agreement's state rules, security, settlement by a till's sale (posted or replayed
// from the engine), fleet transfers and the charge service.
class PlatformRentalsTest : public QObject {
    Q_OBJECT
private:
    // Sent both when the replay grant is requested and with the replayed commands, so the two ends
    // of that exchange name the same device.
    static constexpr const char *Device = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    const QString Base = QStringLiteral("/api/industry/rentals/");

    StandinPlatform m_platform;
    QString m_admin;
    QString m_cashier;
    QString m_shop;
    // Kept in the order the server lists them, since tests pick a branch by index 0 or 1. This
    // address answers with a plain array, unlike the lists read through all(), which sit under
    // "results".
    Json m_branches;

    using Reply = StandinPlatform::Reply;

    // A path with a leading slash is used as it stands and any other is joined to Base, so
    // "assets/" becomes "/api/industry/rentals/assets/". Requests go out as the administrator
    // unless cashier is true.
    Reply call(const QByteArray &method, const QString &path, const Json &body = Json(), bool cashier = false)
    {
        return m_platform.request(method, path.startsWith(QLatin1Char('/')) ? path : Base + path, body,
                                  StandinPlatform::authHeaders(cashier ? m_cashier : m_admin, m_shop));
    }
    static QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
    static QString text(const Json &value, const char *key) { return json::textAt(value, key); }
    // Converts to UTC so the text ends in Z and means the same instant in whatever zone the tests
    // run. Milliseconds are kept, matching the format used to read due_at back.
    static std::string iso(const QDateTime &at) { return at.toUTC().toString(Qt::ISODateWithMs).toStdString(); }
    QString branchId(int index) const { return text(m_branches.at(index), "id"); }

    // Joins the page size with & when the path already has a query: "fleet-transfers/?active=true"
    // gains "&page_size=1000". One page is read and next links are not followed. A reply object
    // without "results" gives an empty array, on which a caller's at(0) throws.
    Json all(const QString &path)
    {
        const Reply reply = call("GET", path + (path.contains(QLatin1Char('?')) ? "&" : "?") + "page_size=1000");
        return reply.json.value("results", Json::array());
    }
    // Returns the first match, or a null value when there is none; calling at() on that null
    // throws, so a missing sample record stops the test there.
    Json byKey(const Json &records, const char *key, const QString &value)
    {
        for (const Json &record : records) {
            if (text(record, key) == value)
                return record;
        }
        return Json();
    }
    // Reads the list again on each call, so the revision and status are those after the latest
    // change.
    Json asset(const QString &tag) { return byKey(all(QStringLiteral("assets/")), "tag", tag); }
    Json contract(const QString &id) { return call("GET", QStringLiteral("contracts/%1/").arg(id)).json; }
    // Picks by position in the customer list, so reserve(), which asks for index 20, needs at
    // least 21 sample customers.
    Json customerId(int index)
    {
        return all(QStringLiteral("/api/customers/")).at(index).at("id");
    }

    // The caller supplies the contract id so that it can send the same reservation twice. Tags are
    // turned into asset ids by lookup, and a tag the fleet lacks throws before anything is posted.
    Reply reserve(const QString &id, const QStringList &tags, int branch, const QDateTime &start, const QDateTime &due)
    {
        Json assets = Json::array();
        for (const QString &tag : tags)
            assets.push_back(asset(tag).at("id"));
        Json body = Json::object();
        body["id"] = json::toStd(id);
        body["branch"] = json::toStd(branchId(branch));
        body["customer"] = customerId(20);
        body["assets"] = assets;
        body["starts_at"] = iso(start);
        body["due_at"] = iso(due);
        body["notes"] = "";
        return call("POST", QStringLiteral("contracts/"), body);
    }
    // Reads the contract first because the request must carry its current revision, and makes a
    // new operation id so that two calls are not taken for one. The caller gives just the fields
    // particular to the action.
    Reply act(const QString &id, const char *action, Json body, bool cashier = false)
    {
        const Json current = contract(id);
        Json request = Json::object();
        request["operation_id"] = json::toStd(newId());
        request["revision"] = current.value("revision", 0);
        // Copied last, so a revision or operation id in the caller's body would replace the ones
        // set above.
        for (const auto &[key, value] : body.items())
            request[key] = value;
        return call("POST", QStringLiteral("contracts/%1/%2/").arg(id, QString::fromLatin1(action)), request, cashier);
    }
    // Amounts travel as text, so a value such as "1.005" reaches the server unrounded. Without a
    // shift argument the field is sent as null, which is what the refused cash case relies on.
    Reply security(const QString &id, const char *kind, const char *amount, const char *method, const char *reference,
                   const Json &shift = Json())
    {
        Json body = Json::object();
        body["id"] = json::toStd(newId());
        body["kind"] = kind;
        body["amount"] = amount;
        body["method"] = method;
        body["reference"] = reference;
        body["shift"] = shift;
        return call("POST", QStringLiteral("contracts/%1/deposits/").arg(id), body);
    }
    // Builds a sale of one line, quantity 1, at the price in the hire's charge_line, so the whole
    // hire is billed as a single item. An empty deposit or cash string leaves that payment out;
    // the caller must make the payments add up.
    Json saleFor(const Json &hire, const QString &deposit, const QString &cash)
    {
        const Json &line = hire.at("charge_line");
        Json sale = Json::object();
        sale["id"] = json::toStd(newId());
        sale["branch"] = hire.at("branch");
        sale["customer"] = hire.at("customer");
        sale["lines"] = Json::array({Json{{"product", line.at("product")}, {"quantity", "1"},
                                          {"unit_price", line.at("unit_price")}}});
        sale["payments"] = Json::array();
        if (!deposit.isEmpty())
            sale["payments"].push_back(Json{{"method", "deposit"}, {"amount", json::toStd(deposit)}});
        if (!cash.isEmpty())
            sale["payments"].push_back(Json{{"method", "cash"}, {"amount", json::toStd(cash)}});
        sale["rental_contract"] = hire.at("id");
        return sale;
    }
    // A hire of one period from now, returned at once with a damage charge of 100.
    QString returnedHire(int branch, const QStringList &tags, const char *held)
    {
        const QString id = newId();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // An empty id tells the caller that the reservation was refused, so callers check for it
        // before they read the contract.
        if (reserve(id, tags, branch, now, now.addSecs(3600)).status != 201)
            return QString();
        // Bank security needs a reference, as stateRulesRefuseWrongActions() shows, so one is
        // given.
        security(id, "received", held, "bank", "EFT 1");
        act(id, "handover", Json{{"note", "Out"}});
        // Assets come back line by line, and act() fetches the revision again for each, so an
        // earlier return does not make the next one stale. The damage charge is per line: two tags
        // would add 200, not 100.
        const Json lines = contract(id).at("lines");
        for (const Json &line : lines)
            act(id, "return", Json{{"note", "Back"}, {"line", line.at("id")}, {"damage_charge", "100"}, {"maintenance", false}});
        return id;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The steps depend on one another: sign-in needs a running server, the shop lookup needs
        // the administrator's token, and call() needs both token and shop. If a check fails here,
        // Qt Test runs none of the test slots.
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorText()));
        m_admin = text(m_platform.signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword), "access");
        m_cashier = text(m_platform.signIn(StandinPlatform::cashierUsername, StandinPlatform::cashierPassword), "access");
        m_shop = m_platform.businessId(m_admin, StandinPlatform::sampleShopName);
        m_branches = call("GET", QStringLiteral("/api/branches/")).json;
        QCOMPARE(m_branches.size(), std::size_t(2));
    }

    // Has to stay ahead of the tests that reserve and dispatch, because it counts sample records
    // exactly; dispatchIsConfirmedAtTheOtherBranch() adds a fleet transfer that would break the
    // count of two.
    void sampleShowsEveryState()
    {
        const Json workspace = call("GET", QStringLiteral("/api/industry/workspace/")).json;
        const Json &modules = workspace.at("branch_modules");
        // The module list is turned into text and searched, so the check does not depend on the
        // order of its entries.
        QVERIFY(json::toText(modules.at(json::toStd(branchId(0)))).contains(QStringLiteral("rentals")));
        QVERIFY(json::toText(modules.at(json::toStd(branchId(1)))).contains(QStringLiteral("rentals")));
        QVERIFY(!json::toText(modules.at(json::toStd(branchId(1)))).contains(QStringLiteral("returnables")));

        QSet<QString> statuses;
        bool dueSoon = false;
        bool amended = false;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const Json &hire : all(QStringLiteral("contracts/"))) {
            statuses.insert(text(hire, "status"));
            const QDateTime due = QDateTime::fromString(text(hire, "due_at"), Qt::ISODateWithMs);
            // Looks for a hire still out that falls due within the coming hour: one due in 59
            // minutes counts, one due in 61 minutes or already late does not.
            dueSoon = dueSoon || (text(hire, "status") == QLatin1String("checked_out") && due > now && due < now.addSecs(3600));
            amended = amended || hire.value("amendment_count", 0) > 0;
        }
        // Comparing whole sets fails on an unexpected status as well as on a missing one.
        QCOMPARE(statuses, (QSet<QString>{"reserved", "checked_out", "returned", "closed", "cancelled"}));
        QVERIFY(dueSoon);
        QVERIFY(amended);

        QSet<QString> periods;
        QSet<QString> assetStates;
        for (const Json &unit : all(QStringLiteral("assets/"))) {
            periods.insert(text(unit, "billing_period"));
            assetStates.insert(text(unit, "status"));
        }
        QCOMPARE(periods, (QSet<QString>{"hour", "day", "week", "30_days"}));
        // Other asset states may occur beside these two, so membership is tested here rather than
        // equality.
        QVERIFY(assetStates.contains(QStringLiteral("maintenance")) && assetStates.contains(QStringLiteral("retired")));
        QCOMPARE(all(QStringLiteral("fleet-transfers/")).size(), std::size_t(2));
        QCOMPARE(all(QStringLiteral("fleet-transfers/?active=true")).size(), std::size_t(1));
    }

    void reservationIsMadeOncePerId()
    {
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(20);
        const QString id = newId();
        // 26 hours is one full day and two hours of a second, which is why two periods are billed
        // below.
        const Reply made = reserve(id, {QStringLiteral("PW-01")}, 1, start, start.addSecs(26 * 3600));
        QCOMPARE(made.status, 201);
        QCOMPARE(text(made.json, "status"), QStringLiteral("reserved"));
        // "rate"-only records are billed like any other: 2 started days of 900.
        QCOMPARE(text(made.json.at("quote"), "hire"), QStringLiteral("1800.00"));
        QCOMPARE(made.json.at("lines").at(0).value("billed_periods", 0), 2);
        QCOMPARE(text(made.json.at("charge_line"), "unit_price"), QStringLiteral("1800.00"));

        // The same id with an identical body gets the first answer again, marked by the replay
        // header. The start variable is reused because a freshly read time would change the body.
        // With the same id but a due time of one hour, the request counts as a conflict and gets
        // 409.
        const Reply again = reserve(id, {QStringLiteral("PW-01")}, 1, start, start.addSecs(26 * 3600));
        QCOMPARE(again.status, 201);
        QCOMPARE(again.header("X-Idempotent-Replay"), QByteArray("true"));
        QCOMPARE(reserve(id, {QStringLiteral("PW-01")}, 1, start, start.addSecs(3600)).status, 409);

        // Begins one hour into the 26 hours already booked, under a new id, so the clash is over
        // the asset and not over the id.
        const Reply overlap = reserve(newId(), {QStringLiteral("PW-01")}, 1, start.addSecs(3600), start.addDays(3));
        QCOMPARE(overlap.status, 400);
        QVERIFY(json::toText(overlap.json.at("assets")).contains(QStringLiteral("already booked")));
        // Day 5 lies clear of the existing booking, so what is wrong here is the due time falling
        // before the start.
        QCOMPARE(reserve(newId(), {QStringLiteral("PW-01")}, 1, start.addDays(5), start.addDays(4)).status, 400);
        const Reply retired = reserve(newId(), {QStringLiteral("CM-01")}, 0, start, start.addDays(1));
        QCOMPARE(retired.status, 400);
    }

    void stateRulesRefuseWrongActions()
    {
        // One reading of the list serves the whole test, because every request below is expected
        // to be refused and so no hire changes status.
        const Json hires = all(QStringLiteral("contracts/"));
        const auto idOf = [&](const char *status) { return text(byKey(hires, "status", QString::fromLatin1(status)), "id"); };
        // The last argument sends this as the cashier, so the answer is 403 for the role, while
        // the administrator's requests below fail with 400 for the hire's state.
        QCOMPARE(act(idOf("reserved"), "cancel", Json{{"note", "x"}}, true).status, 403);
        QCOMPARE(act(idOf("reserved"), "return", Json{{"note", "x"}}).status, 400);
        QCOMPARE(act(idOf("returned"), "handover", Json{{"note", "x"}}).status, 400);

        // Built by hand because act() would fill in the current revision; revision 0 stands for an
        // out-of-date copy and must give 409.
        Json stale = Json{{"operation_id", json::toStd(newId())}, {"revision", 0}, {"note", "x"}};
        QCOMPARE(call("POST", QStringLiteral("contracts/%1/handover/").arg(idOf("reserved")), stale).status, 409);

        // The refund is far above what the hire holds, and the error has to be filed under the
        // amount field.
        const Reply refund = security(idOf("closed"), "refunded", "999999", "bank", "EFT 9");
        QCOMPARE(refund.status, 400);
        QVERIFY(refund.json.contains("amount"));
        // Cash security has to belong to a shift. The reference is empty too, but the field
        // checked in the answer is the shift.
        const Reply cash = security(idOf("reserved"), "received", "100", "cash", "");
        QCOMPARE(cash.status, 400);
        QVERIFY(cash.json.contains("shift"));
        const Reply noReference = security(idOf("reserved"), "received", "100", "bank", "");
        QCOMPARE(noReference.status, 400);
        QVERIFY(noReference.json.contains("reference"));
        // The reference is present this time, leaving the third decimal place as the reason for
        // refusal.
        QCOMPARE(security(idOf("reserved"), "received", "1.005", "bank", "EFT 3").status, 400);
    }

    void extensionOfOverdueHireIsRefused()
    {
        const QString id = newId();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Starts two hours ago and falls due a minute ago, so the hire is already overdue when
        // handed over. The return then comes a little over a minute late, which still counts as
        // one started late day.
        QCOMPARE(reserve(id, {QStringLiteral("SC-01")}, 1, now.addSecs(-7200), now.addSecs(-60)).status, 201);
        QCOMPARE(act(id, "handover", Json{{"note", "Out late"}}).status, 200);
        const Reply refused = act(id, "extend", Json{{"reason", "More"}, {"due_at", iso(now.addDays(2))}});
        QCOMPARE(refused.status, 400);
        // Checks just the opening sentence, so the rest of the message can change freely.
        QVERIFY(text(refused.json, "detail").startsWith(QStringLiteral("This hire is overdue.")));
        const Json line = contract(id).at("lines").at(0);
        QCOMPARE(act(id, "return", Json{{"note", "Back"}, {"line", line.at("id")}, {"damage_charge", "0"}, {"maintenance", false}}).status,
                 200);
        const Json returned = contract(id);
        QCOMPARE(text(returned, "status"), QStringLiteral("returned"));
        // One started late day at 900.
        QCOMPARE(text(returned.at("quote"), "late"), QStringLiteral("900.00"));
        // The return was made last and is listed first, so the newest entry leads. The count is
        // exact: an extra entry, for instance for the refused extension, would fail it.
        const Json history = call("GET", QStringLiteral("contracts/%1/amendments/").arg(id)).json;
        QCOMPARE(text(history.at("results").at(0), "kind"), QStringLiteral("return"));
        QCOMPARE(history.value("count", 0), 2);
    }

    void tillSaleSettlesReturnedHire()
    {
        const QString id = returnedHire(1, {QStringLiteral("HD-02")}, "200");
        QVERIFY(!id.isEmpty());
        const Json hire = contract(id);
        QCOMPARE(text(hire, "status"), QStringLiteral("returned"));
        // One hour at 200 and a damage charge of 100, with 200 of security held.
        const QString total = text(hire.at("quote"), "total");
        QCOMPARE(total, QStringLiteral("300.00"));

        // 200.01 and 99.99 still make 300.00, so the sale is fully paid and its one fault is
        // taking a cent more than the 200 held.
        const Reply tooMuch = call("POST", QStringLiteral("/api/sales/"),
                                   saleFor(hire, QStringLiteral("200.01"), QStringLiteral("99.99")));
        QCOMPARE(tooMuch.status, 400);
        QVERIFY(text(tooMuch.json, "payments").contains(QStringLiteral("security held")));
        // A refused sale must leave the hire untouched, and the next step needs that, since it
        // pays for the same hire.
        QCOMPARE(text(contract(id), "status"), QStringLiteral("returned"));

        // 200 of security and 100 in cash cover the 300. That closes the hire, uses up the
        // security and records the sale's id on the contract.
        const Reply paid = call("POST", QStringLiteral("/api/sales/?receipt=inline"),
                                saleFor(hire, QStringLiteral("200"), QStringLiteral("100")));
        QCOMPARE(paid.status, 201);
        const Json closed = contract(id);
        QCOMPARE(text(closed, "status"), QStringLiteral("closed"));
        QCOMPARE(text(closed, "deposit_balance"), QStringLiteral("0.00"));
        QCOMPARE(text(closed, "sale"), text(paid.json, "id"));

        // Paid wholly in cash, so the refusal concerns the hire being settled already and not its
        // empty deposit.
        const Reply twice = call("POST", QStringLiteral("/api/sales/"), saleFor(closed, QString(), total));
        QCOMPARE(twice.status, 400);
        QVERIFY(twice.json.contains("rental_contract"));
        // The lambda takes the contract out of the sale, leaving a deposit payment with no hire to
        // draw the security from.
        const Reply loose = call("POST", QStringLiteral("/api/sales/"),
                                 [&] { Json sale = saleFor(closed, QStringLiteral("10"), QString()); sale.erase("rental_contract"); return sale; }());
        QCOMPARE(loose.status, 400);
    }

    void replayedSaleSettlesReturnedHire()
    {
        // The grant is asked for with the administrator's own headers plus the device token.
        StandinPlatform::Headers user = StandinPlatform::authHeaders(m_admin, m_shop);
        user.append(qMakePair(QByteArray("X-Device-Token"), QByteArray(Device)));
        const Reply grant = m_platform.request("POST", QStringLiteral("/api/native/grant/"), Json::object(), user);
        QCOMPARE(grant.status, 200);
        // Replays carry no user sign-in headers. The grant's whole JSON, encoded as base64, stands
        // in their place beside the shop and the device.
        const StandinPlatform::Headers engine = {{"X-Native-Grant", json::toBytes(grant.json).toBase64()},
                                                 {"X-Business-ID", m_shop.toUtf8()},
                                                 {"X-Device-Token", Device}};
        // Wraps the sale as a recorded request with its method, path and time. The command id is
        // new on each call, so the second sale is not taken for a repeat of the refused one.
        const auto replay = [&](const Json &sale) {
            const Json command = Json{{"id", json::toStd(newId())}, {"method", "POST"}, {"path", "/api/sales/"},
                                      {"occurred_at", iso(QDateTime::currentDateTimeUtc())}, {"body", sale}};
            return m_platform.request("POST", QStringLiteral("/api/native/replay/"), command, engine);
        };

        const QString id = returnedHire(0, {QStringLiteral("DV-01")}, "2000");
        QVERIFY(!id.isEmpty());
        const Json hire = contract(id);
        // A replayed sale meets the till's rules as a posted one does: what the deposit does not
        // pay is paid in cash here (this customer's credit could not carry it).
        const Decimal total = Decimal::parse(text(hire.at("quote"), "total"));
        // Works out the cash from the hire's own total, so the two payments add up whatever the
        // hire costs: a deposit of 2000 leaves the total less 2000.
        const auto cashBeside = [&](int deposit) { return (total - Decimal(deposit)).toString(); };
        // Asks for 5000 against the 2000 held; the hire stays open for the sale that follows.
        const Reply refused = replay(saleFor(hire, QStringLiteral("5000"), cashBeside(5000)));
        QCOMPARE(refused.status, 400);
        QVERIFY(text(refused.json, "payments").contains(QStringLiteral("security held")));
        const Reply applied = replay(saleFor(hire, QStringLiteral("2000"), cashBeside(2000)));
        // Two statuses are involved: 200 says the replay itself was handled, and result_status
        // holds the 201 that the sale would have got if posted directly.
        QCOMPARE(applied.status, 200);
        QCOMPARE(applied.json.value("result_status", 0), 201);
        const Json closed = contract(id);
        QCOMPARE(text(closed, "status"), QStringLiteral("closed"));
        QCOMPARE(text(closed, "deposit_balance"), QStringLiteral("0.00"));
    }

    void dispatchIsConfirmedAtTheOtherBranch()
    {
        const Json speakers = asset(QStringLiteral("PA-01"));
        Json body = Json::object();
        body["id"] = json::toStd(newId());
        body["asset"] = speakers.at("id");
        body["destination"] = json::toStd(branchId(1));
        body["revision"] = speakers.at("revision");
        body["note"] = "Boxed";
        QCOMPARE(call("POST", QStringLiteral("fleet-transfers/"), body).status, 400);  // its own branch
        // The same body and id are sent again with a new destination, so the refused attempt must
        // not have used up the id.
        body["destination"] = json::toStd(branchId(0));
        const Reply sent = call("POST", QStringLiteral("fleet-transfers/"), body);
        QCOMPARE(sent.status, 201);
        QCOMPARE(text(sent.json, "status"), QStringLiteral("dispatched"));
        QCOMPARE(text(asset(QStringLiteral("PA-01")), "status"), QStringLiteral("in_transit"));

        const QString receive = QStringLiteral("fleet-transfers/%1/receive/").arg(text(sent.json, "id"));
        // The revision is the transfer's, not the asset's. All three attempts share one operation
        // id, so neither refusal may count as the operation having been done.
        Json confirm = Json{{"operation_id", json::toStd(newId())}, {"revision", sent.json.at("revision")},
                            {"physical_receipt_confirmed", false}, {"maintenance", true}, {"note", "Arrived"}};
        QCOMPARE(call("POST", receive, confirm).status, 400);
        confirm["physical_receipt_confirmed"] = true;
        QCOMPARE(call("POST", receive, confirm, true).status, 403);
        const Reply received = call("POST", receive, confirm);
        QCOMPARE(received.status, 200);
        QCOMPARE(text(received.json, "status"), QStringLiteral("received"));
        // Receipt, not dispatch, is where the new branch is checked, and the maintenance flag sent
        // above decides that the asset arrives in maintenance instead of ready for hire.
        const Json moved = asset(QStringLiteral("PA-01"));
        QCOMPARE(text(moved, "branch"), branchId(0));
        QCOMPARE(text(moved, "status"), QStringLiteral("maintenance"));
        QVERIFY(call("GET", QStringLiteral("fleet-transfers/%1/document/").arg(text(sent.json, "id"))).body.startsWith("%PDF-"));
    }

    void assetSetUpIsForAdministrators()
    {
        const Json unit = all(QStringLiteral("/api/industry/serials/units/?available=true&branch=%1").arg(branchId(0))).at(0);
        // Has to be read before the asset is made, as it is the baseline for the stock check
        // further down.
        const Json stockBefore = all(QStringLiteral("/api/stock/?branch=%1&product=%2").arg(branchId(0), text(unit, "product"))).at(0);
        Json body = Json::object();
        body["id"] = json::toStd(newId());
        body["branch"] = json::toStd(branchId(0));
        body["tag"] = "LP-01";
        body["name"] = "Loan phone";
        body["description"] = "";
        body["daily_rate"] = "150";
        body["late_daily_rate"] = "200";
        body["billing_period"] = "day";
        body["late_billing_period"] = "day";
        body["required_deposit"] = "5000";
        body["stock_serial"] = unit.at("id");
        // The cashier's refusal must leave no trace, since the administrator then posts the same
        // body with the same id and serial.
        QCOMPARE(call("POST", QStringLiteral("assets/"), body, true).status, 403);
        const Reply made = call("POST", QStringLiteral("assets/"), body);
        QCOMPARE(made.status, 201);
        QCOMPARE(text(made.json, "serial"), text(unit, "serial"));
        // Turning a serial unit into a hire asset takes it out of saleable stock, so a quantity of
        // 12 would now read 11.
        const Json stockAfter = all(QStringLiteral("/api/stock/?branch=%1&product=%2").arg(branchId(0), text(unit, "product"))).at(0);
        QCOMPARE(text(stockAfter, "quantity").toDouble(), text(stockBefore, "quantity").toDouble() - 1);

        // Tried first with revision 0, which is stale and gives 409, then with the revision
        // returned on creation.
        Json rates = Json{{"revision", 0}, {"daily_rate", "160"}, {"late_daily_rate", "210"},
                          {"required_deposit", "5000"}, {"billing_period", "day"}, {"late_billing_period", "week"}};
        QCOMPARE(call("PUT", QStringLiteral("assets/%1/").arg(text(made.json, "id")), rates).status, 409);
        rates["revision"] = made.json.at("revision");
        const Reply changed = call("PUT", QStringLiteral("assets/%1/").arg(text(made.json, "id")), rates);
        QCOMPARE(changed.status, 200);
        QCOMPARE(text(changed.json, "daily_rate"), QStringLiteral("160.00"));

        const Json settings = Json{{"create_service", true}, {"tax_rate", "16"}, {"tax_inclusive", true}};
        const Reply first = call("PUT", QStringLiteral("settings/"), settings);
        // Sending create_service a second time must return the service made the first time, not
        // add another.
        const Reply second = call("PUT", QStringLiteral("settings/"), settings);
        QCOMPARE(first.status, 200);
        QCOMPARE(text(second.json, "service"), text(first.json, "service"));
        QCOMPARE(call("PUT", QStringLiteral("settings/"), settings, true).status, 403);
    }

    void listsFollowTheirNextAddresses_data()
    {
        QTest::addColumn<QString>("links");
        QTest::newRow("relative") << "relative";
        QTest::newRow("absolute") << "absolute";
    }
    void listsFollowTheirNextAddresses()
    {
        QFETCH(QString, links);
        // Two records to a page make the active hires spill over, so there is a next address to
        // look at; this needs at least three of them.
        QVERIFY(m_platform.changeListSettings(Json{{"next_links", json::toStd(links)}, {"page_size", 2}}));
        const Reply first = call("GET", QStringLiteral("contracts/?active=true"));
        // Set back before anything is compared, because a failing QCOMPARE leaves the function at
        // once and later tests would then run with pages of two.
        QVERIFY(m_platform.changeListSettings(Json{{"next_links", "relative"}, {"page_size", 100}}));
        const QString next = text(first.json, "next");
        QCOMPARE(next.startsWith(QStringLiteral("http://")), links == QLatin1String("absolute"));
        // The next address has to keep the caller's filter, or the second page would list hires
        // that are not active.
        QVERIFY(next.contains(QStringLiteral("active=true")) && next.contains(QStringLiteral("page=2")));
    }

    void documentsArePdf()
    {
        const QString hire = text(all(QStringLiteral("contracts/")).at(0), "id");
        QVERIFY(call("GET", QStringLiteral("contracts/%1/document/").arg(hire)).body.startsWith("%PDF-"));
        const Reply summary = call("GET", QStringLiteral("deposit-summary/?download=pdf"));
        QCOMPARE(summary.header("Content-Type"), QByteArray("application/pdf"));
        // trimmed() drops any line break after the end marker, so the check holds with or without
        // one.
        QVERIFY(summary.body.startsWith("%PDF-") && summary.body.trimmed().endsWith("%%EOF"));
    }
};

// Runs under QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(PlatformRentalsTest)
#include "tst_platform_rentals.moc"
