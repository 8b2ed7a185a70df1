#include <QTest>
#include <QUuid>

#include "base/util/decimal.h"
#include "support/receipt_samples.h"
#include "support/standin_platform.h"

// The stand-in platform's endpoints of the till's extras and the server-made documents: reports,
// stock sheets and transfer notes; their refusals and who may ask for them.
namespace {

// A fresh random UUID. It serves as an id that matches no record where a 404 is wanted, and as an
// operation_id not used before where a write must count as new.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Expects the field's refusal as a list of messages and gives the first. A field that is no list,
// or an empty one, gives an empty string, so callers test for a non-empty text.
QString firstError(const StandinPlatform::Reply &reply, const char *field)
{
    const Json &list = json::at(reply.json, field);
    return list.is_array() && !list.empty() ? json::text(list[0]) : QString();
}

// The text of every page of a PDF.
QString pdfText(const QByteArray &bytes)
{
    return receipt_samples::PdfReader(bytes).allText();
}

}  // namespace

class TillExtrasPlatformTest : public QObject {
    Q_OBJECT

    StandinPlatform m_platform;
    StandinPlatform::Headers m_admin;
    StandinPlatform::Headers m_cashier;
    // The same user as m_admin, but with another business in the headers.
    StandinPlatform::Headers m_cafe;

