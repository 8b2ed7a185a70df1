/*
 * Drives three desk pages from the outside: each test builds a page for a role, waits for its list
 * to load, then reads cards and buttons or starts an action. Forms and choice dialogs are answered
 * by functions installed in their seams, and the result is read back from the platform's request
 * log or from the recorded print jobs. The tests share one signed-in session, so the role passed
 * to a page changes what the page offers, not who the platform sees. Answerers and the request log
 * are cleared between tests; recorded print names are not.
 */
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <ctime>

#include "base/util/describe.h"
#include "gui/kit/choice_dialog.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_list_view.h"
#include "gui/memberships/loyalty_desk_page.h"
#include "gui/memberships/member_class_desk_page.h"
#include "gui/memberships/prepaid_desk_page.h"
#include "gui/records/business_action_form.h"
#include "base/platform/platform.h"
#include "base/platform/print_service.h"
#include "support/session_fixture.h"

namespace {

// Takes the place of real printing. printWithDialog is the one method that records, and it answers
// true as if the user had gone through with the dialog. A page that sent its document through
// printDirect or share would leave the list empty and fail the print checks.
class RecordingPrintService : public PrintService {
public:
    // Grows for the whole run, because cleanup() leaves it alone. A check on its exact size
    // therefore depends on which tests printed earlier.
    QStringList names;
    bool canPrintDirectly() const override { return false; }
    bool canListPrinters() const override { return false; }
    QCoro::Task<QList<PrinterInfo>> printers() override { co_return QList<PrinterInfo>(); }
    QCoro::Task<bool> printWithDialog(QWidget *, QByteArray, QString jobName, QSizeF) override
    {
        names << jobName;
        co_return true;
    }
    QCoro::Task<> printDirect(PrinterInfo, QByteArray, QString, QSizeF) override { co_return; }
    QCoro::Task<bool> share(QWidget *, QByteArray, QString) override { co_return true; }
};

// findChildren also returns hidden buttons and nested ones, so a name missing here means the
// button was not created at all. Callers that compare whole lists rely on the order of the child
// widgets as well.
QStringList buttonsOf(QWidget *card)
{
    QStringList names;
    for (QPushButton *button : card->findChildren<QPushButton *>())
        names << button->accessibleName();
    return names;
}

// What a business action form was shown, answered through the form's test seam.
struct SeenForm {
    QString title;
    QList<ActionField> fields;
};

}  // namespace

// The "Membership classes", "Customer loyalty rewards" and "Customer prepaid balances" pages
// against the stand-in platform: their cards and buttons by role, the choices their forms
// offer, the bodies they send and the documents they print.
class ClassAndBalancePagesTest : public QObject {
    Q_OBJECT
private:
    // Declared first and so destroyed last, after the registry that is handed a pointer to its
    // secure store.
    SessionFixture m_fixture;
    PlatformRegistry m_registry;
    RecordingPrintService m_printer;
    // Empty until an answerer has run, which lets a test tell "no form was shown" from a form with
    // no fields.
    std::optional<SeenForm> m_seen;

    StandinPlatform &platform() { return m_fixture.platform(); }

