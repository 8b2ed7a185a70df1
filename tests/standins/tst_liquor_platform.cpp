#include <QTest>
#include <QUuid>

#include "support/standin_platform.h"

// The stand-in platform's wines and spirits paths in Lakeside Cafe: who may do what, writes done
// once per client id, the life of a blind count with its hidden balances, packs into stock,
// losses and the till's age check policy.
namespace {

// Ends in a slash, so the paths added to it start without one.
const QString Liquor = QStringLiteral("/api/industry/liquor/");

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

}  // namespace

class LiquorPlatformTest : public QObject {
    Q_OBJECT

    StandinPlatform m_platform;
    // Ready-made headers for the two users; each call names the one it acts as.
    StandinPlatform::Headers m_admin;
    StandinPlatform::Headers m_cashier;
    QString m_branch;
    Json m_lager;  // product
    // The id of the cashier's staff record, which a new count takes as its counter.
    QString m_cashierStaff;

    StandinPlatform::Reply call(const StandinPlatform::Headers &as, const QByteArray &method, const QString &path,
                                const Json &body = Json())
    {
        return m_platform.request(method, path, body, as);
    }

    // The token has to come first, because it is needed to look up the cafe's business id; the
    // headers carry both.
    StandinPlatform::Headers headersOf(const QString &user, const QString &password)
    {
        const QString access = json::textAt(m_platform.signIn(user, password), "access");
        return StandinPlatform::authHeaders(access, m_platform.businessId(access, QStringLiteral("Lakeside Cafe")));
    }

    // Lists arrive either as a bare array or wrapped in "results", and this accepts both. It
    // returns a copy, so a range-for can walk the rows after the temporary reply is gone.
    Json results(const StandinPlatform::Reply &reply) { return reply.json.is_array() ? reply.json : json::at(reply.json, "results"); }

    QString stockOf(const Json &product)
    {
        const Json rows = results(call(m_admin, "GET", QStringLiteral("/api/stock/?product=%1&branch=%2").arg(json::textAt(product, "id"), m_branch)));
        return rows.empty() ? QString() : json::textAt(rows[0], "quantity");
    }

    // Opens a count at the branch as the admin, with the cashier named as its counter, and returns
    // the new count with its lines.
    Json startCount()
    {
        const StandinPlatform::Reply started = call(m_admin, "POST", Liquor + "start-count/",
                                                    {{"id", json::toStd(newId())}, {"branch", json::toStd(m_branch)},
                                                     {"counter", json::toStd(m_cashierStaff)}});
        // QCOMPARE leaves its function with a plain return, which a function returning Json can't
        // contain, so it sits in a lambda. A failure is recorded, but startCount still goes on and
        // returns the body.
        [&] { QCOMPARE(started.status, 201); }();
        return started.json;
    }

