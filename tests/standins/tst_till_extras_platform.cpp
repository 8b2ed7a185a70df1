#include <QTest>
#include <QUuid>

#include "support/receipt_samples.h"
#include "support/standin_platform.h"

// The stand-in platform's endpoints of the till's extras and the server-made documents: reports,
// stock sheets and transfer notes; their refusals and who may ask for them.
namespace {

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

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
    StandinPlatform::Headers m_cafe;

    StandinPlatform::Reply call(const QByteArray &method, const QString &path, const Json &body = Json(),
                                const StandinPlatform::Headers *as = nullptr)
    {
        return m_platform.request(method, path, body, as ? *as : m_admin);
    }
    Json results(const QString &path, const StandinPlatform::Headers *as = nullptr)
    {
        const Json page = call("GET", path, Json(), as).json;
        const Json &records = page.is_array() ? page : json::at(page, "results");
        return records.is_array() ? records : Json::array();
    }
    StandinPlatform::Headers headersFor(const QString &user, const QString &password, const QString &business)
    {
        const Json tokens = m_platform.signIn(user, password);
        const QString access = json::textAt(tokens, "access");
        return StandinPlatform::authHeaders(access, m_platform.businessId(access, business));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorText()));
        m_admin = headersFor(QStringLiteral("admin"), QStringLiteral("admin123"), QStringLiteral("Sample Shop"));
        m_cashier = headersFor(QStringLiteral("cashier"), QStringLiteral("cashier123"), QStringLiteral("Sample Shop"));
        m_cafe = headersFor(QStringLiteral("admin"), QStringLiteral("admin123"), QStringLiteral("Lakeside Cafe"));
    }

    void reportsComeAsPdfOrCsv_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("contains");
        QTest::newRow("stock sheet as csv") << "kind=stock&file=csv&target=2" << QByteArray("text/csv; charset=utf-8")
                                            << "Product,Branch,Quantity,Low stock alert level";
        QTest::newRow("sales as pdf") << "kind=sales&file=pdf&target=2&start=2000-01-01&end=2099-12-31"
                                      << QByteArray("application/pdf") << "Sales and profit";
        QTest::newRow("restocking with a target") << "kind=restocking&file=pdf&target=3" << QByteArray("application/pdf")
                                                  << "Target: 3 × reorder level";
        QTest::newRow("trial balance") << "kind=trial&file=csv&target=2&end=2099-12-31"
                                       << QByteArray("text/csv; charset=utf-8") << "Account,Debit,Credit";
    }
    void reportsComeAsPdfOrCsv()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, contains);
        const auto reply = call("GET", QStringLiteral("/api/documents/report/?") + query);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.header("Content-Type"), contentType);
        const QString text = contentType == "application/pdf" ? pdfText(reply.body) : QString::fromUtf8(reply.body);
        QVERIFY2(text.contains(contains), qPrintable(text.left(300)));
    }

    void reportRefusals_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("asCashier");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown kind") << "kind=profit&file=pdf&target=2" << false << 400 << "kind"
                                      << "\"profit\" is not a valid choice.";
        QTest::newRow("impossible date") << "kind=sales&file=pdf&target=2&start=2025-02-30" << false << 400 << "start"
                                         << "Enter a valid date (YYYY-MM-DD).";
        QTest::newRow("unknown format") << "kind=sales&file=xls&target=2" << false << 400 << "file"
                                        << "\"xls\" is not a valid choice.";
        QTest::newRow("ledger for administrators only") << "kind=balance&file=pdf&target=2" << true << 403 << "detail"
                                                         << "You do not have permission to perform this action.";
    }
    void reportRefusals()
    {
        QFETCH(QString, query);
        QFETCH(bool, asCashier);
        QFETCH(int, status);
        QFETCH(QString, field);
        QFETCH(QString, text);
        const auto reply = call("GET", QStringLiteral("/api/documents/report/?") + query, Json(), asCashier ? &m_cashier : nullptr);
        QCOMPARE(reply.status, status);
        const QString shown = field == QLatin1String("detail") ? json::textAt(reply.json, "detail")
                                                              : firstError(reply, field.toLatin1().constData());
        QCOMPARE(shown, text);
    }

    void stockSheetAndTransferNotes()
    {
        const Json branches = results(QStringLiteral("/api/branches/"));
        QCOMPARE(branches.size(), std::size_t(2));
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
        QVERIFY(outbound >= 2);
        QCOMPARE(call("GET", QStringLiteral("/api/transfers/%1/document/").arg(newId())).status, 404);
    }
};

QTEST_GUILESS_MAIN(TillExtrasPlatformTest)
#include "tst_till_extras_platform.moc"
