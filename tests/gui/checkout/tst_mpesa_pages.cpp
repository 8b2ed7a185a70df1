#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "base/checkout/daraja_requests.h"
#include "base/checkout/daraja_settings.h"
#include "base/net/api.h"
#include "base/session/session.h"
#include "gui/checkout/daraja_requests_page.h"
#include "gui/checkout/daraja_settings_page.h"
#include "gui/receipts/checkout_receipts.h"
#include "support/session_fixture.h"

// The two M-Pesa pages of administrators against the stand-in platform's Sample Shop, whose seed
// holds a saved live configuration and six past payment requests: the requests drawn as cards,
// a re-check and a paid request's receipt; the configuration form with its write-only
// credentials and its revision.
namespace {

QStringList labelTexts(const QWidget *card)
{
    QStringList texts;
    for (const QLabel *label : card->findChildren<QLabel *>())
        if (!label->text().isEmpty() && label->isVisibleTo(card))
            texts << label->text();
    return texts;
}

QPushButton *actionOf(const QWidget *card)
{
    return card->findChild<QPushButton *>(QStringLiteral("request-action"));
}

// The card whose headline names the phone.
QWidget *cardFor(const DarajaRequestsPage &page, const QString &phone)
{
    for (QWidget *card : page.cards())
        if (labelTexts(card).join(u'\n').contains(QStringLiteral(" · ") + phone + QStringLiteral(" · ")))
            return card;
    return nullptr;
}

void type(QLineEdit *field, const QString &text)
{
    field->clear();
    QTest::keyClicks(field, text);
}

}  // namespace

class MpesaPagesTest : public QObject {
    Q_OBJECT

    SessionFixture m_shop;
    QList<ReceiptRequest> m_receipts;

    PageContext context()
    {
        PageContext made;
        made.session = &m_shop.session();
        made.api = m_shop.session().api();
        made.role = QStringLiteral("admin");
        made.userId = m_shop.session().userId();
        return made;
    }

