#include <QTest>

#include <qcoro/qcorotask.h>

#include "base/catalogue/variant_form_state.h"
#include "base/net/api.h"
#include "base/session/session.h"
#include "base/util/app_error.h"
#include "support/session_fixture.h"

namespace {

// Two branches, so that the form preselects none; the tests of opening stock depend on that.
const char *TwoBranches = R"([{"id": "b-1", "name": "Main Street"}, {"id": 2, "name": "Airport Road"}])";

// A form that passes every check: one row, no opening stock.
std::shared_ptr<VariantFormState> validForm(const char *branches = TwoBranches)
{
    auto form = std::make_shared<VariantFormState>(Json::parse(branches));
    form->name = QStringLiteral("Classic jeans");
    form->styleCode = QStringLiteral("JEANS-01");
    // Both prices are equal, which is the highest minimum price allowed, so a case can break the
    // rule by adding 0.01.
    form->sellingPrice = QStringLiteral("10");
    form->minimumPrice = QStringLiteral("10");
    // A new form already has one row, so first() is valid. Rows are edited through row(key), which
    // gives a pointer to the row with that key.
    VariantRow *row = form->row(form->rows().first().key);
    row->sku = QStringLiteral("JEANS-BLK-32");
    row->size = QStringLiteral("32");
    return form;
}

// Gives the message payload() throws, or an empty text if it accepts the form. Exceptions other
// than AppError pass through and fail the test.
QString refusal(const std::shared_ptr<VariantFormState> &form)
{
    try {
        form->payload();
    } catch (const AppError &error) {
        return error.text();
    }
    return QString();
}

}  // namespace

// The variations dialog's model: its checks in the order a user meets them, the body it sends,
// its rows, and its outcome rule against the stand-in platform.
class VariantFormStateTest : public QObject {
    Q_OBJECT
private:
    // Holds the platform and the signed-in session for the whole run, so what one test saves is
    // still there for the next.
    SessionFixture m_world;
    // Goes up with every call of family() and is part of the name, style code and product codes.
    // Without it a second family would be refused for codes already used.
    int m_family = 0;

    StandinPlatform &platform() { return m_world.platform(); }
    std::shared_ptr<Api> api() { return m_world.session().api(); }

    // A valid form of n variations with codes not used before in this run.
    std::shared_ptr<VariantFormState> family(int n, const QString &quantity = QStringLiteral("0"))
    {
        auto form = std::make_shared<VariantFormState>(Json::parse(TwoBranches));
        form->name = QStringLiteral("Chino %1").arg(++m_family);
        form->styleCode = QStringLiteral("CHINO-%1").arg(m_family);
        form->sellingPrice = QStringLiteral("2500");
        form->minimumPrice = QStringLiteral("2000");
        // Starts at 1 because the form already has its first row; n = 1 adds nothing.
        for (int i = 1; i < n; ++i)
            form->addRow();
        int number = 0;
        for (const VariantRow &row : form->rows()) {
            VariantRow *target = form->row(row.key);
            // The row number goes up here, before the size uses it. The second row of family 3
            // gets code CHINO-3-2 and size 28 + 2 × 2 = 32.
            target->sku = QStringLiteral("CHINO-%1-%2").arg(m_family).arg(++number);
            target->size = QString::number(28 + 2 * number);
            target->quantity = quantity;
        }
        return form;
    }

    bool save(const std::shared_ptr<VariantFormState> &form)
    {
        // waitFor runs an event loop until the coroutine ends, so a test can use the result like
        // that of a plain call.
        return QCoro::waitFor(form->save(api()));
    }

    // Looks the id up on the platform, whose ids are not those of TwoBranches. An unknown name
    // gives an empty text, which the caller has to check.
    QString branchId(const QString &name)
    {
        const Json branches =
            platform().request("GET", QStringLiteral("/api/branches/"), Json(), authHeaders()).json;
        for (const Json &branch : branches) {
            if (json::textAt(branch, "name") == name)
                return json::textAt(branch, "id");
        }
        return QString();
    }

