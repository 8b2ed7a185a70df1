/*
 * Tests a form dialog that collects field values, lets a builder turn them into a payload and
 * posts that to an endpoint. OpenForm starts the form as a background task and returns its dialog;
 * a test then works the controls, presses confirm or close, and calls result(), which waits for
 * the task. After a refused post the body is fixed and can only be repeated, whereas a builder
 * that throws leaves the inputs open to changes. The date, time and record pickers are answered by
 * test hooks that are set globally and have to be cleared after use.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <ctime>

#include "base/util/app_error.h"
#include "gui/records/business_action_form.h"
#include "gui/records/searchable_record_picker.h"
#include "gui/records/business_action_form_dialog.h"
#include "gui/records/date_pickers.h"
#include "support/api_test_fixture.h"
#include "support/gui/record_picker_choice.h"
#include "support/http_test_task.h"

namespace {

const QString Endpoint = QStringLiteral("/api/industry/prepaid/top-up/");

// The order of the fields is the order of the keys in the collected values, which a test compares
// as text. The customer select starts on the entry with the empty id, so left alone it sends ""
// and not null.
QList<ActionField> topUpFields()
{
    return {
        ActionField::text("note", "Note"),
        ActionField::number("amount", "Amount"),
        ActionField::select("customer", "Customer",
                            Json::array({{{"id", ""}, {"name", "All customers"}}, {{"id", "c-1"}, {"name", "Amina"}}}),
                            ""),
        ActionField::boolean("notify", "Send a receipt"),
        ActionField::dateTime("due_at", "Due"),
    };
}

// Runs the form in the background and hands back its dialog once it is open.
struct OpenForm {
    QWidget page;
    ApiFixture fixture;
    std::optional<Json> seenValues;
    // Goes into the payload, so a body built a second time would carry "build":2 and differ from
    // the first.
    int builds = 0;
    // Declared after the page and the fixture, so it is destroyed before them: members go in
    // reverse order, and a task still open would otherwise outlive what it uses.
    std::optional<QCoro::Task<TaskOutcome<bool>>> running;
    QList<ActionField> fields = topUpFields();

    BusinessActionFormDialog *open(ActionPayloadBuilder builder = {}, const QString &explanation = QString())
    {
        page.resize(800, 600);
        page.show();
        if (!builder) {
            builder = [this](const Json &values) {
                seenValues = values;
                ++builds;
                return Json{{"operation_id", "op-7"}, {"values", values}, {"build", builds}};
            };
        }
        // The fixture owns the Api, so the shared pointer gets a deleter that does nothing; the
        // default one would free a member.
        std::shared_ptr<Api> api(&fixture.api, [](Api *) {});
        running = captureOutcome(businessActionForm(&page, api, fields, Endpoint, builder,
                                                    QStringLiteral("Top up balance"), explanation));
        // The dialog is looked up right after the start, without waiting, so the form must have
        // opened it before its first suspension; otherwise null comes back.
        return page.window()->findChild<BusinessActionFormDialog *>();
    }

    bool result()
    {
        // Needs open() first. False stands for a form closed without posting and also for a task
        // that failed and left no value.
        const TaskOutcome<bool> outcome = QCoro::waitFor(*running);
        return outcome.value.value_or(false);
    }
};

}  // namespace

class BusinessActionFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Two hours ahead of UTC all year.
        qputenv("TZ", "Africa/Johannesburg");
        // tzset() makes the C library take up the new TZ before a test turns local time into UTC.
        tzset();
    }
    void cleanup()
    {
        date_pickers_seam::setDateAnswer({});
        date_pickers_seam::setTimeAnswer({});
    }

    void builderIsGivenTheCollectedValues()
    {
        OpenForm form;
        form.fixture.cloud.on("POST", Endpoint, ScriptedReply::json({{"id", "t-1"}}, 201));
        BusinessActionFormDialog *dialog = form.open();
        QVERIFY(dialog);
        QVERIFY(!dialog->explanationLabel()->isVisible());
        auto *choice = qobject_cast<QComboBox *>(dialog->control("customer"));
        QCOMPARE(choice->currentText(), QStringLiteral("All customers"));
        // Both texts are typed with blanks around them, to be trimmed to "late" and "12"; the
        // amount stays text.
        QTest::keyClicks(dialog->control("note"), QStringLiteral("  late  "));
        QTest::keyClicks(dialog->control("amount"), QStringLiteral(" 12 "));

        // The answer is given only if the range offered is right, with a day either way let pass.
        // For a wrong range nothing is chosen, and the button text below then does not match.
        date_pickers_seam::setDateAnswer([](QDate first, QDate last, QDate) {
            // Today to 1,096 days ahead, nothing before today.
            if (first != QDate::currentDate() || first.daysTo(last) < 1095 || first.daysTo(last) > 1097)
                return std::optional<QDate>();
            return std::optional<QDate>(QDate(2026, 3, 1));
        });
        date_pickers_seam::setTimeAnswer([](QTime) { return std::optional<QTime>(QTime(14, 30)); });
        QCoro::waitFor(dialog->pickDateTime(QStringLiteral("due_at")));
        QCOMPARE(qobject_cast<QPushButton *>(dialog->control("due_at"))->text(),
                 QStringLiteral("Due: 2026-03-01 14:30:00.000"));

        dialog->confirmButton()->click();
        QVERIFY(form.result());
        QVERIFY(form.seenValues);
        // 14:30 in a zone two hours ahead is 12:30 UTC. The switch nobody touched is sent as null,
        // not false.
        const Json expected = Json::parse(R"({"note": "late", "amount": "12", "customer": "", "notify": null,
                                             "due_at": "2026-03-01T12:30:00.000Z"})");
        QCOMPARE(json::toText(*form.seenValues), json::toText(expected));
        QCOMPARE(form.fixture.cloud.requestsTo(Endpoint).size(), 1);
    }

    // A choice over one of the big lists is a searchable picker, never a drop-down of every record.
    void productSelectPicksThroughTheSearchablePicker()
    {
        OpenForm form;
        const Json products = Json::parse(R"([{"id": "p-1", "name": "Lake Lager 500 ml"}, {"id": "p-2", "name": "Dry Gin 750 ml"}])");
        form.fields = {ActionField::productSelect("product", "Product", CompactList::fromJson(products))};
        form.fixture.cloud.on("POST", Endpoint, ScriptedReply::json({{"id", "t-1"}}, 201));
        BusinessActionFormDialog *dialog = form.open();
        QVERIFY(dialog);
        QVERIFY(dialog->findChildren<QComboBox *>().isEmpty());
        auto *picker = qobject_cast<SearchableRecordPicker *>(dialog->control("product"));
        QVERIFY(picker);
        QCOMPARE(picker->button()->accessibleName().isEmpty(), false);
        // The hook stands in for the user and picks p-2 only when both records are offered, so a
        // list cut short fails the test.
        SearchableRecordPicker::setAnswerer([](const QString &, const CompactList &records) {
            return records.size() == 2 ? std::optional<QString>(QStringLiteral("p-2")) : std::nullopt;
        });
        QCoro::waitFor(picker->choose());
        SearchableRecordPicker::setAnswerer({});
        QCOMPARE(picker->value(), std::optional<QString>(QStringLiteral("p-2")));
        QVERIFY(picker->shownText().contains(QStringLiteral("Dry Gin 750 ml")));
        dialog->confirmButton()->click();
        QVERIFY(form.result());
        QCOMPARE(json::textAt(*form.seenValues, "product"), QStringLiteral("p-2"));
    }

    // A customer choice may offer "no customer" as a choice of its own ("All customers"): it is
    // chosen at first and sends "" as the old drop-down's first option did, also after a
    // customer was chosen and then given up.
    void customerSelectOffersNoCustomerAsAChoice()
    {
        OpenForm form;
        const Json customers = Json::parse(R"([{"id": "c-1", "name": "Amina Wafula"}, {"id": "c-2", "name": "Baraka Otieno"}])");
        form.fields = {ActionField::customerSelect("customer", "Customer eligibility", CompactList::fromJson(customers), Json(""))
                           .withNoRecord(QStringLiteral("All customers"))};
        form.fixture.cloud.on("POST", Endpoint, ScriptedReply::json({{"id", "t-1"}}, 201));
        BusinessActionFormDialog *dialog = form.open();
        QVERIFY(dialog);
        auto *picker = qobject_cast<SearchableRecordPicker *>(dialog->control("customer"));
        QVERIFY(picker);
        QCOMPARE(picker->button()->accessibleName(), QStringLiteral("Customer eligibility"));
        QCOMPARE(picker->shownText(), QStringLiteral("All customers"));
        QCOMPARE(picker->texts().searchHint, QStringLiteral("Search by name"));
        QVERIFY(chooseInPicker(picker, QStringLiteral("c-2")));
        QCOMPARE(picker->shownText(), QStringLiteral("Baraka Otieno"));
        // An empty id means the "no customer" entry, which goes back to the first state after a
        // real choice.
        QVERIFY(chooseInPicker(picker, QString()));
        QCOMPARE(picker->shownText(), QStringLiteral("All customers"));
        dialog->confirmButton()->click();
        QVERIFY(form.result());
        // Compared as Json and not as text, so that a null is not taken for the empty string.
        QVERIFY(json::at(*form.seenValues, "customer") == Json(""));
    }

    void refusedPostLocksAndRetriesTheSameBody()
    {
        OpenForm form;
        form.fixture.cloud.enqueue("POST", Endpoint, ScriptedReply::json({{"amount", {"Too much."}}}, 400));
        form.fixture.cloud.enqueue("POST", Endpoint, ScriptedReply::json({{"id", "t-1"}}, 201));
        BusinessActionFormDialog *dialog = form.open();
        QTest::keyClicks(dialog->control("amount"), QStringLiteral("5"));
        dialog->confirmButton()->click();
        QTRY_COMPARE(dialog->confirmButton()->text(), QStringLiteral("Retry same request"));
        QCOMPARE(dialog->errorLabel()->text(),
                 QStringLiteral("Amount: Too much.\nRetry keeps the original request. Close and reopen to change the details."));
        QVERIFY(!dialog->control("amount")->isEnabled());
        QVERIFY(!dialog->control("customer")->isEnabled());
        QVERIFY(dialog->closeButton()->isEnabled());

        dialog->confirmButton()->click();
        QVERIFY(form.result());
        const QList<RecordedRequest> sent = form.fixture.cloud.requestsTo(Endpoint);
        QCOMPARE(sent.size(), 2);
        // The retry repeats the first body unchanged, and a single build in all shows that it was
        // kept and not made again.
        QCOMPARE(sent.at(1).body, sent.at(0).body);
        QCOMPARE(form.builds, 1);
    }

    void builderRefusalKeepsTheInputsEditable()
    {
        OpenForm form;
        // The builder throws before anything is posted. As no request exists to repeat, the button
        // stays on Confirm and the inputs stay open, and the server sees no post.
        BusinessActionFormDialog *dialog = form.open(
            [](const Json &) -> Json { throw AppError(QStringLiteral("Enter an amount.")); }, QStringLiteral("Why"));
        QVERIFY(dialog->explanationLabel()->isVisible());
        dialog->confirmButton()->click();
        QTRY_VERIFY(dialog->errorLabel()->isVisible());
        QCOMPARE(dialog->errorLabel()->text(),
                 QStringLiteral("Enter an amount.\nRetry keeps the original request. Close and reopen to change the details."));
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("Confirm"));
        QVERIFY(dialog->control("amount")->isEnabled());
        QCOMPARE(form.fixture.cloud.requestsTo(Endpoint).size(), 0);
        dialog->closeButton()->click();
        QVERIFY(!form.result());
    }

    void cannotBeDismissedWhileSaving()
    {
        OpenForm form;
        // The delay of 300 ms keeps the request open long enough to see the saving state and try
        // to leave it.
        form.fixture.cloud.on("POST", Endpoint, ScriptedReply::json({{"id", "t-1"}}, 201).after(std::chrono::milliseconds(300)));
        BusinessActionFormDialog *dialog = form.open();
        dialog->confirmButton()->click();
        QTRY_COMPARE(dialog->confirmButton()->text(), QStringLiteral("Saving…"));
        QVERIFY(!dialog->confirmButton()->isEnabled());
        QVERIFY(!dialog->closeButton()->isEnabled());
        dialog->reject();      // Escape
        dialog->tapOutside();  // a click beside it
        QVERIFY(dialog->isVisible());
        QVERIFY(form.result());
    }

    void outsideTapNeverCloses()
    {
        OpenForm form;
        BusinessActionFormDialog *dialog = form.open();
        dialog->tapOutside();
        QVERIFY(dialog->isVisible());
        // With nothing being saved, reject() does close the form, unlike the tap outside, and the
        // result is false.
        dialog->reject();
        QVERIFY(!form.result());
    }

    void booleanStartsOnlyOnTrue()
    {
        BusinessActionFormState state({ActionField::boolean("a", "A", true), ActionField::boolean("b", "B", "yes"),
                                       ActionField::select("s", "S", Json::array({{{"id", 1}, {"name", "One"}}}), 1)},
                                      Endpoint, [](const Json &values) { return values; });
        // Starting values come back with their own types, so "yes" stays text and 1 a number.
        // After a change the switch gives a boolean and the select the text "1".
        QCOMPARE(json::toText(state.collected()), QStringLiteral(R"({"a":true,"b":"yes","s":1})"));
        state.setSwitch(QStringLiteral("b"), false);
        state.choose(QStringLiteral("s"), QStringLiteral("1"));
        QCOMPARE(json::toText(state.collected()), QStringLiteral(R"({"a":true,"b":false,"s":"1"})"));
        // A text that is no time and a missing value both fall back to the prompt.
        QCOMPARE(BusinessActionFormState::dateTimeText(Json("not a time")), QStringLiteral("Choose date & time"));
        QCOMPARE(BusinessActionFormState::dateTimeText(Json()), QStringLiteral("Choose date & time"));
    }
};

QTEST_MAIN(BusinessActionFormTest)
#include "tst_business_action_form.moc"
