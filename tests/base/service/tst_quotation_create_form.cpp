/*
 * Opens the quotation form on a scripted local server, edits it through its setters and checks
 * both its state and the requests it sends. init() registers the branch, customer and product
 * lists; opened() loads them, and filled() adds the choices a valid quotation needs. A save then
 * either stops at the form's own check or posts, and after a failed post the later edits no longer
 * count.
 */
#include <QTest>

#include <memory>

#include "base/net/api.h"
#include "base/service/quotation_create_form.h"
#include "base/util/app_error.h"
#include "base/util/clock.h"
#include "support/http_test_task.h"
#include "support/test_http_server.h"

// The quotation create dialog without widgets: what it opens with and offers, its lines, the
// body sent as typed, a refused check that locks nothing and a failed post that freezes the
// request for an identical retry.
class QuotationCreateFormTest : public QObject {
    Q_OBJECT

    TestHttpServer m_cloud;
    // Renewed by init() before each test, so opened() has to be called from inside a test
    // function.
    std::shared_ptr<Api> m_api;

    // By default only b-1 has the quotations module and b-2 has an empty list, so a loaded form
    // should offer one of the server's two branches.
    std::shared_ptr<QuotationCreateForm> opened(const Json &branchModules = {{"b-1", {"quotations"}},
                                                                             {"b-2", Json::array()}})
    {
        auto form = QuotationCreateForm::open(
            m_api, BranchAccess::fromWorkspace({{"branch_modules", branchModules}}), {});
        // Waits until the lists are read. The price set by a later chooseProduct() comes from the
        // product reply fetched here.
        outcomeOf(form->load());
        return form;
    }
    std::shared_ptr<QuotationCreateForm> filled()
    {
        auto form = opened();
        form->chooseBranch(QStringLiteral("b-1"));
        form->chooseCustomer(QStringLiteral("c-1"));
        form->chooseProduct(0, QStringLiteral("p-cable"));
        return form;
    }

private Q_SLOTS:
    void init()
    {
        m_cloud.clearRequests();
        m_api = std::make_shared<Api>(m_cloud.baseUrl());
        m_api->authenticate(QStringLiteral("access"));
        m_api->select(QStringLiteral("business"));
        // The server lists both branches regardless of modules; narrowing them to the permitted
        // ones is the form's work.
        m_cloud.on("GET", QStringLiteral("/api/branches/"),
                   ScriptedReply::json(Json::array(
                       {{{"id", "b-1"}, {"name", "Main Street"}}, {{"id", "b-2"}, {"name", "Airport"}}})));
        m_cloud.on("GET", QStringLiteral("/api/customers/"),
                   ScriptedReply::json(Json::array({{{"id", "c-1"}, {"name", "Amina"}}})));
        // Two of the four products may be quoted. p-old is archived and p-phone is tracked by
        // serial, so both are left out.
        m_cloud.on("GET", QStringLiteral("/api/products/"),
                   ScriptedReply::json(
                       Json::array({{{"id", "p-cable"}, {"name", "Cable"}, {"selling_price", "250.00"}},
                                    {{"id", "p-fee"}, {"name", "Delivery"}, {"selling_price", "300.00"}},
                                    {{"id", "p-old"}, {"name", "Old"}, {"archived", true}},
                                    {{"id", "p-phone"}, {"name", "Phone"}, {"serial_tracking", true}}})));
    }

    void opensWithOneLineAWeekAhead()
    {
        const auto form = opened();
        QCOMPARE(form->lines().size(), 1);
        QCOMPARE(form->lines().first().quantity, QStringLiteral("1"));
        // A new line has a quantity but neither product nor price; the price arrives with the
        // choice of a product.
        QVERIFY(form->lines().first().unitPrice.isEmpty() && !form->lines().first().product);
        // The week is counted from the local date, not the UTC one, since the two differ for some
        // hours around midnight.
        QCOMPARE(form->validThrough().date(), Clock::instance().now().toLocalTime().date().addDays(7));
        QCOMPARE(int(form->branches().size()), 1);
        QCOMPARE(int(form->products().size()), 2);
        const QDate today(2026, 3, 1);
        // The last date allowed is 366 days after 1 March 2026, one day beyond the same date in
        // the next year.
        QCOMPARE(QuotationCreateForm::lastDate(today), QDate(2027, 3, 2));
    }