    // The configuration as another administrator's save leaves it (a new revision).
    bool saveElsewhere(const QString &shortcode)
    {
        StandinPlatform &platform = m_shop.platform();
        const Json tokens = platform.signIn(QStringLiteral("admin"), QStringLiteral("admin123"));
        const QString access = json::textAt(tokens, "access");
        const auto headers = StandinPlatform::authHeaders(access, platform.businessId(access, QStringLiteral("Sample Shop")));
        const StandinPlatform::Reply shown = platform.request("GET", QStringLiteral("/api/daraja/configuration/"), Json(), headers);
        Json body = shown.json;
        body["shortcode"] = json::toStd(shortcode);
        return platform.request("PUT", QStringLiteral("/api/daraja/configuration/"), body, headers).status == 200;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_shop.start(), qPrintable(m_shop.errorText()));
        QVERIFY2(m_shop.signIn(QStringLiteral("admin"), QStringLiteral("admin123")), qPrintable(m_shop.failure()));
        QVERIFY2(m_shop.openBusiness(QStringLiteral("Sample Shop")), qPrintable(m_shop.failure()));
        receipt_dialog_seam::setHandler([this](QWidget *, const ReceiptRequest &request) -> QCoro::Task<> {
            m_receipts.append(request);
            co_return;
        });
    }
    void cleanupTestCase() { receipt_dialog_seam::setHandler({}); }
    void cleanup()
    {
        m_shop.platform().clearFaults();
        m_receipts.clear();
    }

    // Each request is drawn as a card with its status, what the platform said, its M-Pesa
    // receipt when it has one and the button that fits its state.
    void requestsAreDrawnAsCards_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("receipt");
        QTest::newRow("paid") << "0722000002" << "paid" << "Open receipt" << true;
        QTest::newRow("sandbox paid") << "0708000001" << "sandbox_paid" << "Check payment status" << true;
        QTest::newRow("pending") << "0711000006" << "pending" << "Check payment status" << false;
        QTest::newRow("rejected") << "0712000019" << "rejected" << "Check payment status" << false;
    }
    void requestsAreDrawnAsCards()
    {
        QFETCH(QString, phone);
        QFETCH(QString, state);
        QFETCH(QString, button);
        QFETCH(bool, receipt);
        DarajaRequestsPage page(context());
        page.resize(900, 700);
        page.show();
        QTRY_VERIFY(!page.requests().busy() && !page.cards().isEmpty());
        QCOMPARE(page.cards().size(), 6);
        QVERIFY(!page.showsEmptyText());
        QWidget *card = cardFor(page, phone);
        QVERIFY2(card, qPrintable(phone));
        const QStringList texts = labelTexts(card);
        QVERIFY2(texts.first().endsWith(QStringLiteral(" · ") + state), qPrintable(texts.join(u'|')));
        QVERIFY(texts.first().startsWith(QStringLiteral("KES ")));
        QVERIFY(texts.contains(QStringLiteral("Request: ") + json::textAt(page.requests().requests()[std::size_t(page.cards().indexOf(card))], "id")));
        QCOMPARE(texts.filter(QStringLiteral("M-Pesa receipt: SIMSEED")).isEmpty(), !receipt);
        QCOMPARE(actionOf(card)->text(), button);
        QCOMPARE(actionOf(card)->accessibleName(), button);
    }

    // A failed refresh keeps the cards drawn before and says why.
    void failedRefreshKeepsTheList()
    {
        DarajaRequestsPage page(context());
        page.show();
        QTRY_VERIFY(!page.requests().busy() && page.cards().size() == 6);
        QVERIFY(m_shop.platform().setFault("GET", QStringLiteral("/api/daraja/attempts/"), QStringLiteral("html502")));
        page.refreshButton()->click();
        QTRY_VERIFY(!page.requests().busy() && !page.errorText().isEmpty());
        QCOMPARE(page.cards().size(), 6);
        QVERIFY(!page.showsEmptyText());
    }

    // "Open receipt" asks the platform again; "Continue to receipt" opens the receipt of the
    // request's sale (not of the request), then the list is loaded again.
    void paidRequestOpensItsSalesReceipt()
    {
        DarajaRequestsPage page(context());
        page.show();
        QTRY_VERIFY(!page.requests().busy() && page.cards().size() == 6);
        QWidget *card = cardFor(page, QStringLiteral("0722000002"));
        QVERIFY(card);
        const Json attempt = page.requests().requests()[std::size_t(page.cards().indexOf(card))];
        const std::size_t before = m_shop.platform().requests(QStringLiteral("/api/daraja/attempts/")).size();
        actionOf(card)->click();
        QDialog *status = nullptr;
        QTRY_VERIFY((status = page.findChild<QDialog *>(QStringLiteral("darajaStatusDialog"))));
        QPushButton *proceed = nullptr;
        for (QPushButton *button : status->findChildren<QPushButton *>())
            if (button->text() == QLatin1String("Continue to receipt"))
                proceed = button;
        QVERIFY(proceed);
        proceed->click();
        QTRY_COMPARE(m_receipts.size(), 1);
        QCOMPARE(m_receipts.first().saleId, json::textAt(attempt, "sale_id"));
        QVERIFY(m_receipts.first().saleId != json::textAt(attempt, "id"));
        QTRY_VERIFY(m_shop.platform().requests(QStringLiteral("/api/daraja/attempts/")).size() > before);
        QTRY_VERIFY(!page.requests().busy());
    }

    // The saved credentials are never shown; what is typed is sent once and wiped when the save
    // is confirmed, from the form and from the model alike.
    void savedCredentialsAreWipedFromTheForm()
    {
        DarajaSettingsPage page(context());
        page.show();
        QTRY_VERIFY(!page.settings().busy() && page.showsForm());
        QCOMPARE(page.shortcodeField()->text(), QStringLiteral("174379"));
        for (QLineEdit *secret : {page.consumerKeyField(), page.consumerSecretField(), page.passkeyField()}) {
            QVERIFY(secret->text().isEmpty());
            QCOMPARE(secret->echoMode(), QLineEdit::Password);
        }
        type(page.shortcodeField(), QStringLiteral("600111"));
        type(page.consumerKeyField(), QStringLiteral("key-typed-here"));
        type(page.consumerSecretField(), QStringLiteral("secret-typed-here"));
        type(page.passkeyField(), QStringLiteral("passkey-typed-here"));
        page.saveButton()->click();
        QTRY_VERIFY(!page.settings().busy());
        QCOMPARE(page.errorText(), QString());
        QCOMPARE(page.messageText(), QString::fromLatin1(DarajaSettings::SavedText));
        for (QLineEdit *secret : {page.consumerKeyField(), page.consumerSecretField(), page.passkeyField()})
            QVERIFY(secret->text().isEmpty());
        QVERIFY(page.settings().consumerKey().isEmpty() && page.settings().consumerSecret().isEmpty()
                && page.settings().passkey().isEmpty());
        QCOMPARE(page.shortcodeField()->text(), QStringLiteral("600111"));
        // What the platform gives back holds no credential, only that they are saved.
        QVERIFY(json::at(*page.settings().configuration(), "credentials_saved") == Json(true));
        QVERIFY(!page.settings().configuration()->contains("consumer_key"));
    }

    // A save over a configuration changed elsewhere is refused: the platform's words are shown
    // and what was typed stays; "Reload saved settings" shows the other save (and, as on
    // opening, starts with no credential typed), after which a save goes through.
    void staleRevisionKeepsWhatWasTyped()
    {
        DarajaSettingsPage page(context());
        page.show();
        QTRY_VERIFY(!page.settings().busy() && page.showsForm());
        QVERIFY(saveElsewhere(QStringLiteral("700222")));
        type(page.destinationField(), QStringLiteral("700333"));
        type(page.passkeyField(), QStringLiteral("passkey-after-conflict"));
        page.saveButton()->click();
        QTRY_VERIFY(!page.settings().busy());
        QVERIFY2(page.errorText().contains(QStringLiteral("changed elsewhere")), qPrintable(page.errorText()));
        QCOMPARE(page.messageText(), QString());
        QCOMPARE(page.passkeyField()->text(), QStringLiteral("passkey-after-conflict"));
        QCOMPARE(page.settings().passkey(), QStringLiteral("passkey-after-conflict"));

        page.reloadButton()->click();
        QTRY_VERIFY(!page.settings().busy());
        QCOMPARE(page.shortcodeField()->text(), QStringLiteral("700222"));
        QVERIFY(page.passkeyField()->text().isEmpty());
        type(page.destinationField(), QStringLiteral("700333"));
        type(page.passkeyField(), QStringLiteral("passkey-after-reload"));
        page.saveButton()->click();
        QTRY_VERIFY(!page.settings().busy());
        QCOMPARE(page.messageText(), QString::fromLatin1(DarajaSettings::SavedText));
        QVERIFY(page.passkeyField()->text().isEmpty());
    }

    // A captive portal's page in place of the platform's answer is no "saved": the outcome is
    // told as uncertain and the credentials stay for another save.
    void portalAnswerIsNotASave()
    {
        DarajaSettingsPage page(context());
        page.show();
        QTRY_VERIFY(!page.settings().busy() && page.showsForm());
        QVERIFY(m_shop.platform().setFault("PUT", QStringLiteral("/api/daraja/configuration/"), QStringLiteral("portal")));
        type(page.consumerKeyField(), QStringLiteral("key-behind-portal"));
        page.saveButton()->click();
        QTRY_VERIFY(!page.settings().busy());
        QCOMPARE(page.messageText(), QString());
        QVERIFY2(page.errorText().contains(QString::fromLatin1(Api::UnconfirmedWriteText)), qPrintable(page.errorText()));
        QCOMPARE(page.consumerKeyField()->text(), QStringLiteral("key-behind-portal"));
    }
};

QTEST_MAIN(MpesaPagesTest)
#include "tst_mpesa_pages.moc"
