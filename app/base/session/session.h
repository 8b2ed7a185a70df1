#pragma once

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/session/request_scope.h"
#include "base/util/api_shared_call.h"
#include "base/util/json.h"
#include "base/util/compact_list.h"

class Api;
class ClockTimer;
struct OutboxRow;
class LocalStore;
class NativeBridge;
class NativeSessionStore;

// The one observable application state: who is signed in, which business, branch, till and
// shift are current, the business's cached lists and modules, the connection and
// synchronisation state. It owns the REST client, the local store, the local engine bridge of
// the chosen business and the saved sign-in. Watchers redraw on changed().
//
// Stale results: an operation remembers the Api instance and the scope at its start and writes
// nothing when either differs after a wait. The Api is held by shared pointer so that a request
// still running keeps the instance it was sent through alive, and comparing pointers never
// mistakes a new instance for an old one.
class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(QObject *parent = nullptr);
    ~Session() override;

    // ---- state ---------------------------------------------------------------------------
    const std::shared_ptr<Api> &api() const { return m_api; }
    const std::optional<Json> &me() const { return m_me; }
    const std::optional<Json> &selected() const { return m_selected; }
    const QString &role() const { return m_role; }
    const std::optional<QString> &attention() const { return m_attention; }
    bool preparing() const { return m_preparing; }
    const QString &preparingMessage() const { return m_preparingMessage; }
    const std::optional<QString> &branch() const { return m_branch; }
    const std::optional<QString> &device() const { return m_device; }
    const std::optional<QString> &shift() const { return m_shift; }
    bool online() const { return m_online; }
    const QString &status() const { return m_status; }
    bool foregroundSync() const { return m_foregroundSync; }
    bool checkoutBusy() const { return m_checkoutBusy; }
    int openCheckouts() const { return m_openCheckouts; }
    bool syncing() const { return m_syncing; }
    bool offlineMode() const { return m_offlineMode; }
    bool freshOnlineLogin() const { return m_freshOnlineLogin; }
    bool remember() const { return m_remember; }
    const std::optional<QString> &credentialKey() const { return m_credentialKey; }
    const std::optional<Json> &profile() const { return m_profile; }
    const QSet<QString> &modules() const { return m_modules; }
    // The big lists, held compactly (see CompactList) and shared with the Api's list cache.
    // They never change in place: a change makes a new list (setStock, setProducts), so a
    // reference stays valid until the next change and a copy as long as it is kept.
    const CompactList &products() const { return m_products; }
    const CompactList &stock() const { return m_stock; }
    const Json &branches() const { return m_branches; }
    const Json &devices() const { return m_devices; }
    const CompactList &customers() const { return m_customers; }
    // The fields of each big list that the till and the pickers read as columns.
    static const CompactList::Columns &productColumns();
    static const CompactList::Columns &stockColumns();
    static const CompactList::Columns &customerColumns();
    // The columns of any list read as a compact list: the above for the big lists named
    // "products", "stock" and "customers", only "id" for the others.
    static const CompactList::Columns &columnsOf(const QString &kind);
    // The workspace's "branch_modules", read by BranchAccess.
    const Json &branchModules() const { return m_branchModules; }
    NativeBridge *bridge() const { return m_bridge.get(); }

    // The signed-in user's id and the chosen business's id joined by ":"; only meaningful while
    // both are set.
    QString scope() const;
    // The text of me's "id", or "" when signed out.
    QString userId() const;
    // The local store, created on the first call; its file opens on its first statement.
    LocalStore &local();
    // True only while the engine bridge exists and reports itself ready.
    bool localEngineActive() const;
    NativeSessionStore &nativeSession();

    // ---- fields other screens write -----------------------------------------------------
    // The shell's "Switch business" and "Choose another business".
    void clearBusiness(bool alsoWorkingContext);
    void setBranch(std::optional<QString> branch);
    void setDevice(std::optional<QString> device);
    void setCheckoutBusy(bool busy) { m_checkoutBusy = busy; }
    void checkoutOpened() { ++m_openCheckouts; }
    void checkoutClosed() { m_openCheckouts = std::max(0, m_openCheckouts - 1); }
    void setStock(CompactList stock) { m_stock = std::move(stock); }
    void setProducts(CompactList products) { m_products = std::move(products); }
    // The same from Json records (tests and small lists).
    void setStock(const Json &stock) { m_stock = CompactList::fromJson(stock, stockColumns()); }
    void setProducts(const Json &products) { m_products = CompactList::fromJson(products, productColumns()); }
    void setConnection(bool online, QString status);
    // Raises changed(): every watching screen redraws.
    void notify();

    // ---- sign-in and the saved profile ---------------------------------------------------
    // Signs in online, or from the saved profile when the server cannot be reached. Throws the
    // failure that stopped it.
    QCoro::Task<> login(QString server, QString username, QString password);
    // The proof of a password for a Base64 salt: PBKDF2-HMAC-SHA256, 100,000 rounds, Base64.
    static QString passwordProof(const QString &password, const QString &salt);
    // The same, computed on a worker thread.
    static QCoro::Task<QString> passwordProofAsync(QString password, QString salt);
    QCoro::Task<> saveCredential();
    QCoro::Task<> persistContext();
    // After a successful password change: a new salt and proof from the new password, so the
    // saved profile opens offline with the new password and no longer with the old one.
    QCoro::Task<> renewPasswordProof(QString newPassword);
    // A one-time remark for the user from the last sign-in (the sign-in could not be saved),
    // emptied by reading it.
    QString takeNotice();
    // Reopens the last sign-in at start-up; never fails.
    QCoro::Task<> restoreNativeSession();
    // Signs out; the saved profile stays for offline sign-in.
    QCoro::Task<> logout();
    void dispose();

    // ---- the chosen business ---------------------------------------------------------------
    // Opens a business of me's "businesses"; throws the failure that stopped it.
    QCoro::Task<> choose(Json business);
    // Attaches the engine or prepares the installation; never fails (problems end in attention).
    QCoro::Task<> checkInstallation();
    // Makes sure the installation token exists and is registered, then refreshes when asked.
    QCoro::Task<> prepareInstallation(bool refreshWorkspace = true);
    // Starts or reuses the business's engine and routes the Api to it once it is ready. An engine
    // whose process has ended is replaced by a new one.
    QCoro::Task<bool> attachBusinessEngine(bool force);
    // Starts the business's engine again when its process has ended (it crashed or was killed);
    // returns at once while it runs. One start at a time; never fails (the status says why).
    QCoro::Task<> reviveEngine();
    // Reloads the lists, modules, presentation and working context; throws its first failure.
    QCoro::Task<> refresh();
    // Reloads stock and customers after a sale.
    QCoro::Task<> refreshAfterSale();

    // ---- synchronisation -----------------------------------------------------------------
    // Why a sale stays queued, or retained by the till, when a success reply did not name it.
    static constexpr const char *UnconfirmedSaleText = "The server's reply did not confirm this sale.";
    // One synchronisation of the chosen business; returns at once while another runs, while
    // the till is busy or without a business.
    QCoro::Task<> sync(bool background = false);
    // (Re)starts the 30-second background retry.
    void startRetry();
    // The outbox rows in creation order, then the engine's queued operations.
    QCoro::Task<QList<Json>> queuedOperations();

    // The installation token's and the engine journal key's secure-store keys.
    QString installKey() const;
    QString journalKey() const;
    static QString newInstallationToken();
    // "YYYY-MM-DD HH:MM:SS.mmm" in local time.
    static QString localTimestampText(const QDateTime &moment);
    // The stock rows with every queued sale's lines taken off, exactly: the same list when
    // nothing is queued, else a new one.
    static CompactList deductPendingSales(const CompactList &stock, const QList<OutboxRow> &pending);

