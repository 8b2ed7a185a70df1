/*
 * Builds the state behind the stock, purchase, staff and refund forms, fills its fields as a user
 * would and checks what payload() makes of them. payload() either returns the JSON body or throws
 * an AppError whose text is the refusal, and the helpers refusal and bodyText turn both into
 * strings a table row can hold. The form's kind decides the title, path, body shape and rules,
 * while one shared set of lookups serves the cases built through form().
 */
#include <QTest>

#include "base/records/operation_form_state.h"
#include "base/util/app_error.h"

namespace {

// Covers the combinations of tracking, plus a service and an archived product that cannot be
// received. The buying price appears as text, as a number and not at all, because the form has to
// turn each into a starting cost.
const char *Products = R"([
    {"id": "p-plain", "name": "Sugar 1kg", "sku": "GR-1", "buying_price": "12.50"},
    {"id": "p-phone", "name": "Smartphone", "display_name": "Smartphone 64GB", "sku": "EL-2", "serial_tracking": true},
    {"id": "p-milk", "name": "Milk 500ml", "sku": "DA-3", "batch_tracking": true, "buying_price": 45},
    {"id": "p-both", "name": "Vaccine", "sku": "VX-4", "batch_tracking": true, "serial_tracking": true},
    {"id": "p-service", "name": "Delivery", "sku": "SV-1", "item_kind": "service"},
    {"id": "p-old", "name": "Old stock", "sku": "OL-1", "archived": true}
])";

// Passing a record makes the form edit it; without one it creates something new. The branches are
// numbered from b-1, and their count decides whether one is chosen in advance.
std::shared_ptr<OperationFormState> form(const QString &kind, int branchCount = 1, std::optional<Json> record = std::nullopt)
{
    Json branches = Json::array();
    for (int i = 1; i <= branchCount; ++i)
        branches.push_back(Json{{"id", QStringLiteral("b-%1").arg(i).toStdString()}, {"name", "Branch"}});
    // The same lists are given to each kind, needed or not, so a test can change the kind alone.
    QHash<QString, CompactList> lookups{
        {QStringLiteral("branches"), CompactList::fromJson(branches)},
        {QStringLiteral("products"), CompactList::fromJson(Json::parse(Products))},
        {QStringLiteral("suppliers"), CompactList::fromJson(Json::parse(R"([{"id": "s-1", "name": "Highland Dairies"}])"))},
        {QStringLiteral("stock"), CompactList::fromJson(Json::parse(
                                      R"([{"id": "st-1", "product_name": "Sugar", "branch_name": "Main", "quantity": "1500.000"}])"))},
    };
    return std::make_shared<OperationFormState>(kind, lookups, std::move(record));
}

// An empty result means that payload() accepted the form. Only AppError is caught; another
// exception would leave the helper and fail the test.
QString refusal(const std::shared_ptr<OperationFormState> &state)
{
    try {
        state->payload();
    } catch (const AppError &error) {
        return error.text();
    }
    return QString();
}

// The operation id belongs to the form instance, so it is replaced by "OP" to let the expected
// text be fixed. It must come from the same state as the body.
QString bodyText(const std::shared_ptr<OperationFormState> &state, const QString &operationId)
{
    QString text = json::toText(state->payload());
    return text.replace(operationId, QStringLiteral("OP"));
}

}  // namespace

