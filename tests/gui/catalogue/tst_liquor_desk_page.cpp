#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "base/catalogue/liquor_desk.h"
#include "base/net/api.h"
#include "base/session/session.h"
#include "base/util/describe.h"
#include "gui/catalogue/liquor_desk_page.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/filter_chip.h"
#include "gui/management/finance_metric.h"
#include "gui/records/business_action_form.h"
#include "support/http_test_task.h"
#include "support/request_watch.h"
#include "support/session_fixture.h"

namespace {

// Ends with a slash, so tests append the rest directly: Liquor + "packs/" gives
// /api/industry/liquor/packs/.
const QString Liquor = QStringLiteral("/api/industry/liquor/");

// The paths (with query) of the requests the platform received under a prefix, in order.
QStringList pathsUnder(const Json &log, const QString &prefix)
{
    // Matching is by the start of the path, so the prefix for "counts/" also finds that path with
    // ?branch= behind it. An empty list means that no such request was logged since the last
    // clearRequests.
    QStringList paths;
    for (const Json &entry : log) {
        const QString path = json::textAt(entry, "path");
        if (path.startsWith(prefix))
            paths.append(path);
    }
    return paths;
}

}  // namespace

// The wines and spirits desk against the stand-in platform's Lakeside Cafe: the administrator's
// whole desk, the cashier's blind count, and loads that fail part way.
class LiquorDeskPageTest : public QObject {
    Q_OBJECT

    SessionFixture m_fixture;
    // The user whose sign-in and business opening last completed, empty if there is none; openAs
    // compares with it to reuse a session between tests.
    QString m_openedAs;
    QStringList m_opened;  // page keys handed to openPage

    Session &session() { return m_fixture.session(); }
    StandinPlatform &platform() { return m_fixture.platform(); }

    // Signs in again only when the user changes or nobody is signed in. The log is cleared last in
    // both cases, so requests made by signing in never reach a test's path checks.
    void openAs(const QString &username, const QString &password)
    {
        if (m_openedAs != username || !session().me()) {
            // Forgotten first and set again only after both steps below have passed, so a sign-in
            // that stops half way is not taken for an open business by the next test.
            m_openedAs.clear();
            if (session().me())
                QVERIFY(outcomeOf(session().logout()).succeeded());
            QVERIFY2(m_fixture.signIn(username, password), qPrintable(m_fixture.failure()));
            QVERIFY2(m_fixture.openBusiness(QStringLiteral("Lakeside Cafe")), qPrintable(m_fixture.failure()));
            m_openedAs = username;
        }
        QVERIFY(platform().clearRequests());
    }

    // Reads the client and the role from the session as they are now, so openAs has to run first.
    // The caller owns the page, which must be gone before another user signs in.
    std::unique_ptr<LiquorDeskPage> openPage()
    {
        PageContext context;
        context.session = &session();
        context.api = session().api();
        context.role = session().role();
        context.describe = describeFunction();
        // Records the key instead of opening another page. The list is not emptied between tests,
        // so a check has to look at its end.
        context.openPage = [this](const QString &key) { m_opened.append(key); };
        auto page = std::make_unique<LiquorDeskPage>(context);
        page->resize(1200, 900);
        // A widget counts as visible only while its window is shown, so the checks on the error
        // label depend on this call.
        page->show();
        return page;
    }

    // Loaded and redrawn: the page redraws after the event that changed its model.
    static bool loaded(LiquorDeskPage &page)
    {
        return !page.desk().loading() && !page.desk().branch().isEmpty() && page.refreshButton()->isEnabled();
    }

