#include <QTest>
#include <QUrl>

#include "base/checkout/customer_credit.h"
#include "base/engine/native_bridge.h"
#include "base/session/session.h"
#include "base/util/decimal.h"
#include "support/gui/till_fixture.h"
#include "support/http_test_task.h"

// A customer's credit account against the stand-in platform: a repayment whose answer is lost is
// retried unchanged and recorded once; a refusal gives the form back and the next press is a new
// request; with the local engine attached both go through it.
class CustomerCreditTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TillFixture> m_shop;

    Json owingCustomer()
    {
        for (const CompactRecord customer : m_shop->session().customers()) {
            const std::optional<Decimal> balance = Decimal::tryParse(customer.text("balance"));
            if (balance && *balance > Decimal(50))
                return customer.json();
        }
        return Json();
    }
    int entries(const std::shared_ptr<CustomerCredit> &account)
    {
        return int(json::at(account->statement().value_or(Json::object()), "entries").size());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_shop = std::make_unique<TillFixture>();
        QVERIFY2(m_shop->start(QStringLiteral("admin"), QStringLiteral("admin123")), qPrintable(m_shop->failure()));
    }

    void lostAnswerIsRetriedUnchangedAndRecordedOnce()
    {
        const Json customer = owingCustomer();
        QVERIFY(customer.is_object());
        auto account = CustomerCredit::create(m_shop->session().api(), customer, true, {});
        QVERIFY(outcomeOf(account->load()).succeeded());
        const int before = entries(account);
        QVERIFY(before > 0);

        const QString path = QStringLiteral("/api/customers/%1/repayment/").arg(json::textAt(customer, "id"));
        QVERIFY(m_shop->platform().setFault(QStringLiteral("POST"), path, QStringLiteral("commit_then_drop")));
        account->setAmount(QStringLiteral("10.00"));
        QVERIFY(outcomeOf(account->repay()).succeeded());
        QVERIFY(account->holdsFrozen());
        QVERIFY(!account->mayClose());
        const Json frozen = *account->frozenBody();
        // The amount cannot change the frozen request.
        account->setAmount(QStringLiteral("20.00"));
        m_shop->platform().clearFaults();
        QCoro::Task<> retrying = account->repay();
        QVERIFY(account->frozenBody() == frozen);
        QVERIFY(outcomeOf(std::move(retrying)).succeeded());
        QTRY_VERIFY(!account->holdsFrozen());
        QVERIFY(outcomeOf(account->load()).succeeded());
        QCOMPARE(entries(account), before + 1);
    }

    void refusalGivesANewRequest()
    {
        const Json customer = owingCustomer();
        auto account = CustomerCredit::create(m_shop->session().api(), customer, true, {});
        QVERIFY(outcomeOf(account->load()).succeeded());
        const QString path = QStringLiteral("/api/customers/%1/repayment/").arg(json::textAt(customer, "id"));
        QVERIFY(m_shop->platform().setFault(QStringLiteral("POST"), path, QStringLiteral("status"),
                                            Json{{"status", 400}, {"body", {{"amount", {"Refused here."}}}}}));
        account->setAmount(QStringLiteral("2.00"));
        QVERIFY(outcomeOf(account->repay()).succeeded());
        QVERIFY2(account->error().contains(QStringLiteral("Refused here.")), qPrintable(account->error()));
        // A refusal is certain: nothing stays frozen and the form is the user's again.
        QVERIFY(!account->holdsFrozen());
        QVERIFY(account->amountEnabled());
        m_shop->platform().clearFaults();
        const int before = entries(account);
        account->setAmount(QStringLiteral("1.00"));
        QVERIFY(outcomeOf(account->repay()).succeeded());
        QVERIFY(outcomeOf(account->load()).succeeded());
        QCOMPARE(entries(account), before + 1);
    }

    // With the local engine attached, the statement and the repayment are routed to it like every
    // other request and it passes them on to the platform; a platform answer lost on the way
    // keeps the repayment frozen, and its identical resend through the engine is recorded once.
    void statementAndRepaymentGoThroughTheEngine()
    {
        TillFixture engineShop;
        QVERIFY2(engineShop.startWithEngine(true, QStringLiteral("admin"), QStringLiteral("admin123")),
                 qPrintable(engineShop.failure()));
        QVERIFY(engineShop.session().bridge());
        Json customer;
        for (const CompactRecord record : engineShop.session().customers()) {
            const std::optional<Decimal> balance = Decimal::tryParse(record.text("balance"));
            if (balance && *balance > Decimal(50))
                customer = record.json();
        }
        QVERIFY(customer.is_object());
        const QString id = json::textAt(customer, "id");
        const QString statementPath = QStringLiteral("/api/customers/%1/statement/").arg(id);
        const QString repaymentPath = QStringLiteral("/api/customers/%1/repayment/").arg(id);
        const auto engineSaw = [&](const QString &path) {
            return engineShop.platform()
                .request("GET", engineShop.session().bridge()->engineUrl() + QStringLiteral("/__control/requests?path=")
                                    + QString::fromUtf8(QUrl::toPercentEncoding(path)))
                .json.size();
        };

        auto account = CustomerCredit::create(engineShop.session().api(), customer, true, {});
        QVERIFY(outcomeOf(account->load()).succeeded());
        QVERIFY2(account->error().isEmpty(), qPrintable(account->error()));
        const int before = entries(account);
        QVERIFY(engineSaw(statementPath) >= 1);

        QVERIFY(engineShop.platform().setFault(QStringLiteral("POST"), repaymentPath, QStringLiteral("commit_then_drop")));
        account->setAmount(QStringLiteral("5.00"));
        QVERIFY(outcomeOf(account->repay()).succeeded());
        QVERIFY2(account->holdsFrozen(), qPrintable(account->error()));
        engineShop.platform().clearFaults();
        QVERIFY(outcomeOf(account->repay()).succeeded());
        QTRY_VERIFY(!account->holdsFrozen());
        QCOMPARE(engineSaw(repaymentPath), std::size_t(2));
        // The engine's own connection may send the lost request again itself: every copy that
        // reached the platform is the same body.
        const QStringList sent = engineShop.platform().postedBodies(repaymentPath);
        QVERIFY(sent.size() >= 2);
        QCOMPARE(sent.count(sent.first()), sent.size());
        QVERIFY(outcomeOf(account->load()).succeeded());
        QCOMPARE(entries(account), before + 1);
    }
};

QTEST_MAIN(CustomerCreditTest)
#include "tst_customer_credit.moc"
