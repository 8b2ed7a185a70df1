#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <qcoro/qcorotask.h>

#include "base/catalogue/document_import.h"
#include "base/net/api.h"
#include "base/store/local_store.h"
#include "support/http_test_task.h"
#include "support/manual_clock.h"
#include "support/session_fixture.h"

using namespace std::chrono_literals;

namespace {

// Products that show every matching rule: codes that differ only in letter case, a twin name,
// a shared code, an archived product.
Json fixtureProducts()
{
    // Eight products, seven of them not archived. A missing "archived" key counts as not archived,
    // and the null minimum_price of "salt" has to become an empty field when a row is filled from
    // it.
    return Json::parse(R"([
        {"id": "tea", "name": "Green Tea", "sku": "TEA-1", "barcode": "1001", "unit": "packet", "archived": false},
        {"id": "tea-lower", "name": "Lower tea", "sku": "tea-1", "barcode": "", "unit": "packet"},
        {"id": "salt", "name": "Salt", "sku": "SALT", "barcode": "2002", "unit": "kg", "selling_price": "40.00",
         "minimum_price": null, "buying_price": "30.00"},
        {"id": "twin-a", "name": "Twin", "sku": "TW-A", "barcode": "", "unit": "pc"},
        {"id": "twin-b", "name": " twin ", "sku": "TW-B", "barcode": "", "unit": "pc"},
        {"id": "dup-a", "name": "Dup A", "sku": "DUP", "barcode": "", "unit": "pc"},
        {"id": "dup-b", "name": "Dup B", "sku": "DUP", "barcode": "", "unit": "pc"},
        {"id": "old", "name": "Old stock", "sku": "ARC", "barcode": "3003", "unit": "pc", "archived": true}
    ])");
}

// Builds a table with a header and the given number of rows, each with its own name and code.
// Quantities run from 1 to 7 and are never zero: row 149 has code IMPTEST-149 and quantity 149 % 7
// + 1 = 3.
QString csvOf(int rows)
{
    QStringList lines{QStringLiteral("name,sku,quantity,unit_cost,selling_price")};
    for (int i = 0; i < rows; ++i)
        lines << QStringLiteral("Import test item %1,IMPTEST-%1,%2,25.50,40.00").arg(i).arg(i % 7 + 1);
    return lines.join(u'\n') + u'\n';
}

// Reads the draft back from the store, not from the model's memory. A failed read and an absent
// draft both give nullopt, so callers that need a draft must test for it. The key comes from the
// model, which must still exist.
std::optional<Json> storedDraft(DocumentImport &model, LocalStore &store, const QString &scope)
{
    auto outcome = outcomeOf(store.read(scope, model.draftKey()));
    return outcome.value ? *outcome.value : std::nullopt;
}

}  // namespace

class DocumentImportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void matchesRows_data();
    void matchesRows();
    void chosenProductFillsRow();
    void addRowStopsAtTwoHundred();
    void recognitionFillsRows();
    void documentSizeLimit_data();
    void documentSizeLimit();
    void textFileDropsByteOrderMark();
    void uncertainCommitKeepsStoredBody_data();
    void uncertainCommitKeepsStoredBody();
    void reopenedUncertainCommitRetriesOnce();
    void lateSuccessClearsStoredDraft();
    void unreadableDraftIsNeverOverwritten();
    void closingStoresPendingEdit();

private:
    // Inputs bound to the shared session. The file picker stays empty, so a test that chooses a
    // file must set pickFile before it builds the model.
    DocumentImport::Inputs shopInputs();
    // A model over the fixture products, without server or store, ready for rows.
    std::unique_ptr<DocumentImport> offlineModel();

    // One fixture serves all tests, so products and stored drafts made by one test are still there
    // for the next unless they are reset.
    SessionFixture m_fixture;
};

void DocumentImportTest::initTestCase()
{
    // The steps build on each other: the platform must run before signing in, and a business can
    // be opened only by a signed-in user. If one fails here, QTest skips the test functions.
    QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorText()));
    QVERIFY2(m_fixture.signIn(QStringLiteral("admin"), QStringLiteral("admin123")), qPrintable(m_fixture.failure()));
    QVERIFY2(m_fixture.openBusiness(QString::fromLatin1(StandinPlatform::sampleShopName)), qPrintable(m_fixture.failure()));
}