    // Two branches are listed by the server, yet an empty rule set permits none: a missing rule
    // counts as a refusal.
    void withoutBranchRulesNoBranchIsOffered() { QVERIFY(opened(Json::object())->branches().empty()); }

    void choosingAProductSetsItsPriceAndLinesStayWithinBounds()
    {
        const auto form = filled();
        QCOMPARE(form->lines().first().unitPrice, QStringLiteral("250.00"));
        form->setUnitPrice(0, QStringLiteral("240"));
        form->setQuantity(0, QStringLiteral(" 2.5 "));
        // A new product overwrites the typed price, so 240 becomes 300.00, but the quantity stays
        // exactly as typed, spaces included.
        form->chooseProduct(0, QStringLiteral("p-fee"));
        QCOMPARE(form->lines().first().unitPrice, QStringLiteral("300.00"));
        QCOMPARE(form->lines().first().quantity, QStringLiteral(" 2.5 "));
        // A quotation keeps at least one line, so the only line cannot be removed.
        QVERIFY(!form->canRemoveLines());
        // Counting starts at 1 because the form already holds one line; the loop therefore ends
        // exactly at the maximum.
        for (int i = 1; i < QuotationCreateForm::MaximumLines; ++i)
            form->addLine();
        QCOMPARE(form->lines().size(), QuotationCreateForm::MaximumLines);
        QVERIFY(!form->canAddLine());
        // At the limit addLine() does nothing, so a caller that skips canAddLine() still cannot
        // exceed it.
        form->addLine();
        QCOMPARE(form->lines().size(), QuotationCreateForm::MaximumLines);
        QVERIFY(form->canRemoveLines());
    }

    void refusedCheckLocksNothing()
    {
        const auto form = filled();
        // The added line has no product, which is what makes an otherwise valid form fail its
        // check.
        form->addLine();
        QVERIFY(!*outcomeOf(form->save()).value);
        QCOMPARE(*form->error(), QString::fromUtf8(QuotationCreateForm::CheckText) + QLatin1Char('\n')
                                     + QString::fromUtf8(QuotationCreateForm::RetryLine));
        QVERIFY(!form->locked());
        // The button keeps its first wording, since there is no sent request that could be
        // repeated.
        QCOMPARE(form->write()->buttonText(), QStringLiteral("Create quotation"));
        QCOMPARE(m_cloud.count("POST", QStringLiteral("/api/industry/quotations/")), 0);
    }

    // The first post is answered with 503 and the second with 201, and between them the quantity
    // is changed to show that the retry ignores it.
    void failedPostFreezesTheQuoteForAnIdenticalRetry()
    {
        const auto form = filled();
        form->setQuantity(0, QStringLiteral(" 3 "));
        form->setTerms(QStringLiteral("   "));
        form->chooseDate(QDate(2026, 4, 30));
        m_cloud.enqueue("POST", QStringLiteral("/api/industry/quotations/"),
                        ScriptedReply::json({{"detail", "Service unavailable."}}, 503));
        // The platform answers with the quotation it stored, under the id the form sent.
        m_cloud.enqueue("POST", QStringLiteral("/api/industry/quotations/"),
                        ScriptedReply::json({{"id", json::toStd(form->write()->clientId())}}, 201));
        QVERIFY(!*outcomeOf(form->save()).value);
        QVERIFY(form->locked());
        QCOMPARE(form->write()->buttonText(), QStringLiteral("Retry same quotation"));
        // The form is locked by now, so the 9 must not reach the second body.
        form->setQuantity(0, QStringLiteral("9"));
        QVERIFY(*outcomeOf(form->save()).value);
        const QList<RecordedRequest> posts = m_cloud.requestsTo(QStringLiteral("/api/industry/quotations/"));
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts[1].body, posts[0].body);
        // The quantity is sent as typed, " 3 ", while terms made of spaces shrink to an empty
        // text. The terms travel under the key notes, and 250.00 is the price taken from the
        // product.
        QCOMPARE(posts[0].body,
                 QStringLiteral(
                     R"({"id":"%1","branch":"b-1","customer":"c-1","expires_on":"2026-04-30",)"
                     R"("notes":"","lines":[{"product":"p-cable","quantity":" 3 ","unit_price":"250.00"}]})")
                     .arg(form->write()->clientId())
                     .toUtf8());
    }
};

QTEST_GUILESS_MAIN(QuotationCreateFormTest)
#include "tst_quotation_create_form.moc"