    // Every line of the count entered at its expected balance, except the lager line at quantity.
    Json entry(const Json &count, const QString &lagerQuantity, const Json &expected)
    {
        Json lines = Json::array();
        for (const Json &line : count.at("lines")) {
            // A line that has no match in the expected list is entered as 0. Both uses below pass
            // an empty list, so there every line but the lager's is 0.
            QString quantity = QStringLiteral("0");
            for (const Json &known : expected) {
                if (known.at("id") == line.at("id"))
                    quantity = json::textAt(known, "expected");
            }
            // Comes after the lookup so that the given lager quantity wins over a known balance.
            if (line.at("product") == m_lager.at("id"))
                quantity = lagerQuantity;
            lines.push_back({{"id", line.at("id")}, {"quantity", json::toStd(quantity)}});
        }
        // Each entry gets an id of its own, so a second one is judged as a new request and not as
        // a repeat of the first.
        return {{"id", json::toStd(newId())}, {"lines", lines}};
    }

private Q_SLOTS:
    // The admin's headers must exist before the lookups, which are made with them.
    void initTestCase()
    {
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorText()));
        m_admin = headersOf(QStringLiteral("admin"), QStringLiteral("admin123"));
        m_cashier = headersOf(QStringLiteral("cashier"), QStringLiteral("cashier123"));
        m_branch = json::textAt(results(call(m_admin, "GET", QStringLiteral("/api/branches/")))[0], "id");
        // The product is kept whole, as tests need its id both as JSON and as text. The page size
        // is meant to bring the products in one answer.
        for (const Json &product : results(call(m_admin, "GET", QStringLiteral("/api/products/?page_size=1000")))) {
            if (json::textAt(product, "name") == QLatin1String("Lake Lager 500 ml"))
                m_lager = product;
        }
        for (const Json &member : results(call(m_admin, "GET", QStringLiteral("/api/staff/")))) {
            if (json::textAt(member, "user_name") == QLatin1String("cashier"))
                m_cashierStaff = json::textAt(member, "id");
        }
        // A missing product or staff record stops the run here instead of failing later in each
        // test that uses it.
        QVERIFY(!m_lager.is_null() && !m_cashierStaff.isEmpty());
    }

    void seedShowsTheCafeBar()
    {
        // Read as the cashier, so this also shows that the cashier may see items and packs.
        QCOMPARE(results(call(m_cashier, "GET", Liquor + "items/")).size(), 4u);
        QCOMPARE(results(call(m_cashier, "GET", Liquor + "packs/")).size(), 2u);
        const Json summary = call(m_admin, "GET", Liquor + "summary/?branch=" + m_branch).json;
        QCOMPARE(json::at(summary, "daily_sales").size(), 7u);
        // Holds for the seed alone, so it has to run before the test that records a loss.
        QCOMPARE(json::at(summary, "losses").size(), 2u);
        QVERIFY(!json::at(summary, "top_products").empty());
        const Json policy = call(m_admin, "GET", Liquor + "policy/?branch=" + m_branch).json;
        QCOMPARE(json::at(policy, "hours").size(), 7u);
        QCOMPARE(results(call(m_admin, "GET", Liquor + "lots/?branch=" + m_branch)).size(), 1u);
        QStringList statuses;
        for (const Json &count : results(call(m_admin, "GET", Liquor + "counts/?branch=" + m_branch)))
            statuses.append(json::textAt(count, "status"));
        // The list may hold other counts too; what matters is that one is being counted and one is
        // waiting for approval.
        QVERIFY(statuses.contains(QStringLiteral("counting")) && statuses.contains(QStringLiteral("submitted")));
    }

    // Each row becomes one run of rolesAndRefusals. The values must follow the order and types of
    // the columns; a plain literal is stored as a QString, so the method is wrapped in QByteArray
    // by hand.
    void rolesAndRefusals_data()
    {
        QTest::addColumn<bool>("asCashier");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<Json>("body");
        QTest::addColumn<int>("status");
        // An incomplete body on purpose: the cashier gets 403 and not 400, so the missing right is
        // what decides the answer.
        const Json noBranch = {{"id", "x"}};
        // A path that ends in "=" gets the real branch id added by the test.
        QTest::newRow("cashier reads no summary") << true << QByteArray("GET") << "summary/?branch=" << Json() << 403;
        QTest::newRow("cashier sets no policy") << true << QByteArray("POST") << "policy/" << noBranch << 403;
        QTest::newRow("cashier starts no count") << true << QByteArray("POST") << "start-count/" << noBranch << 403;
        QTest::newRow("cashier records no loss") << true << QByteArray("POST") << "loss/" << noBranch << 403;
        // Doesn't end in "=", so the unknown branch goes out as written.
        QTest::newRow("summary needs a branch") << false << QByteArray("GET") << "summary/?branch=elsewhere" << Json() << 400;
        // "B" and "LAGER" in the bodies are marks that the test swaps for the real ids before it
        // sends them.
        QTest::newRow("item of no product") << false << QByteArray("POST") << "items/"
                                           << Json{{"id", "i-1"}, {"branch", "B"}, {"product", nullptr}} << 400;
        // A factor of 1 would make the pack the same as a single bottle.
        QTest::newRow("pack of one bottle") << false << QByteArray("POST") << "packs/"
                                           << Json{{"id", "p-1"}, {"branch", "B"}, {"product", "LAGER"}, {"label", "Single"},
                                                   {"factor", "1"}, {"barcode", "7000000000011"}} << 400;
        // The closing time is well formed, which leaves "5pm" as the reason for the refusal.
        QTest::newRow("hours not HH:MM") << false << QByteArray("POST") << "policy/"
                                         << Json{{"id", "h-1"}, {"branch", "B"}, {"age_check", true}, {"minimum_age", "18"},
                                                 {"bar_mode", false}, {"hours", {{"0", {"5pm", "20:30"}}}}} << 400;
    }
    void rolesAndRefusals()
    {
        QFETCH(bool, asCashier);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(Json, body);
        QFETCH(int, status);
        if (path.endsWith(QLatin1Char('=')))
            path += m_branch;
        // The marks are swapped in the body's text, which reaches them at any depth, and the
        // result is parsed again below.
        std::string text = body.dump();
        // The quotes are part of the search, so a mark matches a whole string and not a letter
        // inside a key or a longer value.
        for (const auto &[from, to] : {std::pair{std::string("\"B\""), "\"" + m_branch.toStdString() + "\""},
                                       std::pair{std::string("\"LAGER\""), "\"" + json::textAt(m_lager, "id").toStdString() + "\""}}) {
            // Searches from the start after each swap, which ends because the id put in is not the
            // mark itself.
            for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from))
                text.replace(at, from.size(), to);
        }
        const StandinPlatform::Reply reply = call(asCashier ? m_cashier : m_admin, method, Liquor + path,
                                                  body.is_null() ? Json() : Json::parse(text));
        QCOMPARE(reply.status, status);
    }

    // Same id and body: the first answer again; same id, other body: 409.
    void writesHappenOncePerId()
    {
        const Json body = {{"id", json::toStd(newId())}, {"branch", json::toStd(m_branch)}, {"product", m_lager.at("id")},
                           {"lot", ""}, {"quantity", "1"}, {"reason", "Cracked bottle"}};
        // Taken before the first post, so the check at the end covers all three requests together.
        const QString before = stockOf(m_lager);
        const StandinPlatform::Reply first = call(m_admin, "POST", Liquor + "loss/", body);
        QCOMPARE(first.status, 201);
        const StandinPlatform::Reply again = call(m_admin, "POST", Liquor + "loss/", body);
        QCOMPARE(again.status, 201);
        // The whole answer is compared, so a second loss with an id or time of its own would show
        // up.
        QVERIFY(again.json == first.json);
        // The copy keeps the id, and the changed quantity alone turns the repeat into a conflict.
        Json other = body;
        other["quantity"] = "2";
        QCOMPARE(call(m_admin, "POST", Liquor + "loss/", other).status, 409);
        // Three requests, one bottle gone: neither the replay nor the conflict touched stock.
        QCOMPARE(stockOf(m_lager).toDouble(), before.toDouble() - 1);
        // More than the branch holds is refused with the quantity's text.
        other["id"] = json::toStd(newId());
        // The new id set above matters, as the used one would answer 409 before the quantity came
        // into it.
        other["quantity"] = "100000";
        const StandinPlatform::Reply tooMany = call(m_admin, "POST", Liquor + "loss/", other);
        QCOMPARE(tooMany.status, 400);
        QVERIFY(json::at(tooMany.json, "quantity").is_array());
    }

    // Receives three crates and checks that stock and unit cost are kept per bottle while the
    // total follows the crates.
    void receivedPacksBecomeBaseUnits()
    {
        Json crate;
        for (const Json &pack : results(call(m_admin, "GET", Liquor + "packs/"))) {
            if (json::textAt(pack, "name") == QLatin1String("Crate of 24"))
                crate = pack;
        }
        Json supplier;
        for (const Json &each : results(call(m_admin, "GET", QStringLiteral("/api/suppliers/")))) {
            if (json::textAt(each, "name") == QLatin1String("Coast Beverages"))
                supplier = each;
        }
        // Without this check, a renamed pack or supplier would show up as an exception from at()
        // in the request below.
        QVERIFY(!crate.is_null() && !supplier.is_null());
        const double before = stockOf(m_lager).toDouble();
        const StandinPlatform::Reply received = call(m_admin, "POST", Liquor + "receive/",
                                                     {{"id", json::toStd(newId())}, {"branch", json::toStd(m_branch)},
                                                      {"supplier", supplier.at("id")}, {"pack", crate.at("id")},
                                                      {"quantity", "3"}, {"pack_cost", "4100"}, {"batch_number", ""},
                                                      {"expires_on", ""}});
        QCOMPARE(received.status, 201);
        // 3 crates of 24 are 72 bottles.
        QCOMPARE(stockOf(m_lager).toDouble(), before + 72);
        // The cost is given per crate: 3 x 4100 = 12300.00.
        QCOMPARE(json::textAt(received.json, "total"), QStringLiteral("12300.00"));
        // 4100 / 24 = 170.8333 for a bottle, kept to four decimals.
        QCOMPARE(json::textAt(json::at(received.json, "lines")[0], "unit_cost"), QStringLiteral("170.8333"));
        QCOMPARE(json::textAt(received.json, "supplier_name"), QStringLiteral("Coast Beverages"));
    }

    // The balance stays hidden while counting, and from the cashier always; approval posts the
    // difference to stock; a posted count takes no entry and no cancellation.
    void blindCountLife()
    {
        // Goes through one count from start to approval and then a second one that is cancelled.
        // The steps depend on each other, since each refusal rests on the state the step before it
        // left behind.
        const Json started = startCount();
        QCOMPARE(json::textAt(started, "status"), QStringLiteral("counting"));
        // The admin started the count and still gets no balance; unit_cost is left out altogether
        // and not just null.
        for (const Json &line : started.at("lines"))
            QVERIFY(line.at("expected").is_null() && !line.contains("unit_cost"));
        // An entry without lines is refused, and the count stays open for the real entry further
        // down.
        QCOMPARE(call(m_admin, "POST", Liquor + "counts/" + json::textAt(started, "id") + "/enter/",
                      {{"id", json::toStd(newId())}, {"lines", Json::array()}}).status, 400);

        // The cashier counts two bottles fewer lager than the books hold.
        const QString held = stockOf(m_lager);
        Json lagerLine;
        for (const Json &line : started.at("lines")) {
            if (line.at("product") == m_lager.at("id"))
                lagerLine = line;
        }
        // The text must be a whole number, as toLongLong() gives 0 for one with decimals. With 96
        // held, for example, 94 would be entered.
        const QString counted = QString::number(held.toLongLong() - 2);
        const Json body = entry(started, counted, Json::array());
        const StandinPlatform::Reply entered = call(m_cashier, "POST", Liquor + "counts/" + json::textAt(started, "id") + "/enter/", body);
        QCOMPARE(entered.status, 200);
        QCOMPARE(json::textAt(entered.json, "status"), QStringLiteral("submitted"));
        // Submitting the count doesn't reveal anything to the cashier: balance, variance and cost
        // are all null in the answer.
        for (const Json &line : entered.json.at("lines"))
            QVERIFY(line.at("expected").is_null() && line.at("variance").is_null() && line.at("cost").is_null());
        // The same count is now read as the admin, who sees the figures once it has been
        // submitted.
        Json reviewed;
        for (const Json &count : results(call(m_admin, "GET", Liquor + "counts/?branch=" + m_branch))) {
            if (count.at("id") == started.at("id"))
                reviewed = count;
        }
        for (const Json &line : reviewed.at("lines")) {
            if (line.at("id") == lagerLine.at("id")) {
                QCOMPARE(json::textAt(line, "expected"), held);
                // Counted minus expected, so two missing bottles give a negative number.
                QCOMPARE(json::textAt(line, "variance"), QStringLiteral("-2"));
            }
        }
        // The entry has a new id, so the 409 means that a submitted count takes no second entry.
        QCOMPARE(call(m_cashier, "POST", Liquor + "counts/" + json::textAt(started, "id") + "/enter/", entry(started, "1", Json::array())).status, 409);

        const Json review = {{"id", json::toStd(newId())}, {"branch", json::toStd(m_branch)}, {"count", started.at("id")},
                             {"reason", "Agreed"}};
        QCOMPARE(call(m_admin, "POST", Liquor + "approve-count/", review).status, 201);
        // Approval brings stock to the counted figure. It is compared as text, so the format has
        // to match as well.
        QCOMPARE(stockOf(m_lager), counted);
        Json cancel = review;
        // The approval's id is already used; with a new one, the 409 below comes from the count
        // being posted.
        cancel["id"] = json::toStd(newId());
        QCOMPARE(call(m_admin, "POST", Liquor + "cancel-count/", cancel).status, 409);

        // A running count is cancelled for a recount; a reason is required.
        const Json recount = startCount();
        // A reason made up of a space alone counts as missing.
        cancel = {{"id", json::toStd(newId())}, {"branch", json::toStd(m_branch)}, {"count", recount.at("id")}, {"reason", " "}};
        QCOMPARE(call(m_admin, "POST", Liquor + "cancel-count/", cancel).status, 400);
        cancel["reason"] = "Delivery arrived mid-count";
        cancel["id"] = json::toStd(newId());
        const StandinPlatform::Reply cancelled = call(m_admin, "POST", Liquor + "cancel-count/", cancel);
        QCOMPARE(cancelled.status, 201);
        QCOMPARE(json::textAt(cancelled.json, "status"), QStringLiteral("cancelled"));
        // A cancelled count is closed as well and can't be approved afterwards.
        QCOMPARE(call(m_admin, "POST", Liquor + "approve-count/", {{"id", json::toStd(newId())}, {"branch", json::toStd(m_branch)},
                                                                  {"count", recount.at("id")}, {"reason", ""}}).status, 409);
    }

    // The till's age check covers the drinks marked alcoholic, under the branch's policy.
    void checkoutPolicyFollowsTheDesk()
    {
        // The policy is read as the cashier, who works the till, although that user may not change
        // it.
        const Json policy = call(m_cashier, "GET", QStringLiteral("/api/industry/liquor/checkout-policy/?branch=") + m_branch).json;
        // Compared with a JSON true, so the text "true" or a 1 would fail.
        QVERIFY(json::at(policy, "age_check") == Json(true));
        QCOMPARE(json::textAt(policy, "minimum_age"), QStringLiteral("18"));
        QCOMPARE(json::at(policy, "products").size(), 3u);  // tonic water is not alcoholic
        // Runs after the checks on the seeded age of 18, because it replaces that policy for the
        // branch.
        QCOMPARE(call(m_admin, "POST", Liquor + "policy/",
                      {{"id", json::toStd(newId())}, {"branch", json::toStd(m_branch)}, {"age_check", true},
                       {"minimum_age", "21"}, {"licence_reference", "NVS/1"}, {"licence_expires", "2027-01-31"},
                       {"bar_mode", true}, {"hours", Json::object()}}).status, 201);
        // Reading again as the cashier shows that the admin's change reaches the till.
        QCOMPARE(json::textAt(call(m_cashier, "GET", QStringLiteral("/api/industry/liquor/checkout-policy/?branch=") + m_branch).json,
                              "minimum_age"), QStringLiteral("21"));
    }
};

// Runs on a QCoreApplication, as nothing here needs a window or a screen. The .moc include below
// it is required for a Q_OBJECT class declared in a .cpp file.
QTEST_GUILESS_MAIN(LiquorPlatformTest)
#include "tst_liquor_platform.moc"