void DocumentImportTest::init()
{
    // Faults set with a count of 0 are not limited to one request, so they must be removed before
    // another test sends anything.
    m_fixture.platform().clearFaults();
    Session &session = m_fixture.session();
    // Replaces a draft left by the previous test with null. No model exists at this point, so the
    // key is spelled out and must stay equal to what draftKey() returns.
    QCoro::waitFor(session.local().cache(session.scope(), QStringLiteral("document-import:") + session.api()->baseUrl(), Json()));
}

DocumentImport::Inputs DocumentImportTest::shopInputs()
{
    Session &session = m_fixture.session();
    return {session.api(), &session.local(), session.scope(), session.products(), session.branches(), {}, {}};
}

std::unique_ptr<DocumentImport> DocumentImportTest::offlineModel()
{
    // Null server and store pointers are allowed here: restore() has nothing to load but is still
    // awaited, so the model is used in the same state as in the other tests.
    auto model = std::make_unique<DocumentImport>(
        DocumentImport::Inputs{nullptr, nullptr, QString(), CompactList::fromJson(fixtureProducts(), Session::productColumns()),
                               Json::array(), {}, {}});
    QCoro::waitFor(model->restore());
    return model;
}

// Each case: one row object, the product it is matched to ("" for none) and its sku afterwards
// ("IMP" for a generated code).
void DocumentImportTest::matchesRows_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("sku");

    QTest::newRow("exact sku") << QByteArray(R"({"name": "x", "sku": "TEA-1"})") << "tea" << "TEA-1";
    // Blanks are ignored for the comparison, yet the field keeps them as typed.
    QTest::newRow("sku with blanks") << QByteArray(R"({"name": "x", "sku": "  TEA-1 "})") << "tea" << "  TEA-1 ";
    // Codes are case-sensitive: "Tea-1" equals neither "TEA-1" nor "tea-1".
    QTest::newRow("sku in another case") << QByteArray(R"({"name": "x", "sku": "Tea-1"})") << "" << "Tea-1";
    // A matched row keeps its empty code; codes are generated for unmatched rows that have none.
    QTest::newRow("barcode only") << QByteArray(R"({"name": "x", "barcode": "2002"})") << "salt" << "";
    QTest::newRow("unknown barcode gets a code") << QByteArray(R"({"name": "x", "barcode": "9999"})") << "" << "IMP";
    // Names are compared without outer blanks and without regard to case, unlike codes.
    QTest::newRow("name when no codes") << QByteArray(R"({"name": "  green TEA "})") << "tea" << "";
    QTest::newRow("name of two products") << QByteArray(R"({"name": "TWIN"})") << "" << "IMP";
    // Any given code switches off matching by name, otherwise "Salt" would take a row whose code
    // says it is something else.
    QTest::newRow("name ignored with a code") << QByteArray(R"({"name": "Salt", "sku": "NEW-1"})") << "" << "NEW-1";
    QTest::newRow("sku of two products") << QByteArray(R"({"name": "x", "sku": "DUP"})") << "" << "DUP";
    // TEA-1 belongs to "tea" and 2002 to "salt". Codes that point to different products give no
    // match, instead of letting one of them win.
    QTest::newRow("sku and barcode of two products") << QByteArray(R"({"name": "x", "sku": "TEA-1", "barcode": "2002"})")
                                                     << "" << "TEA-1";
    QTest::newRow("sku and barcode of one product") << QByteArray(R"({"name": "x", "sku": "SALT", "barcode": "2002"})")
                                                    << "salt" << "SALT";
    QTest::newRow("archived product") << QByteArray(R"({"name": "Old stock", "sku": "ARC"})") << "" << "ARC";
    QTest::newRow("archived by name") << QByteArray(R"({"name": "Old stock"})") << "" << "IMP";
    // A product already set on the row stays, even though it is not in the list and the code would
    // lead to "salt".
    QTest::newRow("matched row kept") << QByteArray(R"({"name": "x", "sku": "SALT", "product": "gone"})") << "gone" << "SALT";
}