    // Signs in anew for each call, apart from the session under test, so a test can look at the
    // platform without going through the form's Api.
    StandinPlatform::Headers authHeaders()
    {
        const Json tokens = platform().signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword);
        const QString access = json::textAt(tokens, "access");
        return StandinPlatform::authHeaders(access, platform().businessId(access, StandinPlatform::sampleShopName));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The order matters: the platform must run before the sign-in, and the sign-in must come
        // before a business is opened. A failure here makes QtTest skip the test functions.
        QVERIFY2(m_world.start(), qPrintable(m_world.errorText()));
        QVERIFY2(m_world.signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword), qPrintable(m_world.failure()));
        QVERIFY2(m_world.openBusiness(StandinPlatform::sampleShopName), qPrintable(m_world.failure()));
    }

    // Runs after each test function and each data row, also after a failed one, so a fault left
    // set cannot spoil the next.
    void cleanup() { platform().clearFaults(); }

    void checksInOrder_data()
    {
        // The field must be one of the keys of the inputs map in the test below; the typed text
        // replaces the valid value of that input.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        const QString names = QStringLiteral("Enter a product name and shared style code.");
        const QString rows = QStringLiteral("Every row needs a product code and a size or colour.");
        // Blanks alone count as empty.
        QTest::newRow("no name") << "name" << "   " << names;
        QTest::newRow("no style code") << "style" << "" << names;
        QTest::newRow("no selling price") << "selling" << "" << "Selling price must be zero or greater.";
        QTest::newRow("negative selling price") << "selling" << "-1" << "Selling price must be zero or greater.";
        // The text is a well-formed number, but the body carries prices as plain digits, and this
        // one would need about a billion of them.
        QTest::newRow("huge exponent") << "selling" << "1e999999999" << "Selling price must be zero or greater.";
        QTest::newRow("letters for minimum") << "minimum" << "ten" << "Minimum price must be zero or greater.";
        // One hundredth above the selling price of 10 that validForm() sets.
        QTest::newRow("minimum above selling") << "minimum" << "10.01" << "Minimum price cannot exceed the selling price.";
        QTest::newRow("row without code") << "sku" << " " << rows;
        // The valid row has a size and no colour, so clearing the size leaves it with neither.
        QTest::newRow("row without size or colour") << "size" << "" << rows;
        // An empty quantity is refused and not read as 0.
        QTest::newRow("empty opening quantity") << "quantity" << "" << "Opening quantity must be zero or greater.";
        // validForm() passes without a branch because its quantity is 0; a quantity of 3 makes the
        // branch necessary.
        QTest::newRow("opening stock without branch") << "quantity" << "3" << "Choose a branch for opening stock.";
        QTest::newRow("letters for buying price") << "buying" << "x" << "Buying price must be zero or greater.";
        QTest::newRow("negative alert level") << "reorder" << "-2" << "Alert level must be zero or greater.";
        QTest::newRow("letters for tax rate") << "tax" << "y" << "Tax rate must be zero or greater.";
        // Size and colour may be given together. The empty refusal means the form is accepted.
        QTest::newRow("everything fine") << "colour" << "Black" << "";
    }
    void checksInOrder()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        // The form starts out valid, so a refusal comes from the input changed below or from the
        // wrong tax rate. The tax rate is checked last, so its message would show if the earlier
        // check were missed.
        auto form = validForm();
        // A later input that is also wrong never hides the first refusal.
        if (field != QLatin1String("tax") && field != QLatin1String("colour"))
            form->taxRate = QStringLiteral("wrong");
        VariantRow *row = form->row(form->rows().first().key);
        // The map holds addresses inside the live form and its row, so no row may be added or
        // removed before the write. An unknown field name would give a null pointer, so a new case
        // needs its entry here.
        const QHash<QString, QString *> inputs{
            {QStringLiteral("name"), &form->name},         {QStringLiteral("style"), &form->styleCode},
            {QStringLiteral("selling"), &form->sellingPrice}, {QStringLiteral("minimum"), &form->minimumPrice},
            {QStringLiteral("sku"), &row->sku},            {QStringLiteral("size"), &row->size},
            {QStringLiteral("colour"), &row->colour},      {QStringLiteral("quantity"), &row->quantity},
            {QStringLiteral("buying"), &form->buyingPrice}, {QStringLiteral("reorder"), &form->reorderLevel},
            {QStringLiteral("tax"), &form->taxRate},
        };
        *inputs.value(field) = typed;
        // The fetched variable hides the helper of the same name, so the :: is needed to reach the
        // function.
        QCOMPARE(::refusal(form), refusal);
    }

    void bodyCarriesPlainPricesAndTypedQuantities()
    {
        auto form = validForm();
        form->name = QStringLiteral("  Classic jeans ");
        // Prices and rates are trimmed and rewritten as plain numbers: " 12.50 " becomes 12.5, 1e1
        // becomes 10, 007 becomes 7 and 16.000 becomes 16.
        form->sellingPrice = QStringLiteral(" 12.50 ");
        form->minimumPrice = QStringLiteral("1e1");
        form->buyingPrice = QStringLiteral("007");
        form->taxRate = QStringLiteral("16.000");
        form->bargainable = true;
        form->addRow();
        VariantRow *second = form->row(form->rows().last().key);
        second->sku = QStringLiteral(" JEANS-BLU-34 ");
        second->colour = QStringLiteral("Blue ");
        // A quantity is trimmed but otherwise kept as typed: 5.0 stays 5.0 and does not become 5.
        second->quantity = QStringLiteral(" 5.0 ");
        // Needed because the second row opens with stock; without a branch payload() would throw.
        form->branch = QStringLiteral("b-1");
        // The body is compared as text, so the order of the keys counts too. The reorder level,
        // tax_inclusive and the unit are not set in this test and show the form's defaults.
        const QString expected = QStringLiteral(
            R"({"operation_id":"OP","branch":"b-1","product":{"name":"Classic jeans","style_code":"JEANS-01",)"
            R"("selling_price":"12.5","minimum_price":"10","buying_price":"7","reorder_level":"0","tax_rate":"16",)"
            R"("tax_inclusive":true,"bargainable":true,"unit":"piece"},"variants":[)"
            R"({"sku":"JEANS-BLK-32","barcode":"","size":"32","colour":"","quantity":"0"},)"
            R"({"sku":"JEANS-BLU-34","barcode":"","size":"","colour":"Blue","quantity":"5.0"}]})");
        // The operation id is not known beforehand, so it is replaced by OP before the comparison.
        QCOMPARE(json::toText(form->payload()).replace(form->operationId(), QStringLiteral("OP")), expected);
        // No branch and nothing to open with: branch goes as null.
        auto plain = validForm();
        QVERIFY(json::at(plain->payload(), "branch").is_null());
    }

    void rowsAndBranchChoice()
    {
        // A single branch is chosen at once, and its numeric id 7 becomes the text "7". With two
        // branches or none the choice stays open.
        QCOMPARE(validForm(R"([{"id": 7, "name": "Only"}])")->branch, std::optional<QString>(QStringLiteral("7")));
        QVERIFY(!validForm()->branch);
        QVERIFY(!validForm("[]")->branch);

        auto form = validForm();
        QVERIFY(!form->canRemoveRows());
        // The last row cannot be removed: the call leaves the form as it is, so a form keeps at
        // least one row.
        form->removeRow(form->rows().first().key);
        QCOMPARE(form->rows().size(), 1);
        // The loop ends when canAddRow() turns false at MostRows. The further addRow() after it
        // must change nothing.
        while (form->canAddRow())
            form->addRow();
        QCOMPARE(form->rows().size(), VariantFormState::MostRows);
        form->addRow();
        QCOMPARE(form->rows().size(), VariantFormState::MostRows);
        // Removing a row keeps the text of the others with them.
        form->row(form->rows().at(1).key)->sku = QStringLiteral("SECOND");
        form->row(form->rows().at(2).key)->sku = QStringLiteral("THIRD");
        // The third row moves up to index 1 and brings its text along. Keys, not positions, say
        // which row is meant.
        form->removeRow(form->rows().at(1).key);
        QCOMPARE(form->rows().at(1).sku, QStringLiteral("THIRD"));
        QVERIFY(form->canAddRow());
    }

    void createsTheFamilyWithOpeningStockInOneRequest()
    {
        auto form = family(5, QStringLiteral("4"));
        form->branch = branchId(QStringLiteral("Main Street"));
        // An unknown branch name would give an empty id, so the lookup is checked before anything
        // is saved.
        QVERIFY(!form->branch->isEmpty());
        QVERIFY(save(form));
        // One body for five variations shows they went out together. The count relies on no
        // earlier test having posted to this path; a saving test put before this one would add to
        // it.
        const QStringList bodies = platform().postedBodies(QString::fromLatin1(VariantFormState::Path));
        QCOMPARE(bodies.size(), 1);
        // The large page size is there to get the stock rows of the branch in one reply.
        const Json made = platform()
                              .request("GET", QStringLiteral("/api/stock/?branch=%1&page_size=1000").arg(*form->branch),
                                       Json(), authHeaders())
                              .json;
        int opened = 0;
        for (const Json &row : made.at("results")) {
            // The platform returns the quantity 4 as the text "4.000", which is compared as text.
            // The name is matched by its beginning, so a row may add more after the family name.
            if (json::textAt(row, "product_name").startsWith(form->name) && json::textAt(row, "quantity") == QLatin1String("4.000"))
                ++opened;
        }
        QCOMPARE(opened, 5);
        // Empties the record of requests so that later tests do not see this body.
        platform().clearRequests();
    }

    void definiteRefusalUnlocksWithTheSameOperationId()
    {
        auto first = family(1);
        QVERIFY(save(first));
        // The same product code again: refused for the row, the inputs come back.
        auto form = family(2);
        const QString taken = first->rows().first().sku;
        // The clash is put in the row at index 1, which the message calls "Row 2" because it
        // counts from 1.
        form->row(form->rows().at(1).key)->sku = taken;
        QVERIFY(!save(form));
        // A definite refusal means nothing is left open, so the form is unlocked and the button
        // has its first label again.
        QVERIFY(!form->locked());
        QCOMPARE(form->confirmLabel(), QStringLiteral("Create variations"));
        QVERIFY2(form->error().contains(QStringLiteral("Row 2: product code %1 is already used.").arg(taken)),
                 qPrintable(form->error()));
        QVERIFY(!form->error().contains(QLatin1String("uncertain")));
        // Corrected and sent again under the same operation id.
        form->row(form->rows().at(1).key)->sku = taken + QStringLiteral("-B");
        QVERIFY(save(form));
        const QStringList bodies = platform().postedBodies(QString::fromLatin1(VariantFormState::Path));
        // The last two bodies are the refused and the corrected attempt, and both must carry this
        // form's operation id. The body before them belongs to the first family.
        QVERIFY(bodies.last().contains(form->operationId()));
        QVERIFY(bodies.at(bodies.size() - 2).contains(form->operationId()));
    }

    void uncertainOutcomeLocksAndResendsTheSameBytes_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("options");
        // A 502 does not tell whether the entry was saved, so the form may not treat it as a
        // refusal.
        QTest::newRow("bad gateway") << "status" << R"({"status": 502, "body": {"detail": "Bad gateway"}})";
        // As its label says, the entry is saved before the connection drops. The retry then meets
        // its own product codes and must still succeed.
        QTest::newRow("dropped after saving") << "commit_then_drop" << "{}";
    }
    void uncertainOutcomeLocksAndResendsTheSameBytes()
    {
        QFETCH(QString, fault);
        QFETCH(QString, options);
        const QString path = QString::fromLatin1(VariantFormState::Path);
        // Bodies of earlier tests would differ from this form's and break the comparison with the
        // first body below.
        platform().clearRequests();
        // The fault is set for POST on this one path, so other requests are not its target.
        QVERIFY(platform().setFault(QStringLiteral("POST"), path, fault, Json::parse(options.toStdString())));
        auto form = family(3);
        QVERIFY(!save(form));
        // Locked is the opposite of what a definite refusal gives: the form holds on to the
        // request it sent.
        QVERIFY(form->locked());
        QCOMPARE(form->confirmLabel(), QStringLiteral("Retry same request"));
        QVERIFY2(form->error().endsWith(QLatin1String("The outcome is uncertain. Retry the same request or check "
                                                      "Products before starting another entry.")),
                 qPrintable(form->error()));
        // Edits made meanwhile cannot change what the retry sends.
        form->name = QStringLiteral("Something else");
        // The fault has to go before the retry, which is meant to succeed.
        platform().clearFaults();
        QVERIFY(save(form));
        const QStringList bodies = platform().postedBodies(path);
        // The test asks for two or more sends and not for exactly two; what counts is that their
        // bytes agree. A body with the changed name would fail here.
        QVERIFY(bodies.size() >= 2);
        for (const QString &body : bodies)
            QCOMPARE(body, bodies.first());
    }
};

QTEST_GUILESS_MAIN(VariantFormStateTest)
#include "tst_variant_form_state.moc"