// Tables with a "result" column hold either the expected body or the expected refusal, and the
// test picks the comparison by whether refusal() came back empty.
class OperationFormStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framePerKind()
    {
        QCOMPARE(form("opening")->title(), QStringLiteral("Add opening stock"));
        QCOMPARE(form("restock")->confirmLabel(), QStringLiteral("Receive stock"));
        QCOMPARE(form("purchases")->confirmLabel(), QStringLiteral("Save draft"));
        QCOMPARE(form("staff")->title(), QStringLiteral("Add staff member"));
        // A record turns the same kind into an edit: another title, the record's id in the path
        // and PATCH as the method.
        QCOMPARE(form("staff", 1, Json{{"id", "u-1"}})->title(), QStringLiteral("Edit staff access"));
        QCOMPARE(form("staff", 1, Json{{"id", "u-1"}})->path(), QStringLiteral("/api/staff/u-1/"));
        QCOMPARE(form("staff", 1, Json{{"id", "u-1"}})->method(), QByteArray("PATCH"));
        QCOMPARE(form("opening")->path(), QStringLiteral("/api/stock/opening/"));
        QCOMPARE(form("adjust")->path(), QStringLiteral("/api/stock-adjustment/"));
        QCOMPARE(form("restock")->path(), QStringLiteral("/api/purchases/"));
        QCOMPARE(form("refunds")->path(), QStringLiteral("/api/refunds/"));
        // One branch is chosen in advance; two or more are not.
        QCOMPARE(form("restock", 1)->chosenBranch, std::optional<QString>(QStringLiteral("b-1")));
        QVERIFY(!form("restock", 2)->chosenBranch);
        // Services and archived products cannot be received.
        QCOMPARE(form("restock")->receivableProducts().size(), std::size_t(4));
    }

    void receivingBodies()
    {
        // A new form already has one row, so row 0 can be filled before addRow() is called.
        auto purchase = form("restock");
        purchase->chooseProduct(0, QStringLiteral("p-plain"));
        // Choosing a product copies its buying price as it is written; "12.50" becomes "12.5" only
        // in the body.
        QCOMPARE(purchase->rows.at(0).unitCost, QStringLiteral("12.50"));
        purchase->rows[0].quantity = QStringLiteral(" 2.50 ");
        purchase->addRow();
        purchase->chooseProduct(1, QStringLiteral("p-phone"));
        // This product has no buying price, and the cost then starts at "0" and not empty.
        QCOMPARE(purchase->rows.at(1).unitCost, QStringLiteral("0"));
        purchase->rows[1].quantity = QStringLiteral("3");
        // Numbers may be typed with an exponent, but the body writes them in plain digits: "1e4"
        // is sent as "10000".
        purchase->rows[1].unitCost = QStringLiteral("1e4");
        // One serial per line. The blank lines are dropped and the spaces trimmed, which leaves
        // three serials for a quantity of 3.
        purchase->rows[1].serialText = QStringLiteral("IMEI-1\n\n IMEI-2 \nIMEI-3\n");
        purchase->addRow();
        purchase->chooseProduct(2, QStringLiteral("p-milk"));
        // A price stored as a JSON number ends up as the same kind of text as one stored as a
        // string.
        QCOMPARE(purchase->rows.at(2).unitCost, QStringLiteral("45"));
        purchase->rows[2].quantity = QStringLiteral("24");
        purchase->rows[2].batchNumber = QStringLiteral(" HD-7 ");
        purchase->rows[2].expiresOn = QStringLiteral("2026-07-01");
        purchase->chosenSupplier = QStringLiteral("s-1");
        // The serials appear just in the line of the serial-tracked product and the batch fields
        // just in that of the batch-tracked one. Here receive_now is true, which is what sets this
        // kind apart from the draft below.
        QCOMPARE(bodyText(purchase, purchase->operationId()),
                 QStringLiteral(R"({"operation_id":"OP","branch":"b-1","supplier":"s-1","lines":[)"
                                R"({"product":"p-plain","quantity":"2.5","unit_cost":"12.5"},)"
                                R"({"product":"p-phone","quantity":"3","unit_cost":"10000","serials":["IMEI-1","IMEI-2","IMEI-3"]},)"
                                R"({"product":"p-milk","quantity":"24","unit_cost":"45","batch_number":"HD-7","expires_on":"2026-07-01"}],)"
                                R"("receive_now":true})"));

        // The draft uses the same body shape with receive_now false. Its quantity was not touched,
        // so the starting value of 1 is sent, and the missing expiry date is sent as null.
        auto draft = form("purchases");
        draft->chooseProduct(0, QStringLiteral("p-milk"));
        draft->rows[0].batchNumber = QStringLiteral("B1");
        // An empty choice is a valid answer and is sent as a null supplier.
        draft->chosenSupplier = QString();  // "No supplier"
        QCOMPARE(bodyText(draft, draft->operationId()),
                 QStringLiteral(R"({"operation_id":"OP","branch":"b-1","supplier":null,"lines":[)"
                                R"({"product":"p-milk","quantity":"1","unit_cost":"45","batch_number":"B1","expires_on":null}],)"
                                R"("receive_now":false})"));

        // Opening stock covers one product, so its fields stand directly in the body, without a
        // list of lines. A cost of zero is allowed.
        auto opening = form("opening");
        opening->chooseProduct(0, QStringLiteral("p-plain"));
        opening->rows[0].quantity = QStringLiteral("3.0");
        opening->rows[0].unitCost = QStringLiteral("0");
        QCOMPARE(bodyText(opening, opening->operationId()),
                 QStringLiteral(R"({"operation_id":"OP","branch":"b-1","product":"p-plain","quantity":"3","unit_cost":"0"})"));
    }

    void choosingAnotherProductStartsTheRowAgain()
    {
        auto state = form("restock");
        state->chooseProduct(0, QStringLiteral("p-milk"));
        // Fills fields that belong to the first product; left behind, they could be sent with the
        // next one.
        state->rows[0].serialText = QStringLiteral("x");
        state->rows[0].batchNumber = QStringLiteral("B1");
        state->rows[0].expiresOn = QStringLiteral("2026-01-01");
        // Both keys are copied before the second choice, to be compared with the keys the row has
        // after it.
        const QString costKey = state->rows.at(0).costKey;
        const QString batchKey = state->rows.at(0).batchKey;
        state->chooseProduct(0, QStringLiteral("p-plain"));
        // The fields must be without a value again, which is not the same as holding an empty
        // string.
        QVERIFY(!state->rows.at(0).serialText && !state->rows.at(0).batchNumber && !state->rows.at(0).expiresOn);
        QCOMPARE(state->rows.at(0).unitCost, QStringLiteral("12.50"));
        QVERIFY(state->rows.at(0).costKey != costKey && state->rows.at(0).batchKey != batchKey);
        // A single row cannot be removed.
        state->removeRow(0);
        QCOMPARE(state->rows.size(), 1);
    }

    void receivingRefusals_data()
    {
        QTest::addColumn<QString>("kind");
        // The other columns apply to each row of the form alike, so a case with two products has
        // two rows with equal quantity and cost.
        QTest::addColumn<QStringList>("products");  // one row each
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("serials");
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QString>("message");
        // An empty id means that no product is chosen for the row at all.
        QTest::newRow("no product") << "restock" << QStringList{""} << "1" << "1" << "" << ""
                                    << "Choose a product for each row.";
        QTest::newRow("quantity zero") << "restock" << QStringList{"p-plain"} << "0" << "1" << "" << ""
                                       << "Quantity must be greater than zero.";
        // A quantity that cannot be read as a number gets the same refusal as one that is too
        // small.
        QTest::newRow("quantity in words") << "restock" << QStringList{"p-plain"} << "two" << "1" << "" << ""
                                           << "Quantity must be greater than zero.";
        QTest::newRow("negative buying price") << "restock" << QStringList{"p-plain"} << "1" << "-1" << "" << ""
                                               << "Buying price must be zero or greater.";
        // Each row is acceptable by itself, cost zero included, so what remains to be refused is
        // the repeated product.
        QTest::newRow("buying price zero is fine, repeated product")
            << "restock" << QStringList{"p-plain", "p-plain"} << "1" << "0" << "" << ""
            << "Use one row per product. Combine repeated products into one quantity.";
        // Trimmed, the three lines are A, A and B. Their number fits the quantity of 3, but only
        // two differ.
        QTest::newRow("serials: two equal after trimming") << "restock" << QStringList{"p-phone"} << "3" << "1"
                                                           << "A\n A \nB" << "" << "Enter one unique serial per whole received unit.";
        // Here the serials are all different, but there is one more than units received.
        QTest::newRow("serials: four for three") << "restock" << QStringList{"p-phone"} << "3" << "1" << "A\nB\nC\nD" << ""
                                                 << "Enter one unique serial per whole received unit.";
        // No number of serials can match 2.5 units, so a serial-tracked product needs a whole
        // quantity.
        QTest::newRow("serials: part of a unit") << "restock" << QStringList{"p-phone"} << "2.5" << "1" << "A\nB" << ""
                                                 << "Enter one unique serial per whole received unit.";
        // A batch number of blanks is trimmed to nothing and counts as missing.
        QTest::newRow("batch missing") << "purchases" << QStringList{"p-milk"} << "1" << "1" << "" << "  "
                                       << "Enter a batch number for every tracked product.";
        // 101 characters are refused with the same text as a missing number.
        QTest::newRow("batch too long") << "purchases" << QStringList{"p-milk"} << "1" << "1" << "" << QString(101, 'x')
                                        << "Enter a batch number for every tracked product.";
        // This product is tracked both ways and so breaks two rules; the batch rule must be the
        // one reported.
        QTest::newRow("opening of batch goods, batch first") << "opening" << QStringList{"p-both"} << "1" << "1" << "" << ""
                                                             << "Receive batch-tracked stock through purchases.";
        QTest::newRow("opening of serial goods") << "opening" << QStringList{"p-phone"} << "1" << "1" << "" << ""
                                                 << "Receive serialized goods through purchases with exact serials.";
    }
    void receivingRefusals()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, products);
        QFETCH(QString, quantity);
        QFETCH(QString, cost);
        QFETCH(QString, serials);
        QFETCH(QString, batch);
        QFETCH(QString, message);
        auto state = form(kind);
        for (qsizetype i = 0; i < products.size(); ++i) {
            // The form brings its first row along, so rows are added from the second product on.
            if (i > 0)
                state->addRow();
            if (!products.at(i).isEmpty())
                state->chooseProduct(i, products.at(i));
            // The fields are set after the product is chosen, because choosing one writes the
            // row's cost and clears its serials and batch.
            state->rows[i].quantity = quantity;
            state->rows[i].unitCost = cost;
            state->rows[i].serialText = serials;
            state->rows[i].batchNumber = batch;
        }
        QCOMPARE(refusal(state), message);
    }

    void noBranchIsRefusedFirst()
    {
        // With two branches none is chosen in advance. The product is missing as well, so the
        // message also shows that the branch is checked first.
        auto state = form("restock", 2);
        QCOMPARE(refusal(state), QStringLiteral("Choose the branch receiving stock."));
    }

    void adjustment_data()
    {
        QTest::addColumn<QString>("counted");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("result");
        // Counting nothing on the shelf is a valid result, so zero passes here although a received
        // quantity must be above zero.
        QTest::newRow("zero is a count") << "0" << " count " << R"({"operation_id":"OP","stock":"st-1","counted_quantity":"0","reason":"count"})";
        // Only the blanks are removed: "12.50" keeps its last zero, whereas received quantities
        // are shortened to the form "2.5".
        QTest::newRow("sent trimmed, as typed") << " 12.50 " << "damaged"
                                                << R"({"operation_id":"OP","stock":"st-1","counted_quantity":"12.50","reason":"damaged"})";
        QTest::newRow("negative") << "-1" << "count" << "Counted quantity must be zero or greater.";
        QTest::newRow("no number") << "many" << "count" << "Counted quantity must be zero or greater.";
        // A reason made of blanks is trimmed to nothing and refused.
        QTest::newRow("no reason") << "3" << "   " << "Choose a stock item and enter a reason.";
    }
    void adjustment()
    {
        QFETCH(QString, counted);
        QFETCH(QString, reason);
        QFETCH(QString, result);
        auto state = form("adjust");
        state->chooseStock(QStringLiteral("st-1"));
        state->countedQuantity = counted;
        state->reason = reason;
        const QString refused = refusal(state);
        // payload() is called a second time to get the body, so building it must not change the
        // form.
        QCOMPARE(refused.isEmpty() ? bodyText(state, state->operationId()) : refused, result);
        // The stored "1500.000" is shown with a thousands separator and without its empty
        // decimals.
        QCOMPARE(OperationFormState::stockText(state->lookup(QStringLiteral("stock"))[0].json()),
                 QStringLiteral("Sugar · Main · 1,500 in stock"));
    }

    void staffAccess_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("branches");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("result");
        // The branches keep the order in which they were ticked, b-2 before b-1. The username is
        // trimmed, but the password is sent with its blanks, since they may be part of it.
        QTest::newRow("new employee") << false << "employee" << QStringList{"b-2", "b-1"} << " amina " << " pass word "
                                      << R"({"role":"employee","branches":["b-2","b-1"],"username":"amina","email":"a@x.example","password":" pass word "})";
        // An administrator may have no assigned branch; the employee row further down is refused
        // for the same thing.
        QTest::newRow("administrator without branches") << false << "administrator" << QStringList{} << "admin2" << "x"
                                                        << R"({"role":"administrator","branches":[],"username":"admin2","email":"a@x.example","password":"x"})";
        // Even a password of nothing but blanks goes through, while a username of blanks is
        // refused in the next row.
        QTest::newRow("password of blanks is sent") << false << "supervisor" << QStringList{"b-1"} << "sup" << "   "
                                                    << R"({"role":"supervisor","branches":["b-1"],"username":"sup","email":"a@x.example","password":"   "})";
        QTest::newRow("username of blanks") << false << "employee" << QStringList{"b-1"} << "   " << "x"
                                            << "Enter a username and initial password.";
        QTest::newRow("no branch") << false << "employee" << QStringList{} << "x" << "x" << "Choose at least one assigned branch.";
        // Editing sends role, branches and the active flag. The email that the test sets is left
        // out, as are username and password, so their being empty is no reason to refuse.
        QTest::newRow("editing") << true << "supervisor" << QStringList{"b-1"} << "" << ""
                                 << R"({"role":"supervisor","branches":["b-1"],"active":false})";
    }
    void staffAccess()
    {
        QFETCH(bool, editing);
        QFETCH(QString, role);
        QFETCH(QStringList, branches);
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, result);
        auto state = form("staff", 2,
                          editing ? std::optional(Json::parse(R"({"id": "u-1", "role": "employee", "active": true, "branches": ["b-2"]})"))
                                  : std::nullopt);
        if (editing) {
            // Checked before anything is changed, so these values can come only from the record
            // passed in.
            QCOMPARE(state->role, QStringLiteral("employee"));
            QVERIFY(state->active);
            QCOMPARE(state->assignedBranches, QStringList{"b-2"});
            state->active = false;
        }
        state->role = role;
        // An edited record starts with b-2 assigned; without clearing, the ticks below would add
        // to it.
        state->assignedBranches.clear();
        for (const QString &branch : branches)
            state->toggleBranch(branch, true);
        state->username = username;
        state->email = QStringLiteral(" a@x.example ");
        state->password = password;
        const QString refused = refusal(state);
        // Staff bodies carry no operation id, so the text is compared without replacing anything.
        QCOMPARE(refused.isEmpty() ? json::toText(state->payload()) : refused, result);
    }

    void refunds_data()
    {
        QTest::addColumn<QString>("lines");  // the sale's lines
        QTest::addColumn<QStringList>("returns");
        QTest::addColumn<QString>("result");
        // The first line has 2 units left to return out of 5 sold, and lists its units with u-2
        // ahead of u-1. The second names no refundable quantity and takes its serials as typed
        // text.
        const QString twoLines = R"([{"id": "l-1", "description": "Phone", "quantity": "5", "refundable_quantity": "2",
                                       "serials": [{"id": "u-2", "serial": "B"}, {"id": "u-1", "serial": "A"}],
                                       "warranties": [{"id": "w-1", "serial": "A"}]},
                                      {"id": "l-2", "description": "Lamp", "quantity": "5", "legacy_serial_return": true,
                                       "warranties": [{"id": "w-9", "serial": "SL"}]}])";
        QTest::newRow("every line at zero") << twoLines << QStringList{"0", "0"} << "Enter a return quantity for at least one item.";
        // 3 is below the 5 sold but above the 2 still refundable, and the smaller number is the
        // limit.
        QTest::newRow("above what is left") << twoLines << QStringList{"3", "0"}
                                            << "Return quantity exceeds the quantity still available to return.";
        // With no refundable quantity the limit is the 5 sold, so 3 passes. The line at zero is
        // left out of the body together with its ticked units, and two typed serials are accepted
        // for three units.
        QTest::newRow("without refundable, the sold quantity counts")
            << twoLines << QStringList{"0", "3"}
            << R"({"operation_id":"OP","sale":"sale-1","reason":"faulty","lines":[{"sale_line":"l-2","quantity":"3","serials":[],"legacy_serials":["SL-1","SL-2"],"warranties":["w-9"]}]})";
        QTest::newRow("negative") << twoLines << QStringList{"-1", "0"} << "Return quantity must be zero or greater.";
        QTest::newRow("no number") << twoLines << QStringList{"x", "0"} << "Return quantity must be zero or greater.";
        // Units ticked as u-2, u-1 are sent as u-1, u-2. Two units with a quantity of 1.5 are
        // accepted, so their number is not compared with the quantity as it is when receiving.
        QTest::newRow("ticked units sent sorted, whatever their number")
            << twoLines << QStringList{"1.50", "0"}
            << R"({"operation_id":"OP","sale":"sale-1","reason":"faulty","lines":[{"sale_line":"l-1","quantity":"1.5","serials":["u-1","u-2"],"warranties":[]}]})";
    }
    void refunds()
    {
        QFETCH(QString, lines);
        QFETCH(QStringList, returns);
        QFETCH(QString, result);
        auto state = form("refunds");
        state->chosenSale = QStringLiteral("sale-1");
        state->reason = QStringLiteral(" faulty ");
        // The lines are set directly, in place of those that would come with the chosen sale.
        state->saleLines = Json::parse(lines.toStdString());
        for (qsizetype i = 0; i < returns.size(); ++i)
            state->setLineValue(i, "return_quantity", returns.at(i));
        // The same ticks are made for each row of the table, also on lines returned at zero, which
        // shows that a line's quantity decides whether they are sent.
        state->toggleLineSet(0, "returned_serials", QStringLiteral("u-2"), true);
        state->toggleLineSet(0, "returned_serials", QStringLiteral("u-1"), true);
        state->toggleLineSet(1, "returned_warranties", QStringLiteral("w-9"), true);
        // Split like received serials: one per line, trimmed, blank lines dropped, which gives
        // SL-1 and SL-2.
        state->setLineValue(1, "legacy_serial_text", QStringLiteral("SL-1\n\n SL-2 "));
        const QString refused = refusal(state);
        QCOMPARE(refused.isEmpty() ? bodyText(state, state->operationId()) : refused, result);
    }

    void kindWithoutProductsHasNoneToReceive()
    {
        // A refund loads only the sales: no list of products stands behind it.
        const auto state = std::make_shared<OperationFormState>(
            QStringLiteral("refunds"), QHash<QString, CompactList>{{QStringLiteral("sales"), CompactList()}},
            std::nullopt);
        // A lookup that was not passed in must count as an empty list; the same holds for the
        // branches in the next check.
        QVERIFY(state->receivableProducts().empty());
        QVERIFY(!state->chosenBranch);
    }

    void refundNeedsSaleAndReason()
    {
        auto state = form("refunds");
        // A reason without a sale is tried first and a sale with a blank reason second. Both give
        // the same text, so a message does not tell which half is missing.
        state->reason = QStringLiteral("x");
        QCOMPARE(refusal(state), QStringLiteral("Choose a sale receipt and enter a refund reason."));
        state->chosenSale = QStringLiteral("s");
        state->reason = QStringLiteral("  ");
        QCOMPARE(refusal(state), QStringLiteral("Choose a sale receipt and enter a refund reason."));
    }
};

// No window is needed, since the form state is tested without widgets.
QTEST_GUILESS_MAIN(OperationFormStateTest)
#include "tst_operation_form_state.moc"