void DocumentImportTest::matchesRows()
{
    QFETCH(QByteArray, row);
    QFETCH(QString, product);
    QFETCH(QString, sku);
    const std::unique_ptr<DocumentImport> model = offlineModel();
    model->replaceRows(Json::array({Json::parse(row.toStdString())}));
    QCOMPARE(model->rows().size(), std::size_t(1));
    const ImportRow &made = model->rows().front();
    QCOMPARE(made.product().value_or(QString()), product);
    const QString madeSku = made.field(QStringLiteral("sku"));
    // A generated code differs from run to run, so its form is compared: "IMP-" and 12 upper-case
    // hex digits.
    if (sku == QLatin1String("IMP"))
        QVERIFY2(QRegularExpression(QStringLiteral("^IMP-[0-9A-F]{12}$")).match(madeSku).hasMatch(), qPrintable(madeSku));
    else
        QCOMPARE(madeSku, sku);
    // The test rows have no unit, so a filled one proves that the match copied it from the
    // product. "gone" is excluded because no such product exists to copy from.
    if (!product.isEmpty() && product != QLatin1String("gone"))
        QVERIFY(!made.field(QStringLiteral("unit")).isEmpty());
}

void DocumentImportTest::chosenProductFillsRow()
{
    const std::unique_ptr<DocumentImport> model = offlineModel();
    // The rows differ in unit_cost, empty against "12", to show when the product's buying price is
    // used.
    model->replaceRows(Json::parse(R"([{"name": "typed", "unit_cost": "", "quantity": "3"},
                                        {"name": "typed", "unit_cost": "12", "quantity": "4"}])"));
    model->chooseProduct(0, QStringLiteral("salt"));
    model->chooseProduct(1, QStringLiteral("salt"));
    // Choosing a product overwrites the typed name and fills code, barcode, unit and prices. The
    // quantity stays, and the empty unit_cost takes the buying_price of 30.00.
    QCOMPARE(QByteArray::fromStdString(model->rows()[0].json().dump()),
             QByteArray(R"({"name":"Salt","sku":"SALT","barcode":"2002","unit":"kg","quantity":"3","unit_cost":"30.00",)"
                        R"("selling_price":"40.00","minimum_price":"","batch_number":"","expires_on":"","product":"salt"})"));
    // A cost typed by the user wins over the product's buying price.
    QCOMPARE(model->rows()[1].field(QStringLiteral("unit_cost")), QStringLiteral("12"));
    // An archived product is not offered, so it cannot be chosen.
    model->chooseProduct(1, QStringLiteral("old"));
    QCOMPARE(model->rows()[1].product().value_or(QString()), QStringLiteral("salt"));
    // Eight fixture products less the archived one.
    QCOMPARE(model->offeredProducts().size(), std::size_t(7));
    // Clearing the choice removes only the link; the values copied from the product stay in the
    // row.
    model->chooseProduct(1, std::nullopt);
    QVERIFY(!model->rows()[1].product());
    QCOMPARE(model->rows()[1].field(QStringLiteral("name")), QStringLiteral("Salt"));
}

void DocumentImportTest::addRowStopsAtTwoHundred()
{
    const std::unique_ptr<DocumentImport> model = offlineModel();
    // Starts one below the limit, so the first addRow() reaches 200 and the second must change
    // nothing.
    model->replaceRows(Json(std::vector<Json>(199, Json{{"name", "Row"}, {"sku", "R"}})));
    QVERIFY(model->canAddRow());
    model->addRow();
    QCOMPARE(model->rows().size(), std::size_t(200));
    QVERIFY(!model->canAddRow());
    model->addRow();
    QCOMPARE(model->rows().size(), std::size_t(200));
    // An added row is empty: no match and no generated code.
    QCOMPARE(QByteArray::fromStdString(model->rows().back().json().dump()).count("\"\""), 10);
}

void DocumentImportTest::recognitionFillsRows()
{
    DocumentImport::Inputs inputs = shopInputs();
    // Takes the place of the file dialog. The bytes are a local of the coroutine and are handed
    // over inside the returned PickedFile.
    inputs.pickFile = []() -> QCoro::Task<std::optional<PickedFile>> {
        const QByteArray bytes = "%PDF-1.4 scanned invoice";
        co_return PickedFile{QStringLiteral("invoice.pdf"), bytes.size(), bytes};
    };
    DocumentImport model(std::move(inputs));
    QCoro::waitFor(model.restore());
    QCoro::waitFor(model.chooseFile());
    QVERIFY(!model.canRecognize());  // not without consent
    model.setConsent(true);
    QVERIFY(model.canRecognize());
    // Recognition fills both the rows and the table text, so the result can be read and edited
    // like a typed table.
    QCoro::waitFor(model.recognize());
    QCOMPARE(model.rows().size(), std::size_t(3));
    QVERIFY(model.rows().front().product());  // a code the shop sells
    QVERIFY(model.text().startsWith(QStringLiteral("name,sku,quantity,unit_cost")));
    QVERIFY(model.warning().startsWith(QStringLiteral("Sample recognition")));
    // Consent is never part of the draft.
    Session &session = m_fixture.session();
    // Read after recognize() has finished, when the draft must already be in the store.
    const std::optional<Json> stored = storedDraft(model, session.local(), session.scope());
    QVERIFY(stored && !stored->contains("consent"));
}

