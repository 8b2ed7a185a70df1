/*
 * Checks the state behind a form that adds or edits one record: the starting texts and switches,
 * the request body, the address path and the error shown after a failed save. Each test builds a
 * fresh RecordFormState from a kind, an optional record, a list of branches and an optional
 * session branch. Passing no record means adding, and passing one means editing. Tests that read
 * the body mostly go through outcome(), which yields either the JSON text or the refusal message.
 */
#include <QTest>

#include "base/records/record_form_state.h"
#include "base/util/app_error.h"

namespace {

// The ids run from b-1 to b-count and the name is the same throughout, so the tests tell branches
// apart by id alone.
Json branches(int count)
{
    Json out = Json::array();
    for (int i = 1; i <= count; ++i)
        out.push_back(Json{{"id", QStringLiteral("b-%1").arg(i).toStdString()}, {"name", "Branch"}});
    return out;
}

// Folding the body and an AppError into one string lets a data row expect either. Other exception
// types pass through and fail the test.
QString outcome(const RecordFormState &state)
{
    try {
        return json::toText(state.body());
    } catch (const AppError &refusal) {
        return refusal.text();
    }
}

}  // namespace

// Q_OBJECT in a .cpp file needs the .moc include at the end. Qt Test runs each private slot, and a
// slot named with _data fills the rows for its namesake.
class RecordFormStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newProductStartsWithDefaults()
    {
        // A single branch is preselected for opening stock, hence b-1 below. With two branches
        // openingStock() expects no preselection.
        RecordFormState state(QStringLiteral("products"), std::nullopt, branches(1), std::nullopt);
        QCOMPARE(state.title(), QStringLiteral("Add Products"));
        QCOMPARE(state.text(QStringLiteral("unit")), QStringLiteral("piece"));
        QCOMPARE(state.text(QStringLiteral("buying_price")), QStringLiteral("0"));
        QCOMPARE(state.text(QStringLiteral("tax_rate")), QStringLiteral("0"));
        QVERIFY(state.switchOn(QStringLiteral("tax_inclusive")));
        QVERIFY(!state.switchOn(QStringLiteral("archived")));
        QCOMPARE(state.openingBranch(), std::optional<QString>(QStringLiteral("b-1")));
        state.setText(QStringLiteral("name"), QStringLiteral("Cola"));
        state.setText(QStringLiteral("selling_price"), QStringLiteral(" 12 "));
        // Switches first, in field order, then the texts that are not empty, exactly as typed.
        QCOMPARE(outcome(state), QStringLiteral(R"({"bargainable":false,"archived":false,"tax_inclusive":true,)"
                                                R"("name":"Cola","unit":"piece","selling_price":" 12 ","buying_price":"0","tax_rate":"0"})"));
    }

    void openingStock_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<bool>("branchChosen");
        QTest::addColumn<QString>("result");
        // Unlike the price texts, this quantity is normalised: blanks and the trailing zero go, so
        // " 2.50 " becomes "2.5".
        QTest::newRow("between blanks, plain") << " 2.50 " << true << R"({"branch":"b-2","quantity":"2.5"})";
        QTest::newRow("zero") << "0" << true << "Opening stock quantity must be greater than zero.";
        QTest::newRow("negative") << "-1" << true << "Opening stock quantity must be greater than zero.";
        QTest::newRow("words") << "abc" << true << "Opening stock quantity must be greater than zero.";
        // The quantity is valid here, so the missing branch alone causes the refusal.
        QTest::newRow("no branch") << "1" << false << "Choose a branch for opening stock.";
    }
    void openingStock()
    {
        QFETCH(QString, quantity);
        QFETCH(bool, branchChosen);
        QFETCH(QString, result);
        RecordFormState state(QStringLiteral("products"), std::nullopt, branches(2), std::nullopt);
        QVERIFY(!state.openingBranch());
        // Until opening stock is switched on, the body has no such key and the unchosen branch is
        // no obstacle.
        QVERIFY(!outcome(state).contains(QLatin1String("opening_stock")));
        state.setOpeningStock(true);
        if (branchChosen)
            state.setOpeningBranch(QStringLiteral("b-2"));
        state.setOpeningQuantity(quantity);
        const QString body = outcome(state);
        // A leading brace marks a built body, and just its opening_stock part is compared. For a
        // refusal, calling body() again would throw, so the message itself is compared.
        QCOMPARE(body.startsWith(QLatin1Char('{')) ? QString::fromStdString(state.body().at("opening_stock").dump()) : body, result);
    }

    void editingLeavesEmptiedFieldsOut()
    {
        // The blank and the slash in the id must be percent-encoded to stay within one path
        // segment, giving c%201%2F2.
        const Json record = Json::parse(R"({"id": "c 1/2", "name": "Amina", "phone": "0722", "credit_limit": 5000})");
        RecordFormState state(QStringLiteral("customers"), record, Json::array(), std::nullopt);
        QCOMPARE(state.title(), QStringLiteral("Edit Customers"));
        QCOMPARE(state.text(QStringLiteral("credit_limit")), QStringLiteral("5000"));
        QCOMPARE(state.path(), QStringLiteral("/api/customers/c%201%2F2/"));
        state.setText(QStringLiteral("phone"), QString());
        // The emptied phone is left out instead of being sent as "", and the numeric credit limit
        // goes back as text.
        QCOMPARE(outcome(state), QStringLiteral(R"({"name":"Amina","credit_limit":"5000"})"));
    }

    void expenseBranch_data()
    {
        QTest::addColumn<int>("branchCount");
        QTest::addColumn<QString>("sessionBranch");
        QTest::addColumn<QString>("recordBranch");  // empty: a new expense
        QTest::addColumn<QString>("start");
        QTest::newRow("one branch, new") << 1 << "" << "" << "b-1";
        QTest::newRow("several, session branch among them") << 3 << "b-2" << "" << "b-2";
        // The list holds b-1 to b-3, so session branch b-9 is not taken over and the user has to
        // choose.
        QTest::newRow("several, session branch elsewhere") << 3 << "b-9" << "" << "";
        // The record's b-7 is not in the list. Even though b-1 is both the sole branch and the
        // session branch, it must not silently replace it.
        QTest::newRow("editing, branch gone") << 1 << "b-1" << "b-7" << "";
        QTest::newRow("editing, branch there") << 2 << "" << "b-2" << "b-2";
    }
    void expenseBranch()
    {
        QFETCH(int, branchCount);
        QFETCH(QString, sessionBranch);
        QFETCH(QString, recordBranch);
        QFETCH(QString, start);
        std::optional<Json> record;
        // An empty recordBranch leaves the optional unset, which makes the form a new expense.
        if (!recordBranch.isEmpty())
            record = Json{{"id", "e-1"}, {"branch", recordBranch.toStdString()}, {"status", "draft"}};
        RecordFormState state(QStringLiteral("expenses"), record, branches(branchCount),
                              sessionBranch.isEmpty() ? std::nullopt : std::optional(sessionBranch));
        QCOMPARE(state.expenseBranch().value_or(QString()), start);
        if (start.isEmpty())
            QCOMPARE(outcome(state), QStringLiteral("Choose a branch for this expense."));
    }

    void createWithoutAnswerAsksBeforeTheNextSave()
    {
        RecordFormState state(QStringLiteral("suppliers"), std::nullopt, Json::array(), std::nullopt);
        // No status means no answer came, so the create may have reached the server. A 400 below
        // clears that doubt, and a 502 raises it again.
        state.failed(QStringLiteral("Cannot reach the server."), std::nullopt);
        QVERIFY(state.mayAlreadyBeSaved());
        QCOMPARE(state.error(), QStringLiteral("Cannot reach the server.") + RecordFormState::MaybeSavedNote);
        state.failed(QStringLiteral("Name: This field may not be blank."), 400);
        QVERIFY(!state.mayAlreadyBeSaved());
        state.failed(QStringLiteral("Error 502."), 502);
        QVERIFY(state.mayAlreadyBeSaved());
        state.succeeded();
        QVERIFY(!state.mayAlreadyBeSaved());

        // The same lost answer raises no doubt while editing, since the record already exists.
        RecordFormState edit(QStringLiteral("suppliers"), Json{{"id", "s-1"}}, Json::array(), std::nullopt);
        edit.failed(QStringLiteral("Cannot reach the server."), std::nullopt);
        QVERIFY(!edit.mayAlreadyBeSaved());
    }
};

QTEST_GUILESS_MAIN(RecordFormStateTest)
#include "tst_record_form_state.moc"