    // The role goes into the page alone; the session stays signed in as set up in initTestCase().
    // A supervisor's or employee's page can thus be checked without signing in again.
    PageContext context(const QString &role)
    {
        PageContext context;
        context.session = &m_fixture.session();
        context.api = m_fixture.session().api();
        context.role = role;
        context.describe = describeFunction();
        return context;
    }
    // Returns a shown page whose first load has ended, so callers may read records and cards at
    // once.
    template <typename Page>
    std::unique_ptr<Page> open(const QString &role)
    {
        auto page = std::make_unique<Page>(context(role));
        page->resize(1000, 760);
        page->show();
        // QTRY_VERIFY contains a plain "return;", which does not compile in a function returning a
        // value, hence the void lambda. On a timeout the lambda alone is left: the test is marked
        // failed, but the page is still returned.
        [&] { QTRY_VERIFY(!page->desk().list().busy()); }();
        return page;
    }
    // Answers every business action form with these values, noting what it was shown.
    void answerForms(Json values)
    {
        // The values are captured by copy, so the answer outlives the caller's temporary. It stays
        // installed until replaced or until cleanup(), and a second form in the same test gets the
        // same values and overwrites m_seen.
        business_action_form_seam::setAnswerer([this, values](const QList<ActionField> &fields, const QString &title) {
            m_seen = SeenForm{title, fields};
            return std::optional<Json>(values);
        });
    }
    // Walks the log backwards to find the newest POST, skipping entries with other methods such as
    // the list loads. The result is null when nothing was posted, which tests use both to wait for
    // a request and to show that none was made.
    Json lastPost(const QString &path)
    {
        const Json log = platform().requests(path);
        for (auto entry = log.rbegin(); entry != log.rend(); ++entry) {
            if (json::textAt(*entry, "method") == QLatin1String("POST"))
                return *entry;
        }
        return Json();
    }
    // The first card whose title contains the text, or null. The cast is unchecked, so it holds
    // only while the list view's cards are DeskCard objects.
    static QWidget *cardTitled(const DeskListView *view, const QString &part)
    {
        for (QWidget *card : view->cards()) {
            if (static_cast<DeskCard *>(card)->title()->text().contains(part))
                return card;
        }
        return nullptr;
    }

private Q_SLOTS:
    // The time zone is set before the session starts and any time is formatted. Each step needs
    // the one before it: a running platform, then a signed-in user, then an open business. If one
    // fails, Qt Test runs none of the tests. The registry is filled before it is installed, so
    // pages find both services.
    void initTestCase()
    {
        qputenv("TZ", "Africa/Nairobi");
        tzset();
        QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorText()));
        QVERIFY2(m_fixture.signIn(QStringLiteral("admin"), QStringLiteral("admin123")), qPrintable(m_fixture.failure()));
        QVERIFY2(m_fixture.openBusiness(QStringLiteral("Sample Shop")), qPrintable(m_fixture.failure()));
        m_registry.registerSecureStore(&m_fixture.secureStore());
        m_registry.registerPrintService(&m_printer);
        platform::install(&m_registry);
    }
    // Runs after each test, also after a failed one. Dropping the answerers matters because some
    // hold references to locals of the test that set them, and clearing the log keeps lastPost()
    // from finding a POST of an earlier test.
    void cleanup()
    {
        business_action_form_seam::setAnswerer({});
        choice_dialog_seam::setAnswerer({});
        m_seen.reset();
        QVERIFY(platform().clearRequests());
    }

    void classCardsShowLocalTimesAndTheActionsOfTheRole()
    {
        auto staff = open<MemberClassDeskPage>(QStringLiteral("supervisor"));
        QWidget *full = cardTitled(staff->listView(), QStringLiteral("Morning spin"));
        QVERIFY(full);
        const QStringList lines = [full] {
            QStringList texts;
            for (QLabel *label : full->findChildren<QLabel *>())
                texts << label->text();
            return texts;
        }();
        // Nairobi is three hours ahead of UTC, so a class shown here at 06:30 starts at 03:30 UTC;
        // a card that printed the UTC time would not match. The date is left open, and being
        // static the expression can be used in the lambda below without a capture.
        static const QRegularExpression local(
            QStringLiteral("^Main Street · \\d{4}-\\d\\d-\\d\\d 06:30:00\\.000 to \\d{4}-\\d\\d-\\d\\d 07:30:00\\.000$"));
        QVERIFY2(std::any_of(lines.begin(), lines.end(), [](const QString &line) { return local.match(line).hasMatch(); }),
                 qPrintable(lines.join(u'|')));
        QCOMPARE(buttonsOf(full), (QStringList{"Reserve member place", "Class roster PDF", "Cancel class"}));
        // The same supervisor gets fewer actions here, so the buttons depend on the class as well
        // as on the role.
        QCOMPARE(buttonsOf(cardTitled(staff->listView(), QStringLiteral("Boxing basics"))), QStringList{"Class roster PDF"});

        auto employee = open<MemberClassDeskPage>(QStringLiteral("employee"));
        QCOMPARE(buttonsOf(cardTitled(employee->listView(), QStringLiteral("Morning spin"))),
                 QStringList{"Reserve member place"});
        employee->viewButton(MemberClassDesk::View::Bookings)->click();
        // Waiting for at least one card keeps the loop below from passing on an empty list.
        QTRY_VERIFY(!employee->desk().list().busy() && !employee->listView()->cards().isEmpty());
        for (QWidget *card : employee->listView()->cards())
            QVERIFY(!buttonsOf(card).contains(QStringLiteral("Record no-show")));
    }

    void schedulingAsksForABranchAndSendsTheClassBody()
    {
        auto page = open<MemberClassDeskPage>(QStringLiteral("administrator"));
        // No choice means the branch dialog was cancelled. create() must then end before the form
        // opens, and because waitFor() runs it to its end, the two checks that follow cannot be
        // too early.
        choice_dialog_seam::setAnswerer([](const QString &, const Json &) { return std::optional<QString>(); });
        QCoro::waitFor(page->create());
        QVERIFY(!m_seen);
        QVERIFY(lastPost(QStringLiteral("/api/industry/memberships/classes/")).is_null());

        Json offered;
        choice_dialog_seam::setAnswerer([&offered](const QString &title, const Json &choices) {
            offered = choices;
            Q_ASSERT(title == QLatin1String("Choose class branch"));
            return std::optional<QString>(json::textAt(choices.at(0), "id"));
        });
        // Built from the current time so that the class lies in the future whenever the test runs,
        // and in UTC so that the text sent does not depend on the local zone.
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(5);
        // These are values as a form returns them, not as the body carries them: the empty offer
        // must become null and the text "10" the number 10.
        answerForms(Json{{"title", "Core strength"},
                         {"instructor", nullptr},
                         {"offer", ""},
                         {"starts_at", json::toStd(start.toString(Qt::ISODateWithMs))},
                         {"ends_at", json::toStd(start.addSecs(3600).toString(Qt::ISODateWithMs))},
                         {"capacity", "10"}});
        page->create();
        QTRY_VERIFY(m_seen);
        QCOMPARE(offered.size(), std::size_t(2));
        QCOMPARE(m_seen->title, QStringLiteral("Schedule membership class"));
        QCOMPARE(json::textAt(m_seen->fields.at(2).options.at(0), "name"),
                 QStringLiteral("Any paid valid membership at this branch"));
        QVERIFY(m_seen->fields.at(5).initial == Json("10"));
        QTRY_VERIFY(!lastPost(QStringLiteral("/api/industry/memberships/classes/")).is_null());
        // toText() gives JSON text, so a capacity still held as a string would appear with its
        // quotes and fail the comparison. The branch is not among the form's values; it has to
        // come from the choice dialog, whose first entry was taken.
        const Json body = json::at(lastPost(QStringLiteral("/api/industry/memberships/classes/")), "body");
        QCOMPARE(json::toText(body.at("offer")), QStringLiteral("null"));
        QCOMPARE(json::toText(body.at("capacity")), QStringLiteral("10"));
        QCOMPARE(json::textAt(body, "branch"), json::textAt(offered.at(0), "id"));
    }

    void placePickerOffersTheActiveTermsOfTheClass()
    {
        auto page = open<MemberClassDeskPage>(QStringLiteral("employee"));
        Json yoga;
        for (const Json &session : page->desk().list().records()) {
            if (json::textAt(session, "title") == QLatin1String("Evening yoga"))
                yoga = session;
        }
        QVERIFY(!yoga.is_null());
        // Notes the form and then cancels it, so the options can be examined without reserving a
        // place.
        business_action_form_seam::setAnswerer([this](const QList<ActionField> &fields, const QString &title) {
            m_seen = SeenForm{title, fields};
            return std::optional<Json>();
        });
        page->book(yoga);
        QTRY_VERIFY(m_seen);
        QCOMPARE(m_seen->title, QStringLiteral("Reserve class place"));
        const Json options = m_seen->fields.first().options;
        // Without this an empty option list would pass the loop below.
        QVERIFY(!options.empty());
        for (const Json &option : options)
            QVERIFY(json::textAt(option, "name").contains(QStringLiteral(" · MEM-")));
        QVERIFY(lastPost(QStringLiteral("/api/industry/memberships/class-bookings/")).is_null());
    }

    void rewardsShowTheProgrammeAndSendWholePointAdjustments()
    {
        auto page = open<LoyaltyDeskPage>(QStringLiteral("administrator"));
        QCOMPARE(page->programLine()->text(),
                 QStringLiteral("Earning on · Spend 100.00 to earn 1 point · 1 point redeems for 1.00."));
        QVERIFY(page->settingsButton()->isEnabled());
        // A copy, so it keeps the points from before the adjustment for the comparison further
        // down.
        const Json account = page->desk().list().records().at(0);

        // An adjustment of 1.5 points with no branch: the form is shown and answered, yet the flow
        // ends without a POST. waitFor() makes sure it has ended before the log is read.
        answerForms(Json{{"active", true}, {"branch", nullptr}, {"adjustment", "1.5"}, {"reason", "Goodwill"}});
        QCoro::waitFor(page->controls(account));
        QVERIFY(m_seen);
        QVERIFY(lastPost(QStringLiteral("/api/industry/loyalty/accounts/") + json::textAt(account, "id")
                         + QStringLiteral("/controls/")).is_null());

        // Read from the form of the first attempt, before the next one overwrites m_seen.
        const QString branch = json::textAt(m_seen->fields.at(1).options.at(0), "id");
        answerForms(Json{{"active", true}, {"branch", json::toStd(branch)}, {"adjustment", "+5"}, {"reason", "Goodwill"}});
        page->controls(account);
        const QString path = QStringLiteral("/api/industry/loyalty/accounts/") + json::textAt(account, "id")
                             + QStringLiteral("/controls/");
        QTRY_VERIFY(!lastPost(path).is_null());
        // The typed "+5" is sent as the bare number 5, without sign or quotes.
        QCOMPARE(json::toText(json::at(lastPost(path), "body").at("adjustment")), QStringLiteral("5"));
        // Retried until the list has been loaded again. An account that had 40 points before must
        // show 45.
        QTRY_COMPARE(json::textAt(page->desk().list().records().at(0), "points"),
                     QString::number(json::at(account, "points").get<long long>() + 5));

        auto supervisor = open<LoyaltyDeskPage>(QStringLiteral("supervisor"));
        QVERIFY(supervisor->settingsButton()->isHidden());
        for (QWidget *card : supervisor->listView()->cards())
            QCOMPARE(buttonsOf(card), QStringList{"Reward statement PDF"});
        supervisor->statement(account);
        // An exact count, which holds as long as no earlier test has printed; Qt Test runs the
        // slots in the order they are declared.
        QTRY_COMPARE(m_printer.names.size(), 1);
        QCOMPARE(m_printer.names.last(), QStringLiteral("TAVOLY_Rewards_Statement"));
    }

    // Enrolling a reward customer and opening a prepaid account search the Session's very list of
    // customers (no copy, no drop-down of every customer); the customer chosen there is sent.
    void customerFormsSendTheCustomerChosenFromTheSessionsList()
    {
        QString chosen;
        // Returning nullopt when the field is not the session's own list cancels the form. No POST
        // follows then, and the wait in the loop below fails with the path of the form at fault.
        business_action_form_seam::setAnswerer(
            [this, &chosen](const QList<ActionField> &fields, const QString &title) -> std::optional<Json> {
                m_seen = SeenForm{title, fields};
                const ActionField &customer = fields.at(0);
                if (customer.recordKind != QLatin1String("customers") || !customer.records
                    || !customer.records->isSameAs(m_fixture.session().customers()) || !customer.options.empty())
                    return std::nullopt;
                // The two forms pick different customers, at index 9 and index 10, so the session
                // needs at least eleven.
                chosen = (*customer.records)[title.startsWith(QLatin1String("Enroll")) ? 9 : 10].id();
                Json values{{"customer", json::toStd(chosen)}};
                // The daily limit is added only for a form that has more than the customer field.
                if (fields.size() > 1)
                    values["daily_limit"] = "0";
                return values;
            });
        auto loyalty = open<LoyaltyDeskPage>(QStringLiteral("administrator"));
        auto prepaid = open<PrepaidDeskPage>(QStringLiteral("administrator"));
        const QList<std::pair<std::function<void()>, QString>> forms = {
            {[&loyalty] { loyalty->enroll(); }, QStringLiteral("/api/industry/loyalty/accounts/")},
            {[&prepaid] { prepaid->create(); }, QStringLiteral("/api/industry/prepaid/accounts/")}};
        for (const auto &[press, path] : forms) {
            // Emptied before each form, so that an id left by the first cannot satisfy the checks
            // of the second.
            chosen.clear();
            press();
            QTRY_VERIFY2(!lastPost(path).is_null(), qPrintable(path));
            QVERIFY(!chosen.isEmpty());
            QCOMPARE(json::textAt(json::at(lastPost(path), "body"), "customer"), chosen);
        }
    }

    void prepaidMovementsCarryTheShiftOrNullAndStoppedAccountsTakeNoTopUp()
    {
        auto page = open<PrepaidDeskPage>(QStringLiteral("employee"));
        // Cards and records are read by the same index, which relies on the list view keeping one
        // card per record in the same order.
        for (int i = 0; i < page->listView()->cards().size(); ++i) {
            const Json account = page->desk().list().records().at(i);
            const QStringList buttons = buttonsOf(page->listView()->cards().at(i));
            // Compares two truth values: the button must be there for an active account and absent
            // for a stopped one.
            QCOMPARE(buttons.contains(QStringLiteral("Receive top-up")), json::at(account, "active") == Json(true));
            QVERIFY(!buttons.contains(QStringLiteral("Withdraw unused funds")));
        }

        const Json account = page->desk().list().records().at(0);
        answerForms(Json{{"branch", nullptr}, {"amount", "250"}, {"method", "mpesa"}, {"reference", "QK7"}});
        page->movement(account, QStringLiteral("topup"));
        const QString path = QStringLiteral("/api/industry/prepaid/accounts/") + json::textAt(account, "id")
                             + QStringLiteral("/movement/");
        QTRY_VERIFY(!lastPost(path).is_null());
        QCOMPARE(m_seen->title, QStringLiteral("Receive customer prepayment"));
        const Json body = json::at(lastPost(path), "body");
        // Compares the whole body as text, so key order counts: the form's four values first, then
        // id, kind and shift. The id differs from run to run and is therefore copied from the body
        // itself. The amount stays the string "250", unlike the loyalty adjustment, which becomes
        // a number.
        QCOMPARE(json::toText(body),
                 QStringLiteral(R"({"branch":null,"amount":"250","method":"mpesa","reference":"QK7","id":")")
                     + json::textAt(body, "id") + QStringLiteral(R"(","kind":"topup","shift":null})"));

        page->statement(account);
        // Looks for the name rather than counting, since the list already holds jobs of earlier
        // tests.
        QTRY_VERIFY(m_printer.names.contains(QStringLiteral("TAVOLY_Prepaid_Statement")));
    }
};

// The test class carries Q_OBJECT inside a .cpp file, so the generated .moc has to be included
// after it.
QTEST_MAIN(ClassAndBalancePagesTest)
#include "tst_class_and_balance_pages.moc"