void DocumentImportTest::documentSizeLimit_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("accepted");
    // 8 * 1024 * 1024 = 8388608 bytes is the largest accepted document.
    QTest::newRow("8 MB") << qsizetype(8'388'608) << true;
    QTest::newRow("one byte more") << qsizetype(8'388'609) << false;
}

void DocumentImportTest::documentSizeLimit()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, accepted);
    DocumentImport::Inputs inputs = shopInputs();
    // A lambda's captures live in the lambda object and not in the coroutine frame, so this one
    // has to outlive the task. It does, as it is moved into the model with the inputs.
    inputs.pickFile = [size]() -> QCoro::Task<std::optional<PickedFile>> {
        co_return PickedFile{QStringLiteral("invoice.pdf"), qint64(size), QByteArray(size, 'x')};
    };
    DocumentImport model(std::move(inputs));
    QCoro::waitFor(model.restore());
    // Started without waiting, because the working state has to be seen while the encoding runs. A
    // refused file starts no work, so working() is false at once.
    model.chooseFile();
    // The document is encoded on a worker while the page shows that it works.
    QCOMPARE(model.working(), accepted);
    // Keeps the event loop running until the work is done; a plain check would block the result
    // from arriving.
    QTRY_VERIFY(!model.working());
    QCOMPARE(model.holdsDocument(), accepted);
    QCOMPARE(model.warning(), accepted ? QString::fromLatin1(DocumentImport::DocumentHeldText)
                                       : QString::fromLatin1(DocumentImport::TooLargeText));
    Session &session = m_fixture.session();
    const std::optional<Json> stored = storedDraft(model, session.local(), session.scope());
    // A refused file must leave no trace in the store, so a missing draft and a draft without the
    // file name are both fine in that case.
    QCOMPARE(stored && json::textAt(*stored, "filename") == QLatin1String("invoice.pdf"), accepted);
}

void DocumentImportTest::textFileDropsByteOrderMark()
{
    DocumentImport::Inputs inputs = shopInputs();
    inputs.pickFile = []() -> QCoro::Task<std::optional<PickedFile>> {
        // The first three bytes are the UTF-8 byte order mark. Left in place, they would become
        // part of the first heading and the "name" column would not be found. The last escape ends
        // at "n" because that is no hex digit; a heading starting with a to f would be swallowed
        // by it.
        const QByteArray bytes = "\xEF\xBB\xBFname,sku,quantity\nBOM tea,BOM-1,2\n";
        // The upper-case ending shows that the file type is recognised regardless of case. A text
        // file is parsed by chooseFile() itself, without a call to parseTable().
        co_return PickedFile{QStringLiteral("sheet.CSV"), bytes.size(), bytes};
    };
    DocumentImport model(std::move(inputs));
    QCoro::waitFor(model.restore());
    QCoro::waitFor(model.chooseFile());
    QCOMPARE(model.rows().size(), std::size_t(1));
    QCOMPARE(model.rows().front().field(QStringLiteral("name")), QStringLiteral("BOM tea"));
    QVERIFY(model.text().startsWith(QStringLiteral("name,")));
}

void DocumentImportTest::uncertainCommitKeepsStoredBody_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("kept");
    // After 409, 500 or no reply the import may have been recorded, so the body is kept for a
    // retry. 422 and 403 are clear refusals, after which the user can edit again.
    QTest::newRow("409") << "status" << 409 << true;
    QTest::newRow("500") << "status" << 500 << true;
    QTest::newRow("no reply") << "drop" << 0 << true;
    QTest::newRow("422") << "status" << 422 << false;
    QTest::newRow("403") << "status" << 403 << false;
}