    // The newest count of that status.
    static Json countIn(LiquorDeskPage &page, const char *status)
    {
        // Takes the first match, which is the newest only because the desk lists its counts newest
        // first. If no count has the status the result is a null Json, to be checked before its
        // lines are read.
        for (const Json &count : page.desk().counts()) {
            if (json::textAt(count, "status") == QLatin1String(status))
                return count;
        }
        return Json();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorText()));
    }

    // Qt Test calls this after each test, failed ones included, so an answerer or a fault left in
    // place cannot change the next test.
    void cleanup()
    {
        business_action_form_seam::setAnswerer({});
        platform().clearFaults();
    }

    void administratorSeesTheWholeDesk()
    {
        openAs(QStringLiteral("admin"), QStringLiteral("admin123"));
        auto page = openPage();
        QTRY_VERIFY(loaded(*page));
        QCOMPARE(page->errorLabel()->isVisible(), false);

        // One load: the liquor lists in order, the branch id a query value.
        const QString branch = page->desk().branch();
        const QString query = QStringLiteral("?branch=") + branch;
        // The whole list is compared, so an extra, missing or reordered request fails. Packs and
        // items are asked for without a branch; the other four carry it.
        QCOMPARE(pathsUnder(platform().requests(), Liquor),
                 (QStringList{Liquor + "packs/", Liquor + "items/", Liquor + "counts/" + query, Liquor + "lots/" + query,
                              Liquor + "summary/" + query, Liquor + "policy/" + query}));

        QCOMPARE(page->desk().tab(), QStringLiteral("Overview"));
        for (const QString &tab : page->desk().tabs())
            QVERIFY2(page->tabChip(tab), qPrintable(tab));
        QCOMPARE(page->desk().tabs().size(), 8);
        const QList<FinanceMetric *> metrics = page->content()->findChildren<FinanceMetric *>();
        QCOMPARE(metrics.size(), 3);
        QCOMPARE(metrics[0]->title(), QStringLiteral("Sales today"));
        // The value needs a currency and an amount: "KES 1,200" passes, while a dash in the
        // amount's place fails.
        QVERIFY2(metrics[0]->value().startsWith(QStringLiteral("KES ")) && !metrics[0]->value().endsWith(QStringLiteral("—")),
                 qPrintable(metrics[0]->value()));
        // The policy serves drinks, so the overview also offers the tables desk.
        QVERIFY(page->contentButton(QStringLiteral("Tables & kitchen")));
        page->contentButton(QStringLiteral("Approved prices"))->click();
        page->newSaleButton()->click();
        // Only the last two keys are compared, as earlier ones may come from other tests. There is
        // no wait, so the callback has to run within each click.
        QCOMPARE(m_opened.mid(m_opened.size() - 2), (QStringList{"Approved prices", "Checkout"}));

        page->tabChip(QStringLiteral("Drinks"))->click();
        // The content is redrawn after the click, so wait for a button of the new tab before
        // counting its cards.
        QTRY_VERIFY(page->contentButton(QStringLiteral("Configure drink / size")));
        QCOMPARE(page->content()->findChildren<DeskCard *>().size(), 4);
        QCOMPARE(page->content()->findChildren<DeskCard *>().first()->title()->text(), QStringLiteral("Lake Lager 500 ml"));
        page->tabChip(QStringLiteral("Branch policy"))->click();
        QTRY_VERIFY(page->contentButton(QStringLiteral("Configure branch rules")));
        QStringList texts;
        for (const QLabel *label : page->content()->findChildren<QLabel *>())
            texts.append(label->text());
        QVERIFY2(texts.join('\n').contains(QStringLiteral("Weekday schedule: {0: [17:00, 23:00], 1: [17:00, 23:00]")),
                 qPrintable(texts.join('\n')));

        // Reloads keep the chosen tab; tabs change without a request.
        QVERIFY(platform().clearRequests());
        page->refreshButton()->click();
        // Not loading is also true before a reload has begun, so the test waits for the policy
        // request too, the last one of a load. The log was cleared just above, or the first load's
        // policy request would satisfy this at once.
        QTRY_VERIFY(!page->desk().loading() && !pathsUnder(platform().requests(), Liquor + "policy/").isEmpty());
        QCOMPARE(page->desk().tab(), QStringLiteral("Branch policy"));
    }

    // Start as the administrator, enter crates and bottles as the cashier, who never sees a
    // balance, then approve as the administrator: the stock becomes what was counted.
    void blindCountFromStartToApproval()
    {
        openAs(QStringLiteral("admin"), QStringLiteral("admin123"));
        {
            // The inner block destroys the administrator's page before the session changes to the
            // cashier.
            auto page = openPage();
            QTRY_VERIFY(loaded(*page));
            // Finds the cashier by name among the options of the form's first field and answers
            // with that option's id. A form with another title gets no answer, so no count would
            // be added and the check below would fail.
            business_action_form_seam::setAnswerer([](const QList<ActionField> &fields, const QString &title) -> std::optional<Json> {
                if (title != QLatin1String("Start blind stock count"))
                    return std::nullopt;
                for (const Json &option : fields[0].options) {
                    if (json::textAt(option, "name") == QLatin1String("cashier"))
                        return Json{{"counter", option.at("id")}};
                }
                return std::nullopt;
            });
            page->tabChip(QStringLiteral("Counts"))->click();
            QTRY_VERIFY(page->contentButton(QStringLiteral("Start blind count")));
            // Compared as a difference, so the test does not depend on how many counts the
            // platform already holds.
            const std::size_t before = page->desk().counts().size();
            page->contentButton(QStringLiteral("Start blind count"))->click();
            QTRY_COMPARE(page->desk().counts().size(), before + 1);
        }

        openAs(QStringLiteral("cashier"), QStringLiteral("cashier123"));
        auto page = openPage();
        QTRY_VERIFY(loaded(*page));
        QCOMPARE(page->desk().tabs(), QStringList{QStringLiteral("Counts")});
        QCOMPARE(page->desk().tab(), QStringLiteral("Counts"));
        QVERIFY(page->desk().summary().empty() && page->desk().policy().empty());
        // The log was emptied before this page opened, so the two empty lists show that the
        // cashier's load did not ask for these at all, rather than asking and being refused.
        QVERIFY(pathsUnder(platform().requests(), Liquor + "summary/").isEmpty());
        QVERIFY(pathsUnder(platform().requests(), Liquor + "policy/").isEmpty());
        // Neither a running nor a submitted count tells the cashier a balance.
        for (const Json &count : page->desk().counts()) {
            // A missing key reads as null here, so a line passes whether the platform leaves the
            // balance out or sends null.
            for (const Json &line : count.at("lines"))
                QVERIFY(line.value("expected", Json()).is_null() && line.value("variance", Json()).is_null());
        }
        const Json counting = countIn(*page, "counting");
        QVERIFY(!counting.is_null());
        QString lagerLine;
        for (const Json &line : counting.at("lines")) {
            if (json::textAt(line, "name") == QLatin1String("Lake Lager 500 ml"))
                lagerLine = json::textAt(line, "id");
        }
        QVERIFY(!lagerLine.isEmpty());

        // A part of a crate is refused in the form; nothing goes out.
        RequestWatch watch(session().api()->client(), "POST", Liquor);
        business_action_form_seam::setAnswerer([](const QList<ActionField> &fields, const QString &) -> std::optional<Json> {
            Json values = Json::object();
            // Field keys start with "packs" or "loose"; 2.5 goes into the crate fields and a valid
            // 1 into the others, which leaves the part crate as the reason for the refusal.
            for (const ActionField &field : fields)
                values[json::toStd(field.key)] = field.key.startsWith(QLatin1String("packs")) ? "2.5" : "1";
            return values;
        });
        QCoro::Task<> refused = page->desk().enterCount(counting);
        // A refused form is not an error of the task: it finishes normally, and only the watch
        // shows that nothing was sent.
        QVERIFY(outcomeOf(std::move(refused)).succeeded());
        QCOMPARE(watch.sent(), 0);

        // Holds its own copy of the count and builds the keys from the position of each line:
        // packs0 and loose0 for the first, packs1 and loose1 for the second.
        business_action_form_seam::setAnswerer([counting](const QList<ActionField> &fields, const QString &) -> std::optional<Json> {
            Json values = Json::object();
            int index = 0;
            for (const Json &line : counting.at("lines")) {
                const bool lager = json::textAt(line, "name") == QLatin1String("Lake Lager 500 ml");
                values[json::toStd(QStringLiteral("packs%1").arg(index))] = lager ? "2" : "0";
                values[json::toStd(QStringLiteral("loose%1").arg(index))] = lager ? "3" : "5";
                ++index;
            }
            // Each line has two fields, so 4 lines need 8. If the form differs, no answer is given
            // and the check for one posted body fails.
            return fields.size() == index * 2 ? std::optional<Json>(values) : std::nullopt;
        });
        QCoro::Task<> entering = page->desk().enterCount(counting);
        QVERIFY(outcomeOf(std::move(entering)).succeeded());
        const QString enterPath = Liquor + "counts/" + json::textAt(counting, "id") + "/enter/";
        const QStringList bodies = platform().postedBodies(enterPath);
        // Exactly one body also confirms that the refused entry before it posted nothing to this
        // path.
        QCOMPARE(bodies.size(), 1);
        const Json sent = Json::parse(bodies.first().toStdString());
        QVERIFY(!sent.contains("branch"));
        // The form turns crates and bottles into one quantity in bottles, sent as text: 2 crates
        // of 24 and 3 loose give 2 × 24 + 3 = 51.
        for (const Json &line : sent.at("lines")) {
            if (json::textAt(line, "id") == lagerLine)
                QCOMPARE(json::textAt(line, "quantity"), QStringLiteral("51"));
        }
        // Let the reload after the entry finish before the page is destroyed and the user changes.
        QTRY_VERIFY(!page->desk().loading());
        page.reset();

        openAs(QStringLiteral("admin"), QStringLiteral("admin123"));
        page = openPage();
        QTRY_VERIFY(loaded(*page));
        Json submitted;
        // Found by id and not by status, as another submitted count may be in the list. The id
        // comes from the copy taken on the cashier's page, which outlives that page.
        for (const Json &count : page->desk().counts()) {
            if (count.at("id") == counting.at("id"))
                submitted = count;
        }
        QCOMPARE(json::textAt(submitted, "status"), QStringLiteral("submitted"));
        // The loop alone would pass if the lager line were absent, so the flag makes its absence a
        // failure.
        bool lagerShown = false;
        for (const Json &line : submitted.at("lines")) {
            if (json::textAt(line, "id") == lagerLine) {
                lagerShown = true;
                QCOMPARE(json::textAt(line, "counted"), QStringLiteral("51"));
                QVERIFY(!line.at("expected").is_null());  // the administrator reviews the difference
            }
        }
        QVERIFY(lagerShown);
        // The approval asks for a reason in a form of this title; with no answer the status below
        // would not become approved.
        business_action_form_seam::setAnswerer([](const QList<ActionField> &, const QString &title) -> std::optional<Json> {
            if (title != QLatin1String("Approve stock variance"))
                return std::nullopt;
            return Json{{"reason", "Recounted with the supervisor"}};
        });
        QCoro::Task<> approving = page->desk().action(QStringLiteral("approve"), submitted);
        QVERIFY(outcomeOf(std::move(approving)).succeeded());
        QTRY_VERIFY(!page->desk().loading());
        for (const Json &count : page->desk().counts()) {
            if (count.at("id") == counting.at("id"))
                QCOMPARE(json::textAt(count, "status"), QStringLiteral("approved"));
        }
        // Reads the stock with a sign-in of its own, straight from the platform, so the result
        // does not rest on what the desk model believes.
        const QString token = json::textAt(platform().signIn(QStringLiteral("admin"), QStringLiteral("admin123")), "access");
        const Json stock = platform().request("GET", QStringLiteral("/api/stock/?branch=") + page->desk().branch(), Json(),
                                              StandinPlatform::authHeaders(token, platform().businessId(token, QStringLiteral("Lakeside Cafe")))).json;
        bool lagerStock = false;
        for (const Json &row : stock.value("results", stock)) {
            if (json::textAt(row, "product_name") == QLatin1String("Lake Lager 500 ml")) {
                lagerStock = true;
                QCOMPARE(json::textAt(row, "quantity"), QStringLiteral("51"));
            }
        }
        QVERIFY(lagerStock);
    }

    // A failure anywhere in a load applies nothing and shows the failure; the next load clears it.
    void failedLoadKeepsWhatWasShown_data()
    {
        // The path is relative to the liquor prefix. In the fault, the key "fault" names its kind
        // and the other keys are its options; the last column is the exact text the page must
        // show.
        QTest::addColumn<QString>("path");
        QTest::addColumn<Json>("fault");
        QTest::addColumn<QString>("error");
        // Policy is the last request of a load, so here the other lists have already arrived and
        // must still not be applied.
        QTest::newRow("policy refused") << "policy/" << Json{{"fault", "status"}, {"status", 403}, {"body", Json{{"detail", "Not allowed."}}}}
                                        << "Not allowed.";
        // The request itself succeeds with status 200, but a list comes where an object is needed,
        // so the text is the desk's own and not the platform's.
        QTest::newRow("summary not an object") << "summary/" << Json{{"fault", "status"}, {"status", 200}, {"body", Json::array()}}
                                               << QString::fromLatin1(LiquorDesk::SummaryRefusal);
        // The connection is dropped without an answer, so there is no detail to show and the
        // general network text appears.
        QTest::newRow("counts unreachable") << "counts/" << Json{{"fault", "drop"}}
                                            << "Cannot reach the server. Check your connection and server address.";
    }
    void failedLoadKeepsWhatWasShown()
    {
        QFETCH(QString, path);
        QFETCH(Json, fault);
        QFETCH(QString, error);
        openAs(QStringLiteral("admin"), QStringLiteral("admin123"));
        auto page = openPage();
        QTRY_VERIFY(loaded(*page));
        // These are copies, so the comparison after the failed load is with the old values and not
        // with the model itself.
        const Json counts = page->desk().counts();
        const Json summary = page->desk().summary();

        // Splits the row for setFault: kind "status" with the options status 403 and body, or kind
        // "drop" with an empty object.
        Json options = fault;
        options.erase("fault");
        QVERIFY(platform().setFault("GET", Liquor + path, json::textAt(fault, "fault"), options));
        page->refreshButton()->click();
        QTRY_COMPARE(page->errorLabel()->text(), error);
        QTRY_VERIFY(!page->desk().loading());
        QVERIFY(page->desk().counts() == counts);
        QVERIFY(page->desk().summary() == summary);
        QVERIFY(page->errorLabel()->isVisible());

        QVERIFY(platform().clearFaults());
        page->refreshButton()->click();
        // A whole load of the desk: several requests, slow on a busy machine.
        QTRY_VERIFY_WITH_TIMEOUT(!page->desk().loading() && page->desk().errorText().isEmpty(), 20000);
        // The page draws the desk's state on its next turn of the event loop.
        QTRY_VERIFY(!page->errorLabel()->isVisible());
    }

    // A branch that is gone is replaced by the first branch at the next load.
    void goneBranchFallsBackToTheFirst()
    {
        openAs(QStringLiteral("admin"), QStringLiteral("admin123"));
        auto page = openPage();
        QTRY_VERIFY(loaded(*page));
        const QString first = page->desk().branch();
        // No branch has this id. Its space and ampersand would also break a query string if they
        // were put in unescaped.
        QCoro::Task<> choosing = page->desk().chooseBranch(QStringLiteral("gone & away"));
        QVERIFY(outcomeOf(std::move(choosing)).succeeded());
        QCOMPARE(page->desk().branch(), first);
        // The model is right as soon as the task ends, but the box is redrawn later, so this check
        // waits. The item data holds the branch id, not its name.
        QTRY_COMPARE(page->branchChoice()->currentData().toString(), first);
    }
};

// The test class is declared in this source file, so the moc output has to be included below it
// for the link to succeed.
QTEST_MAIN(LiquorDeskPageTest)
#include "tst_liquor_desk_page.moc"