    // A null caller means m_admin. It is a pointer because a default argument cannot name a
    // non-static member.
    StandinPlatform::Reply call(const QByteArray &method, const QString &path, const Json &body = Json(),
                                const StandinPlatform::Headers *as = nullptr)
    {
        return m_platform.request(method, path, body, as ? *as : m_admin);
    }
    // Takes both a bare array and an object that holds its records under "results". Any other
    // reply, a refusal included, becomes an empty array, so a loop over it runs zero times:
    // callers need a check of their own that something was found.
    Json results(const QString &path, const StandinPlatform::Headers *as = nullptr)
    {
        const Json page = call("GET", path, Json(), as).json;
        const Json &records = page.is_array() ? page : json::at(page, "results");
        return records.is_array() ? records : Json::array();
    }
    // Signs in first, because looking up the business id by its name needs the access token. The
    // platform must be running.
    StandinPlatform::Headers headersFor(const QString &user, const QString &password, const QString &business)
    {
        const Json tokens = m_platform.signIn(user, password);
        const QString access = json::textAt(tokens, "access");
        return StandinPlatform::authHeaders(access, m_platform.businessId(access, business));
    }

private Q_SLOTS:
    // Qt Test calls this before the other slots and runs none of them if a check here fails, so
    // they can rely on the headers being filled.
    void initTestCase()
    {
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorText()));
        m_admin = headersFor(QStringLiteral("admin"), QStringLiteral("admin123"), QStringLiteral("Sample Shop"));
        m_cashier = headersFor(QStringLiteral("cashier"), QStringLiteral("cashier123"), QStringLiteral("Sample Shop"));
        m_cafe = headersFor(QStringLiteral("admin"), QStringLiteral("admin123"), QStringLiteral("Lakeside Cafe"));
    }

    void stockSheetAndTransferNotes()
    {
        const Json branches = results(QStringLiteral("/api/branches/"));
        QCOMPARE(branches.size(), std::size_t(2));
        // The branch is picked by its place in the list. The size check above keeps the index in
        // range, and the sheet's text below confirms that this is Airport Road.
        const QString airport = json::textAt(branches[1], "id");
        const auto sheet = call("GET", QStringLiteral("/api/documents/stock/?branch=") + airport);
        QCOMPARE(sheet.status, 200);
        const QString text = pdfText(sheet.body);
        QVERIFY(text.contains(QStringLiteral("Airport Road")));
        QVERIFY(!text.contains(QStringLiteral("Main Street")));
        QCOMPARE(call("GET", QStringLiteral("/api/documents/stock/?")).status, 200);

        // At least two transfers from Main Street to Airport Road, each with its note.
        int outbound = 0;
        for (const Json &transfer : results(QStringLiteral("/api/transfers/"))) {
            if (json::textAt(transfer, "source_name") != QLatin1String("Main Street")
                || json::textAt(transfer, "destination_name") != QLatin1String("Airport Road"))
                continue;
            ++outbound;
            const auto note = call("GET", QStringLiteral("/api/transfers/%1/document/").arg(json::textAt(transfer, "id")));
            QCOMPARE(note.status, 200);
            QVERIFY(pdfText(note.body).contains(QStringLiteral("From Main Street to Airport Road")));
        }
        // Without this count the slot would pass with no note examined, as the loop skips other
        // routes and an empty list gives it nothing to do.
        QVERIFY(outbound >= 2);
        QCOMPARE(call("GET", QStringLiteral("/api/transfers/%1/document/").arg(newId())).status, 404);
    }

    // Pack barcodes answer their product, factor and label; unknown codes 404 with a detail.
    void packBarcodes()
    {
        const auto crate = call("GET", QStringLiteral("/api/industry/liquor/resolve/?barcode=6161000024018"),
                                Json(), &m_cafe);
        QCOMPARE(crate.status, 200);
        QCOMPARE(json::textAt(crate.json, "label"), QStringLiteral("Crate of 24"));
        QCOMPARE(json::textAt(crate.json, "factor"), QStringLiteral("24"));
        QVERIFY(!json::textAt(crate.json, "product").isEmpty());
        const auto unknown = call("GET", QStringLiteral("/api/industry/liquor/resolve/?barcode=nope"), Json(), &m_cafe);
        QCOMPARE(unknown.status, 404);
        QVERIFY(!json::textAt(unknown.json, "detail").isEmpty());
    }

    // The seed shows one past attempt of each state; credentials never come back; a stale
    // revision is refused; the cafe is not configured for prompts.
    void mpesaSeedAndConfiguration()
    {
        QStringList states;
        for (const Json &attempt : results(QStringLiteral("/api/daraja/attempts/")))
            states.append(json::textAt(attempt, "state"));
        // Only presence counts: order, repeats and further states do not matter. The state is also
        // the failure message, so the missing one is named.
        for (const char *state : {"pending", "paid", "paid_review", "failed", "rejected", "sandbox_paid"})
            QVERIFY2(states.contains(QLatin1String(state)), state);

        const auto settings = call("GET", QStringLiteral("/api/daraja/configuration/"));
        QCOMPARE(settings.status, 200);
        // Searches the raw body rather than one field, so the seeded value is noticed under
        // whatever key it appears.
        QVERIFY(!settings.body.contains("saved-in-seed"));
        QVERIFY(json::at(settings.json, "credentials_saved") == Json(true));
        QCOMPARE(call("GET", QStringLiteral("/api/daraja/configuration/"), Json(), &m_cashier).status, 403);
        // Starts from the configuration just read and changes nothing but the revision, so that
        // the 409 is about the revision. A revision of 3 is sent as 10; one that is not a number
        // is replaced by a text.
        Json stale = settings.json;
        stale["revision"] = json::at(settings.json, "revision").is_number()
                                ? Json(json::at(settings.json, "revision").get<int>() + 7)
                                : Json("stale");
        QCOMPARE(call("PUT", QStringLiteral("/api/daraja/configuration/"), stale).status, 409);

        const Json sale{{"id", json::toStd(newId())}, {"lines", Json::array()}, {"payments", Json::array()}};
        const auto refused = call("POST", QStringLiteral("/api/daraja/attempts/"),
                                  Json{{"phone", "0712345670"}, {"sale", sale}}, &m_cafe);
        QCOMPARE(refused.status, 400);
    }

    // A repayment is written once per operation_id and leaves an entry whose balance is the
    // customer's; a bad amount is refused with the field's text.
    void repaymentsAreEntriesOnce()
    {
        Json owing;
        for (const Json &customer : results(QStringLiteral("/api/customers/?page_size=500"))) {
            // A balance that does not parse is passed over. It must be above 10 so that the 5.00
            // repaid below leaves the customer still owing: 10.01 would become 5.01, while exactly
            // 10 is skipped.
            const std::optional<Decimal> balance = Decimal::tryParse(json::textAt(customer, "balance"));
            if (balance && *balance > Decimal(10)) {
                owing = customer;
                break;
            }
        }
        // owing stays null when no customer qualifies, and the slot stops here instead of asking
        // for a path without an id.
        QVERIFY(owing.is_object());
        const QString path = QStringLiteral("/api/customers/%1/").arg(json::textAt(owing, "id"));
        const auto before = call("GET", path + QStringLiteral("statement/"));
        QCOMPARE(before.status, 200);
        QVERIFY(!json::at(before.json, "entries").empty());
        // The same body is posted twice on purpose: the repeated operation_id marks the second
        // post as the same repayment.
        const Json body{{"operation_id", json::toStd(newId())}, {"amount", "5.00"}, {"method", "cash"}, {"reference", ""}};
        const auto first = call("POST", path + QStringLiteral("repayment/"), body);
        QCOMPARE(first.status, 200);
        const auto again = call("POST", path + QStringLiteral("repayment/"), body);
        // The repeat must get the first reply byte for byte, and the statement must grow by one
        // entry, not two: 3 entries before the two posts mean 4 after them.
        QCOMPARE(again.body, first.body);
        const auto after = call("GET", path + QStringLiteral("statement/"));
        QCOMPARE(json::at(after.json, "entries").size(), json::at(before.json, "entries").size() + 1);
        // The new entry is expected at the end of the list, where its running balance has to equal
        // the statement's balance.
        const Json &last = json::at(after.json, "entries").back();
        QCOMPARE(json::textAt(last, "running_balance"), json::textAt(after.json, "balance"));
        QCOMPARE(call("POST", path + QStringLiteral("repayment/"), body, &m_cashier).status, 403);
        // Takes a new operation_id along with the bad amount. With the old one the post could be
        // answered as a repeat of the first repayment, and the amount would not be tested.
        Json bad = body;
        bad["operation_id"] = json::toStd(newId());
        bad["amount"] = "-1";
        const auto refusal = call("POST", path + QStringLiteral("repayment/"), bad);
        QCOMPARE(refusal.status, 400);
        QVERIFY(!firstError(refusal, "amount").isEmpty());
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TillExtrasPlatformTest)
#include "tst_till_extras_platform.moc"
