#include <QSet>
#include <QTest>
#include <QUrlQuery>
#include <QUuid>

#include "support/standin_platform.h"

// The stand-in platform's returnable containers: the sample pools and loans, a loan from
// reservation through security, issue and return to refund, pool adjustments, the custody
// search and who may do what.
class PlatformReturnablesTest : public QObject {
    Q_OBJECT
private:
    const QString Base = QStringLiteral("/api/industry/returnables/");

    StandinPlatform m_platform;
    QString m_admin;
    QString m_cashier;
    QString m_shop;

    using Reply = StandinPlatform::Reply;

    Reply call(const QByteArray &method, const QString &path, const Json &body = Json(), bool cashier = false)
    {
        return m_platform.request(method, path.startsWith(QLatin1Char('/')) ? path : Base + path, body,
                                  StandinPlatform::authHeaders(cashier ? m_cashier : m_admin, m_shop));
    }
    static std::string newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }
    static QString text(const Json &value, const char *key) { return json::textAt(value, key); }
    // Searches a newly fetched list, so counts and revision are current. An unknown name gives
    // null, which the first sample checks test for.
    Json pool(const QString &name)
    {
        const Json pools = call("GET", QStringLiteral("pools/")).json.at("results");
        for (const Json &entry : pools) {
            if (text(entry, "name") == name)
                return entry;
        }
        return Json();
    }
    // The loan is found through the list, with a large page size so that it is not missed on a
    // later page.
    Json loan(const QString &id)
    {
        const Json loans = call("GET", QStringLiteral("loans/?q=&page_size=1000")).json.at("results");
        for (const Json &entry : loans) {
            if (text(entry, "id") == id)
                return entry;
        }
        return Json();
    }
    // Sets the operation id and revision itself, replacing any in the caller's body, so a stale
    // revision cannot be sent through this helper. An id that is not in the list throws at the
    // revision lookup.
    Reply change(const QString &id, const char *action, Json body, bool cashier = false)
    {
        body["operation_id"] = newId();
        body["revision"] = loan(id).at("revision");
        return call("POST", QStringLiteral("loans/%1/%2/").arg(id, QString::fromLatin1(action)), body, cashier);
    }
    // The shift is null in every request, so cash is bound to be refused here and the successful
    // payments use mpesa.
    Reply security(const QString &id, const char *kind, const char *amount, const char *method, bool cashier = false)
    {
        Json body = Json{{"amount", amount}, {"method", method}, {"reference", "Ref 1"}, {"id", newId()},
                         {"kind", kind}, {"shift", nullptr}};
        return call("POST", QStringLiteral("loans/%1/deposits/").arg(id), body, cashier);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorText()));
        m_admin = text(m_platform.signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword), "access");
        m_cashier = text(m_platform.signIn(StandinPlatform::cashierUsername, StandinPlatform::cashierPassword), "access");
        m_shop = m_platform.businessId(m_admin, StandinPlatform::sampleShopName);
    }

    void sampleHoldsPoolsAndLoansInEveryStatus()
    {
        QVERIFY(!pool(QStringLiteral("20 L water bottle")).is_null());
        QVERIFY(!pool(QStringLiteral("13 kg gas cylinder")).is_null());
        // The fallback is true so that a pool without the field fails the check instead of passing
        // as inactive.
        QCOMPARE(pool(QStringLiteral("6 kg gas cylinder")).value("active", true), false);
        QSet<QString> statuses;
        const Json loans = call("GET", QStringLiteral("loans/?q=")).json.at("results");
        for (const Json &entry : loans)
            statuses.insert(text(entry, "status"));
        // Whole sets are compared, so a status outside these five fails too.
        QCOMPARE(statuses, (QSet<QString>{"reserved", "issued", "returned", "cancelled", "closed"}));
    }

    void loanRunsFromReservationToRefund()
    {
        // Taken before the reservation and kept as the baseline for the available and quarantine
        // counts below.
        const Json water = pool(QStringLiteral("20 L water bottle"));
        const Json customer = call("GET", QStringLiteral("/api/customers/")).json.at("results").at(3);
        // Two bottles come to 600.00 of required security, which is 300 each.
        Json reserve = Json{{"pool", water.at("id")}, {"customer", customer.at("id")}, {"quantity", 2}, {"id", newId()}};
        const Reply made = call("POST", QStringLiteral("loans/"), reserve, true);
        QCOMPARE(made.status, 201);
        QCOMPARE(text(made.json, "status"), QStringLiteral("reserved"));
        QCOMPARE(text(made.json, "required"), QStringLiteral("600.00"));
        const QString id = text(made.json, "id");

        QCOMPARE(change(id, "issue", Json{{"reason", "Early"}}).status, 400);  // no security yet
        QCOMPARE(security(id, "received", "600", "cash").status, 400);         // cash needs a shift
        // The cashier may take security in, though the refund further down is closed to that role.
        // The two refusals before this left the loan reserved and unpaid.
        QCOMPARE(security(id, "received", "600", "mpesa", true).status, 201);
        QCOMPARE(change(id, "issue", Json{{"reason", "Handed over"}}, true).status, 200);
        // After the issue the pool has two fewer available than before the loan was made.
        QCOMPARE(pool(QStringLiteral("20 L water bottle")).value("available", 0), water.value("available", 0) - 2);

        // Three are offered back when two are out; the refusal must leave both still to be
        // returned by the next request.
        QCOMPARE(change(id, "return", Json{{"quantity", 3}, {"quarantine", false}, {"reason", "Too many"}}).status, 400);
        // The quarantine flag covers the whole quantity returned, so both bottles go into
        // quarantine. The security stays refundable in full all the same.
        const Reply back = change(id, "return", Json{{"quantity", 2}, {"quarantine", true}, {"reason", "One cracked"}});
        QCOMPARE(back.status, 200);
        QCOMPARE(text(back.json, "status"), QStringLiteral("returned"));
        QCOMPARE(text(back.json, "refundable"), QStringLiteral("600.00"));
        QCOMPARE(pool(QStringLiteral("20 L water bottle")).value("quarantine", 0), water.value("quarantine", 0) + 2);

        QCOMPARE(security(id, "refunded", "600", "mpesa", true).status, 403);
        // One cent above the 600.00 held, sent by the administrator so that the role is not the
        // reason for refusal.
        QCOMPARE(security(id, "refunded", "600.01", "mpesa").status, 400);
        // Refunding the full amount is what takes the loan from returned to closed.
        const Reply refunded = security(id, "refunded", "600", "mpesa");
        QCOMPARE(refunded.status, 201);
        QCOMPARE(text(refunded.json, "status"), QStringLiteral("closed"));
        QVERIFY(call("GET", QStringLiteral("loans/%1/statement/").arg(id)).body.startsWith("%PDF-"));
    }

    void inactivePoolTakesNoReservation()
    {
        const Json small = pool(QStringLiteral("6 kg gas cylinder"));
        const Json customer = call("GET", QStringLiteral("/api/customers/")).json.at("results").at(0);
        const Reply refused = call("POST", QStringLiteral("loans/"),
                                   Json{{"pool", small.at("id")}, {"customer", customer.at("id")}, {"quantity", 1}, {"id", newId()}});
        QCOMPARE(refused.status, 400);
        // The error must be filed under the pool, showing that the quantity and customer were not
        // what was refused.
        QVERIFY(refused.json.contains("pool"));
    }

    void poolAdjustmentsFollowTheirRules_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<bool>("cashier");
        QTest::addColumn<int>("status");
        // Values follow the order of the columns above: action, quantity, cashier, expected
        // status. 100000 is meant to exceed whatever the pool holds, so those rows need no exact
        // stock figure.
        QTest::newRow("add") << "add" << 5 << false << 200;
        QTest::newRow("remove more than available") << "remove" << 100000 << false << 400;
        QTest::newRow("release more than quarantined") << "release" << 100000 << false << 400;
        QTest::newRow("rate") << "rate" << 1 << false << 200;
        QTest::newRow("an employee") << "add" << 1 << true << 403;
        QTest::newRow("unknown action") << "melt" << 1 << false << 400;
    }
    void poolAdjustmentsFollowTheirRules()
    {
        QFETCH(QString, action);
        QFETCH(int, quantity);
        QFETCH(bool, cashier);
        QFETCH(int, status);
        // Read again for each row, because an accepted adjustment in an earlier row may have
        // changed the revision.
        const Json gas = pool(QStringLiteral("13 kg gas cylinder"));
        // One body serves all the actions. The deposit per unit goes along each time, but its
        // effect is checked just for the rate action, where "4800" must come back as "4800.00".
        const Json body = Json{{"action", json::toStd(action)}, {"quantity", quantity}, {"deposit_per_unit", "4800"},
                               {"reason", "Audit"}, {"operation_id", newId()}, {"revision", gas.at("revision")}};
        const Reply reply = call("POST", QStringLiteral("pools/%1/action/").arg(text(gas, "id")), body, cashier);
        QCOMPARE(reply.status, status);
        if (action == QLatin1String("rate") && status == 200)
            QCOMPARE(text(reply.json, "deposit_per_unit"), QStringLiteral("4800.00"));
    }

    void searchMatchesCustomerReferenceOrContainer_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("found");
        QTest::newRow("reference") << "RC-0002" << true;
        // Mixed case on purpose: the search has to ignore case to find the container.
        QTest::newRow("container, any case") << "gas CYLINDER" << true;
        QTest::newRow("nobody") << "zzz+zzz" << false;
    }
    void searchMatchesCustomerReferenceOrContainer()
    {
        QFETCH(QString, search);
        QFETCH(bool, found);
        QUrlQuery query;
        // QUrlQuery does the escaping, so the space in "gas CYLINDER" goes out as %20 and does not
        // break the address.
        query.addQueryItem(QStringLiteral("q"), search);
        const Reply reply = call("GET", QStringLiteral("loans/?") + query.query(QUrl::FullyEncoded));
        QCOMPARE(reply.status, 200);
        // An unmatched search is still a success with an empty list, hence the status of 200 for
        // all rows.
        QCOMPARE(!reply.json.at("results").empty(), found);
    }
};

QTEST_GUILESS_MAIN(PlatformReturnablesTest)
#include "tst_platform_returnables.moc"
