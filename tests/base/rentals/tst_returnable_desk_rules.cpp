#include <QTest>

#include "base/rentals/returnable_actions.h"
#include "base/rentals/returnable_desk_rules.h"
#include "base/util/app_error.h"

using namespace returnable_desk;

// The returnable containers desk's addresses, cards, button matrix and the bodies its action
// forms build from the collected values.
class ReturnableDeskRulesTest : public QObject {
    Q_OBJECT
private:
    static QStringList labels(const Json &loan, const QString &role)
    {
        QStringList out;
        for (LoanAction action : loanActions(loan, role))
            out << loanActionLabel(action);
        return out;
    }
    const Json m_loan = {{"id", "L/1"}, {"customer_name", "Amina"}, {"name", "20 L water bottle"}, {"outstanding", 2},
                         {"held", "600.00"}, {"refundable", "0.00"}, {"revision", 3}, {"reference", "RC/0001"}};

private Q_SLOTS:
    void searchTravelsAsAFormQuery_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << "" << "/api/industry/returnables/loans/?q=";
        QTest::newRow("trimmed, spaces as plus") << "  gas cylinder " << "/api/industry/returnables/loans/?q=gas+cylinder";
        QTest::newRow("plus and ampersand encoded") << "A+B & C" << "/api/industry/returnables/loans/?q=A%2BB+%26+C";
    }
    void searchTravelsAsAFormQuery()
    {
        QFETCH(QString, search);
        QFETCH(QString, address);
        QCOMPARE(custodyAddress(search), address);
    }

    void loanButtonsFollowStatusAndRole_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("shown");
        const QString pdf = QStringLiteral("Custody / security PDF");
        QTest::newRow("reserved, supervisor") << "reserved" << "supervisor"
                                              << QStringList{pdf, "Receive security", "Issue containers", "Cancel reservation"};
        QTest::newRow("reserved, employee") << "reserved" << "employee" << QStringList{pdf, "Receive security", "Issue containers"};
        QTest::newRow("issued, supervisor") << "issued" << "supervisor"
                                            << QStringList{pdf, "Receive security", "Refund released security", "Receive containers"};
        QTest::newRow("issued, employee") << "issued" << "employee" << QStringList{pdf, "Receive security", "Receive containers"};
        QTest::newRow("returned, supervisor") << "returned" << "supervisor" << QStringList{pdf, "Refund released security"};
        QTest::newRow("closed, employee") << "closed" << "employee" << QStringList{pdf};
    }
    void loanButtonsFollowStatusAndRole()
    {
        QFETCH(QString, status);
        QFETCH(QString, role);
        QFETCH(QStringList, shown);
        QCOMPARE(labels(Json{{"status", json::toStd(status)}}, role), shown);
    }

    void cardsShowValuesAsSent()
    {
        QCOMPARE(poolCard(Json{{"name", "13 kg gas cylinder"}, {"branch_name", "Main"}, {"available", 33}, {"quarantine", 0},
                               {"deposit_per_unit", "4500.00"}, {"active", false}}),
                 (QStringList{"13 kg gas cylinder · Main",
                              "Available 33 · Quarantine 0 · Future security 4500.00 each · Inactive"}));
        QCOMPARE(custodyCard(Json{{"customer_name", "Amina"}, {"name", "Bottle"}, {"branch_name", "Main"}, {"reference", "RC-1"},
                                  {"status", "issued"}, {"quantity", 4}, {"returned_quantity", 1}, {"outstanding", 3},
                                  {"held", "1200.00"}}),
                 (QStringList{"Amina · Bottle", "Main · RC-1 · issued",
                              "Agreed 4 · Returned 1 · Outstanding 3 · Security held 1200.00"}));
        QCOMPARE(statementName(m_loan), QStringLiteral("TAVOLY_RC_0001"));
        QCOMPARE(loanAddress(m_loan, QStringLiteral("issue")), QStringLiteral("/api/industry/returnables/loans/L%2F1/issue/"));
    }

    void formsBuildTheirBodies_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QByteArray>("values");
        QTest::addColumn<QByteArray>("body");  // empty: refused
        QTest::newRow("reserve") << "reserve" << QByteArray(R"({"pool":"p1","customer":"c1","quantity":"2"})")
                                 << QByteArray(R"({"pool":"p1","customer":"c1","quantity":2,"id":"new"})");
        QTest::newRow("reserve, fractional") << "reserve" << QByteArray(R"({"pool":"p1","customer":"c1","quantity":"1.5"})")
                                             << QByteArray();
        QTest::newRow("pool") << "createPool"
                              << QByteArray(R"({"branch":"b","name":"Crate","opening_quantity":"+12","deposit_per_unit":"50.5"})")
                              << QByteArray(R"({"branch":"b","name":"Crate","opening_quantity":12,"deposit_per_unit":"50.5","id":"new"})");
        QTest::newRow("pool rate") << "poolAction"
                                   << QByteArray(R"({"action":"rate","quantity":"1","deposit_per_unit":"350","reason":"Up"})")
                                   << QByteArray(R"({"action":"rate","quantity":1,"deposit_per_unit":"350","reason":"Up",)"
                                                 R"("operation_id":"new","revision":9})");
        QTest::newRow("pool, emptied quantity") << "poolAction"
                                                << QByteArray(R"({"action":"activate","quantity":"","deposit_per_unit":"1","reason":"x"})")
                                                << QByteArray();
        QTest::newRow("issue") << "issue" << QByteArray(R"({"reason":""})")
                               << QByteArray(R"({"reason":"","operation_id":"new","revision":3})");
        QTest::newRow("return damaged") << "return" << QByteArray(R"({"quantity":"2","quarantine":true,"reason":"Cracked"})")
                                        << QByteArray(R"({"quantity":2,"quarantine":true,"reason":"Cracked","operation_id":"new","revision":3})");
        QTest::newRow("security without shift") << "deposit" << QByteArray(R"({"amount":"600","method":"cash","reference":""})")
                                                << QByteArray(R"({"amount":"600","method":"cash","reference":"","id":"new","kind":"received","shift":null})");
    }
    void formsBuildTheirBodies()
    {
        QFETCH(QString, form);
        QFETCH(QByteArray, values);
        QFETCH(QByteArray, body);
        const Json pool = {{"id", "p1"}, {"deposit_per_unit", "300.00"}, {"revision", 9}};
        returnable_actions::ActionForm action;
        if (form == QLatin1String("reserve"))
            action = returnable_actions::reserve(Json::array({pool}), CompactList(), QStringLiteral("new"));
        else if (form == QLatin1String("createPool"))
            action = returnable_actions::createPool(Json::array(), QStringLiteral("new"));
        else if (form == QLatin1String("poolAction"))
            action = returnable_actions::poolAction(pool, QStringLiteral("new"));
        else if (form == QLatin1String("deposit"))
            action = returnable_actions::deposit(m_loan, false, QStringLiteral("new"), std::nullopt);
        else
            action = returnable_actions::custody(m_loan, form, QStringLiteral("new"));
        if (body.isEmpty())
            QVERIFY_THROWS_EXCEPTION(AppError, action.build(json::parse(values)));
        else
            QCOMPARE(json::toBytes(action.build(json::parse(values))), body);
    }

    void formsOfferWhatTheDeskMayUse()
    {
        const Json pools = Json::array({{{"id", "p1"}, {"name", "Bottle"}, {"branch_name", "Main"}, {"available", 5},
                                         {"deposit_per_unit", "300.00"}, {"active", true}},
                                        {{"id", "p2"}, {"name", "Old"}, {"active", false}}});
        const returnable_actions::ActionForm reserve =
            returnable_actions::reserve(pools, CompactList::fromJson(Json::array({{{"id", "c1"}, {"name", "Amina"}}})), QStringLiteral("x"));
        QCOMPARE(reserve.fields.size(), 3);
        QCOMPARE(json::toText(reserve.fields.at(0).options),
                 QStringLiteral(R"([{"id":"p1","name":"Bottle · Main · Available 5 · Security 300.00 each"}])"));
        // The customers are offered through the searchable picker, never as one option each.
        QCOMPARE(reserve.fields.at(1).recordKind, QStringLiteral("customers"));
        QVERIFY(reserve.fields.at(1).records && reserve.fields.at(1).records->size() == 1);
        QVERIFY(reserve.fields.at(1).options.empty());
        QCOMPARE(json::toText(reserve.fields.at(2).initial), QStringLiteral(R"("1")"));

        const returnable_actions::ActionForm adjust = returnable_actions::poolAction(pools.at(0), QStringLiteral("x"));
        QCOMPARE(json::toText(adjust.fields.at(0).initial), QStringLiteral(R"("add")"));
        QCOMPARE(adjust.fields.at(0).options.size(), std::size_t(7));
        QCOMPARE(json::toText(adjust.fields.at(2).initial), QStringLiteral(R"("300.00")"));

        const returnable_actions::ActionForm refund = returnable_actions::deposit(m_loan, true, QStringLiteral("x"), QStringLiteral("s"));
        QCOMPARE(refund.title, QStringLiteral("Refund released security"));
        QCOMPARE(refund.explanation,
                 QStringLiteral("Security held: 600.00. Released/refundable: 0.00. This is refundable custody money, not "
                                "revenue. Cash requires your open shift in the same branch. Noncash entries are manually recorded."));
        QCOMPARE(returnable_actions::custody(m_loan, QStringLiteral("cancel"), QStringLiteral("x")).title,
                 QStringLiteral("Cancel unissued reservation"));
    }
};

QTEST_GUILESS_MAIN(ReturnableDeskRulesTest)
#include "tst_returnable_desk_rules.moc"