Q_SIGNALS:
    void changed();
    // A refresh of the chosen business starts, through api. The application warms the till's
    // receipt profile and assets on it (the session knows nothing of receipts).
    void businessRefreshStarted(std::shared_ptr<Api> api);

private:
    // Tests open a business straight from the cloud, without a local engine.
    friend class SessionFixture;

    using InstallationCheck = ApiSharedCall<bool>;
    using EngineRevival = ApiSharedCall<bool>;

    QString selectedId() const;
    bool opensFromSavedProfile() const;
    QCoro::Task<> openOffline();
    // A list saved for offline use; an empty one when none was saved or it cannot be read
    // (then damaged is set).
    QCoro::Task<CompactList> cachedList(QString scope, QString key, CompactList::Columns columns, bool &damaged);
    QCoro::Task<> refreshInsteadOfDamagedCache(QString scope);
    // The bodies of refresh and refreshAfterSale, for the scope they started in.
    QCoro::Task<> refreshWorkspace(RequestScope started);
    QCoro::Task<> refreshSaleLists(RequestScope started);
    // Saves lists (and the working context) for offline use without holding up the caller.
    void saveLists(QString scope, QList<QPair<QString, CompactList>> lists, std::optional<Json> workingContext);
    QCoro::Task<> runInstallationCheck();
    QCoro::Task<> replayOutbox(RequestScope started, bool visible);
    QCoro::Task<> syncThroughEngine(RequestScope started, bool visible);
    void reportSyncFailure(const std::exception_ptr &failure, bool engineRoad);
    QCoro::Task<> retryTick();
    void startReceiptProfileCaching();
    QCoro::Task<> loginOffline(QString key, QString server, QString username, QString password);
    QCoro::Task<> saveCredentialOrWarn();
    QCoro::Task<> closeBridge();
    // Reports in the status when the engine's process ends unasked.
    void watchEngine(const std::shared_ptr<NativeBridge> &bridge);
    void replaceApi(const QString &server);
    void installTokenWriter();
    void cancelRetry();

    std::unique_ptr<NativeSessionStore> m_nativeSession;
    bool m_remember = false;
    std::shared_ptr<NativeBridge> m_bridge;
    std::shared_ptr<Api> m_api;
    std::unique_ptr<LocalStore> m_local;
    std::optional<Json> m_me;
    std::optional<Json> m_selected;
    QString m_role;
    std::optional<QString> m_attention;
    bool m_preparing = false;
    QString m_preparingMessage;
    std::optional<QString> m_branch;
    std::optional<QString> m_device;
    std::optional<QString> m_shift;
    bool m_online = true;
    QString m_status = QStringLiteral("Online");
    bool m_foregroundSync = false;
    bool m_checkoutBusy = false;
    int m_openCheckouts = 0;
    bool m_syncing = false;
    std::unique_ptr<ClockTimer> m_retryTimer;
    std::optional<QString> m_credentialKey;
    std::optional<Json> m_profile;
    bool m_offlineMode = false;
    // The user signed in from the saved profile in this run (not a restore at start-up).
    bool m_offlineSignIn = false;
    bool m_freshOnlineLogin = false;
    QSet<QString> m_renewedScopes;
    QSet<QString> m_modules;
    CompactList m_products;
    CompactList m_stock;
    Json m_branches = Json::array();
    Json m_devices = Json::array();
    CompactList m_customers;
    Json m_branchModules;
    std::shared_ptr<InstallationCheck> m_installationCheck;
    std::shared_ptr<EngineRevival> m_engineRevival;
    QString m_notice;
};