void DocumentImportTest::uncertainCommitKeepsStoredBody()
{
    QFETCH(QString, fault);
    QFETCH(int, status);
    QFETCH(bool, kept);
    StandinPlatform &platform = m_fixture.platform();
    Json options{{"count", 0}};
    // A dropped reply has neither status nor body, so its row uses 0 and sends only the count.
    if (status)
        options = Json{{"count", 0}, {"status", status}, {"body", Json{{"detail", "Refused for the test."}}}};
    QVERIFY(platform.setFault(QStringLiteral("POST"), QString::fromLatin1(DocumentImport::CommitPath), fault, options));

    DocumentImport model(shopInputs());
    QCoro::waitFor(model.restore());
    // The typed text becomes rows only through parseTable(), and the rows must be marked as
    // reviewed before a commit.
    model.setText(csvOf(3));
    model.parseTable();
    model.setReviewed(true);
    QVERIFY(model.canCommit());
    QCoro::waitFor(model.commit());

    // Pending body and open inputs exclude each other: while the outcome is unknown, editing is
    // locked so that a retry sends the same content.
    QCOMPARE(model.pending().has_value(), kept);
    QCOMPARE(model.inputsOpen(), !kept);
    QCOMPARE(model.warning().endsWith(QString::fromLatin1(DocumentImport::UncertainText)), kept);
    Session &session = m_fixture.session();
    const std::optional<Json> stored = storedDraft(model, session.local(), session.scope());
    QVERIFY(stored);
    // The store must hold the same body as the model, since a page opened later has nothing else
    // to retry from. The rows remain in both cases.
    if (kept)
        QVERIFY(json::at(*stored, "pending") == *model.pending());
    else
        QVERIFY(json::at(*stored, "pending").is_null());
    QCOMPARE(json::at(*stored, "rows").size(), std::size_t(3));
}

void DocumentImportTest::reopenedUncertainCommitRetriesOnce()
{
    StandinPlatform &platform = m_fixture.platform();
    const QString path = QString::fromLatin1(DocumentImport::CommitPath);
    // Recorded, then the reply is lost (also the client's own resend).
    QVERIFY(platform.setFault(QStringLiteral("POST"), path, QStringLiteral("commit_then_drop"), Json{{"count", 0}}));
    // Drops requests recorded by earlier tests, so the bodies compared at the end all come from
    // this one.
    platform.clearRequests();
    QString id;
    {
        // The first model lives in its own block, so the second can know about the commit only
        // through the store. The id is copied out before the model is destroyed.
        DocumentImport model(shopInputs());
        QCoro::waitFor(model.restore());
        model.setMode(QStringLiteral("opening"));
        model.setBranch(json::textAt(m_fixture.session().branches().at(0), "id"));
        model.setText(csvOf(150));
        model.parseTable();
        QCOMPARE(model.rows().size(), std::size_t(150));
        model.setReviewed(true);
        QCoro::waitFor(model.commit());
        QVERIFY(model.pending());
        id = json::textAt(*model.pending(), "id");
    }
    // From here on replies get through, so the retry can learn that the import was recorded.
    platform.clearFaults();

    DocumentImport reopened(shopInputs());
    QCoro::waitFor(reopened.restore());
    QVERIFY(reopened.pending());
    // The review mark comes back with the pending body, so the retry is possible at once although
    // the inputs are locked.
    QVERIFY(reopened.reviewed());
    QVERIFY(!reopened.inputsOpen());
    QVERIFY(reopened.canCommit());
    reopened.setText(QStringLiteral("ignored while locked"));
    QVERIFY(reopened.text() != QLatin1String("ignored while locked"));
    QCoro::waitFor(reopened.commit());
    QVERIFY2(!reopened.pending(), qPrintable(reopened.warning()));
    QVERIFY(reopened.warning().startsWith(QStringLiteral("Saved 150 product rows. Stock recorded once.")));
    // A confirmed commit empties the rows, which leaves the page ready for another document.
    QVERIFY(reopened.rows().empty());

    const QStringList bodies = platform.postedBodies(path);
    // At least one request per model; the client's own resends may add more. All must be identical
    // and carry the same id, which lets the platform treat them as one import.
    QVERIFY(bodies.size() >= 2);
    for (const QString &body : bodies)
        QCOMPARE(body, bodies.first());
    QVERIFY(bodies.first().contains(id));
    // The products were made once: one record per code.
    auto listed = outcomeOf(m_fixture.session().api()->list(QStringLiteral("/api/products/?sku=IMPTEST-149")));
    QVERIFY(listed.value);
    QCOMPARE(listed.value->size(), std::size_t(1));
}

