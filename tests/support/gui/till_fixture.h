#pragma once

#include <QList>
#include <QSet>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

#include "gui/shell/page_context.h"
#include "gui/receipts/checkout_receipts.h"
#include "support/session_fixture.h"
#include "support/standin_engine.h"

class CheckoutPage;
class QWidget;

// A till on a signed-in Session of the stand-in platform's sample shop: the page in a window of
// its own, the receipts handed to the receipt dialog (recorded instead of shown), and the
// platform's own view of the business for checking what a sale did there.
class TillFixture {
public:
    TillFixture();
    ~TillFixture();

    // Starts the platform, signs in and opens the business. False with failure() otherwise.
    bool start(const QString &username = QStringLiteral("cashier"),
               const QString &password = QStringLiteral("cashier123"),
               const QString &business = QStringLiteral("Sample Shop"));
    // The same through the local engine: the business is chosen as at start-up, which starts the
    // stand-in engine and routes the Session's requests to it.
    // With control, the engine takes faults through setEngineFault.
    bool startWithEngine(bool control = false, const QString &username = QStringLiteral("cashier"),
                         const QString &password = QStringLiteral("cashier123"),
                         const QString &business = QStringLiteral("Sample Shop"));
    bool setEngineFault(const QString &method, const QString &path, const QString &fault,
                        Json options = Json::object());
    // Brings a started fixture back to how start() left it, so that one stand-in and one opened
    // business serve every test function of a program: the till closed, receipts and billing
    // forgotten, faults and the request log cleared, the shifts the user opened closed, the
    // business's offline outbox emptied, the branch and till of the start chosen again and the
    // Session's lists reloaded. Sales recorded meanwhile stay on the platform; cloudSales() lists
    // only those recorded since. False with failure() when a step fails.
    bool reset();
    bool clearEngineFaults();
    // Ends the engine's process at once, as the system killing it would (the engine's control
    // switch), and waits until the application has seen it go.
    bool killEngine();
    const QString &failure() const { return m_failure; }

    SessionFixture &sessionFixture() { return *m_session; }
    Session &session() { return m_session->session(); }
    StandinPlatform &platform() { return m_session->platform(); }

    // Opens a shift for the user in the Session's branch and reloads the Session, which finds it.
    bool openShift();
    // Reloads the Session's lists from the platform.
    bool refresh();
    // The business's modules as the platform will report them from now on (then reloaded).
    bool useModules(const QStringList &modules);

    // A till page on the Session in a top-level window of the given size. A handed-over record
    // comes as document; onBilled counts in billedCount.
    CheckoutPage *openTill(std::optional<Json> document = std::nullopt, QSize size = QSize(1280, 720));
    CheckoutPage *till() const { return m_page; }
    void closeTill();
    int billedCount = 0;

    // What the receipt dialog was asked to show, in order.
    QList<ReceiptRequest> receipts;

    // The platform's answer to a request of the signed-in user for the business.
    StandinPlatform::Reply cloud(const QByteArray &method, const QString &path, const Json &body = Json());
    // Every record of a list of the business on the platform.
    Json cloudList(const QString &path);
    // The quantity text of the first stock row of the product in the branch, on the platform.
    QString cloudStock(const QString &productId, const QString &branchId);
    // The sales recorded on the platform since the fixture started or was last reset (the
    // sample's own left out).
    Json cloudSales();

    // A goods product of the Session's catalogue with at least minimum units of stock in the
    // Session's branch, sold without selling units or serials; bargainable as asked.
    Json stockedGoods(int minimum = 5, std::optional<bool> bargainable = std::nullopt, int skip = 0);
    // A product of the Session's catalogue by kind ("goods" or "service").
    Json productOfKind(const QString &kind, int skip = 0);

    // The sale payloads the platform received at /api/sales/, in order.
    QList<Json> postedSales();
    // The offline outbox of the Session's scope.
    QList<Json> outbox();

private:
    bool signInToPlatform(const QString &username, const QString &password, const QString &business);
    bool renewPlatformSignIn();

    std::unique_ptr<StandinEngineSettings> m_engine;
    std::unique_ptr<SessionFixture> m_session;
    QString m_failure;
    QString m_username;
    QString m_password;
    QString m_business;
    QString m_access;
    QString m_businessId;
    Json m_startBusiness;
    std::optional<QString> m_startBranch;
    std::optional<QString> m_startDevice;
    QSet<QString> m_earlierSales;
    std::unique_ptr<QWidget> m_window;
    CheckoutPage *m_page = nullptr;
};
