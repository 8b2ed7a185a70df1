/*
 * Opens a business through its local engine and checks that the appearance and account pages still
 * load from and save to the cloud. Each case gets new engine settings, a new fixture and an
 * administrator signed in to the sample shop, with the request log emptied once the business is
 * open. The cases then work the pages and read the cloud's log to see which path, headers and body
 * arrived. The last case stops the cloud and expects one error text throughout, while a product
 * list is still answered.
 */
#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "gui/account/account_page.h"
#include "base/net/api.h"
#include "gui/appearance/appearance_settings_page.h"
#include "base/util/describe.h"
#include "base/session/workspace_appearance.h"
#include "base/platform/platform.h"
#include "support/fake_file_picker.h"
#include "support/http_test_task.h"
#include "support/session_fixture.h"
#include "support/standin_engine.h"

namespace {

const QString PresentationPath = QString::fromLatin1(AppearanceSettingsPage::Path);
const QString BrandingPath = QString::fromLatin1(AccountPage::BrandingPath);
// Compared with the bare API failure and with both pages, so the three must give the user the same
// explanation.
const QString Unreachable =
    QStringLiteral("The local workspace cannot reach the cloud for this request. Try again when the connection is back.");

QByteArray pngBytes()
{
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(QColor(0xFF2E7D32));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

// The administrator's appearance and account pages while the business is open through its
// local engine: the engine's copy holds neither the presentation nor the letterhead, so both
// reach the cloud through the engine, and a cloud out of reach is told as such.
class EngineBusinessPagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinEngineSettings> m_engine;
    // Declared after the engine settings, so that default destruction also removes the fixture
    // first, in the same order as cleanup.
    std::unique_ptr<SessionFixture> m_fixture;
    FakeFilePicker m_files;

    Session &session() { return m_fixture->session(); }
    StandinPlatform &cloud() { return m_fixture->platform(); }

    // The page starts its load by itself, so callers have to wait for it before they read the
    // form.
    std::unique_ptr<AppearanceSettingsPage> appearancePage()
    {
        auto page = std::make_unique<AppearanceSettingsPage>(session().api(), describeFunction(), &session());
        page->show();
        return page;
    }
    std::unique_ptr<AccountPage> accountPage()
    {
        // The administrator flag is fixed to true because init signs in as admin for each case.
        auto page = std::make_unique<AccountPage>(session().api(), true, describeFunction(), &session());
        page->show();
        return page;
    }
    // What reached the cloud for path, every request through the engine.
    void verifyCameThroughTheEngine(const QString &path, const QString &method)
    {
        const Json received = cloud().requests(path);
        // Without this check an empty log would pass, since the loop below would have nothing to
        // examine.
        QVERIFY(!received.empty());
        for (const Json &request : received) {
            const Json &headers = request.at("headers");
            QVERIFY(headers.contains("authorization"));
            // The business sent on must be the one open in this session, or the cloud would answer
            // for another shop.
            QCOMPARE(json::textAt(headers, "x-business-id"), json::textAt(*session().selected(), "id"));
            QVERIFY2(!headers.contains("x-native-local"), "the local secret stays on this machine");
        }
        // The method is compared for the newest request alone, because a save is preceded by the
        // page's own load: the log then reads GET first and PUT or POST last.
        QCOMPARE(json::textAt(received.back(), "method"), method);
    }

private Q_SLOTS:
    void init()
    {
        // A case whose start failed left its fixture behind; it must go before the next one
        // installs its platform services.
        cleanup();
        // The engine settings are put in place before the fixture starts and the business is
        // chosen, so that they already apply when the session looks for an engine.
        m_engine = std::make_unique<StandinEngineSettings>();
        m_fixture = std::make_unique<SessionFixture>();
        QVERIFY2(m_fixture->start(), qPrintable(m_fixture->errorText()));
        m_files = FakeFilePicker();
        platform::registry().registerFileSelection(&m_files);
        QVERIFY2(m_fixture->signIn(QStringLiteral("admin"), QStringLiteral("admin123")), qPrintable(m_fixture->failure()));
        auto chosen = outcomeOf(session().choose(m_fixture->business(QStringLiteral("Sample Shop"))));
        QVERIFY2(chosen.succeeded(), qPrintable(describe(chosen.failure)));
        // If the session has an attention text, the check fails and prints it; value_or covers the
        // case where there is none.
        QVERIFY2(!session().attention(), qPrintable(session().attention().value_or(QString())));
        // The cases mean nothing without this: with no engine active, the requests would not pass
        // through one.
        QVERIFY(session().localEngineActive());
        QVERIFY(session().api()->engineUrl().has_value());
        QVERIFY(cloud().clearRequests());
    }
    // Also called from init, where both pointers may be null; resetting a null pointer does
    // nothing. The fixture goes before the engine settings it was started under. The workspace
    // appearance lives outside the fixture, so an accent applied by one case would otherwise still
    // be set in the next.
    void cleanup()
    {
        m_fixture.reset();
        m_engine.reset();
        workspaceAppearance().usePresentation(Json());
    }

    void appearanceLoadsAndSavesThroughTheEngine()
    {
        auto page = appearancePage();
        // Not being busy is not enough, because a failed load ends that way too; hasLoaded() tells
        // the two apart.
        QTRY_VERIFY(!page->isBusy() && page->form().hasLoaded());
        QCOMPARE(page->error(), QString());
        verifyCameThroughTheEngine(PresentationPath, QStringLiteral("GET"));

        for (QPushButton *chip : page->findChildren<QPushButton *>()) {
            // Picks the colour by its visible text. If no button matched, nothing would be clicked
            // and the accent check below would fail.
            if (chip->text() == QLatin1String("Harbour blue"))
                chip->click();
        }
        page->findChild<QLineEdit *>(QStringLiteral("appearance-reason"))->setText(QStringLiteral("Shop front"));
        QCoro::waitFor(page->save());
        QCOMPARE(page->error(), QString());
        QCOMPARE(workspaceAppearance().accent(), QRgb(0xFF1E5AA8));
        // The form holds revision 2 after one save, so it has taken over the cloud's reply and the
        // next save can build on it.
        QCOMPARE(json::toText(page->form().loaded()->at("revision")), QStringLiteral("2"));
        verifyCameThroughTheEngine(PresentationPath, QStringLiteral("PUT"));
        const Json saved = json::at(cloud().requests(PresentationPath).back(), "body");
        QCOMPARE(json::textAt(saved, "reason"), QStringLiteral("Shop front"));
    }

    void letterheadLogoUploadsThroughTheEngine()
    {
        auto page = accountPage();
        QTRY_VERIFY(page->isLetterheadLoaded());
        QCOMPARE(page->letterheadField(QStringLiteral("contact_email"))->text(), QStringLiteral("hello@sampleshop.example"));
        page->letterheadField(QStringLiteral("receipt_footer"))->setText(QStringLiteral("Asante sana"));
        // Kept in a variable so that the digest at the end is computed from the very bytes that
        // were picked.
        const QByteArray logo = pngBytes();
        m_files.next = PickedFile{QStringLiteral("harbour-logo.png"), logo.size(), logo};
        QCoro::waitFor(page->chooseLogo());
        QCoro::waitFor(page->saveLetterhead());

        QCOMPARE(page->messageText(), QString::fromLatin1(AccountPage::LetterheadSavedText));
        QVERIFY(page->hasLogo());
        verifyCameThroughTheEngine(BrandingPath, QStringLiteral("POST"));
        // The boundary after this prefix is generated for the request, so its text is not
        // compared.
        QVERIFY(json::textAt(json::at(cloud().requests(BrandingPath).back(), "headers"), "content-type")
                    .startsWith(QLatin1String("multipart/form-data; boundary=")));
        // The logo's bytes reached the cloud unchanged.
        const Json stored = cloud()
                                .request("GET", QStringLiteral("/__control/business-branding?business=")
                                                    + json::textAt(*session().selected(), "id"))
                                .json;
        QCOMPARE(json::textAt(stored, "receipt_footer"), QStringLiteral("Asante sana"));
        QCOMPARE(json::textAt(stored, "logo_name"), QStringLiteral("harbour-logo.png"));
        QCOMPARE(json::textAt(stored, "logo_sha256"),
                 QString::fromLatin1(QCryptographicHash::hash(logo, QCryptographicHash::Sha256).toHex()));
    }

    void unreachableCloudIsToldAsSuchWhileTheCopyServes()
    {
        // Stopped only now, after init has opened the business, so the engine already has its copy
        // to serve from.
        cloud().stop();
        // The API is asked without a page first, which separates a wrong failure text from a page
        // that shows it wrongly.
        auto read = outcomeOf(session().api()->get(PresentationPath));
        QVERIFY(!read.succeeded());
        QCOMPARE(describe(read.failure), Unreachable);

        auto appearance = appearancePage();
        QTRY_VERIFY(!appearance->isBusy());
        QCOMPARE(appearance->error(), Unreachable);
        auto account = accountPage();
        QTRY_COMPARE(account->messageText(), Unreachable);
        QVERIFY(!account->isLetterheadLoaded());

        // The engine's own copy still answers.
        auto products = outcomeOf(session().api()->list(QStringLiteral("/api/products/")));
        QVERIFY2(products.succeeded(), qPrintable(describe(products.failure)));
        // An empty list would also count as a success, so the content is checked to show that the
        // copy really holds products.
        QVERIFY(!products.value->empty());
    }
};

QTEST_MAIN(EngineBusinessPagesTest)
#include "tst_engine_business_pages.moc"