void DocumentImportTest::lateSuccessClearsStoredDraft()
{
    StandinPlatform &platform = m_fixture.platform();
    QVERIFY(platform.setFault(QStringLiteral("POST"), QString::fromLatin1(DocumentImport::CommitPath), QStringLiteral("delay"),
                              Json{{"ms", 300}, {"count", 0}}));
    Session &session = m_fixture.session();
    auto model = std::make_unique<DocumentImport>(shopInputs());
    // Taken now because the model is gone by the time the store is read.
    const QString key = model->draftKey();
    QCoro::waitFor(model->restore());
    model->setText(csvOf(2));
    model->parseTable();
    model->setReviewed(true);
    // Not awaited: the reply is held back for 300 ms, so that the model can be destroyed before it
    // arrives.
    model->commit();
    QTRY_VERIFY(!platform.requests(QString::fromLatin1(DocumentImport::CommitPath)).empty());
    model.reset();  // the page closes while the reply is on its way
    // Polls the store, reading it anew on every try. Success does not delete the draft but leaves
    // one with no rows and a null pending body, so both are tested.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const auto stored = outcomeOf(session.local().read(session.scope(), key));
            return stored.value && *stored.value && json::at(**stored.value, "rows").empty()
                   && json::at(**stored.value, "pending").is_null();
        }(),
        5000);
}

void DocumentImportTest::unreadableDraftIsNeverOverwritten()
{
    ManualClock clock;
    // Installed before the model exists, so that the draft's timed save follows this clock and not
    // real time.
    const ManualClock::Installed installed(clock);
    Session &session = m_fixture.session();
    const QString key = QStringLiteral("document-import:") + session.api()->baseUrl();
    // "rows" is a string where an array is expected, which makes the draft unreadable. Its pending
    // entry may stand for an import with an unknown outcome, so it must not be lost.
    const Json odd = Json::parse(R"({"rows": "not rows", "pending": {"id": "kept"}})");
    QCoro::waitFor(session.local().cache(session.scope(), key, odd));

    DocumentImport model(shopInputs());
    QCoro::waitFor(model.restore());
    QVERIFY(model.draftUnreadable());
    QVERIFY(model.warning().contains(QStringLiteral("Discard saved draft")));
    QVERIFY(!model.canCommit());
    model.setText(csvOf(1));
    // Both ways of saving are tried, by moving the clock on and by a direct call. Neither may
    // replace the stored draft.
    clock.advance(600ms);
    QCoro::waitFor(model.saveDraft());
    QVERIFY(storedDraft(model, session.local(), session.scope()) == std::optional<Json>(odd));

    // Only this explicit step gives up the old draft. The text typed in the meantime was kept in
    // the model and is stored in its place.
    QCoro::waitFor(model.discardUnreadableDraft());
    QVERIFY(!model.draftUnreadable());
    const std::optional<Json> replaced = storedDraft(model, session.local(), session.scope());
    QVERIFY(replaced);
    QCOMPARE(json::textAt(*replaced, "text"), csvOf(1));
}

void DocumentImportTest::closingStoresPendingEdit()
{
    ManualClock clock;
    const ManualClock::Installed installed(clock);
    Session &session = m_fixture.session();
    QString key;
    {
        // The inner block ends the model's life before the store is read, so the edit can only
        // have been written on closing.
        DocumentImport model(shopInputs());
        key = model.draftKey();
        QCoro::waitFor(model.restore());
        model.setInvoice(QStringLiteral("INV-77 "));
        clock.advance(200ms);  // closed before the timed save
    }
    const auto stored = outcomeOf(session.local().read(session.scope(), key));
    QVERIFY(stored.value && *stored.value);
    // The blank at the end is still there: a draft stores what was typed, without trimming.
    QCOMPARE(json::textAt(**stored.value, "invoice"), QStringLiteral("INV-77 "));
}

QTEST_GUILESS_MAIN(DocumentImportTest)
#include "tst_document_import.moc"
