// The Session's business life: opening a business, the installation identity, and reloading
// the business's lists, modules and working context.

#include "base/session/session.h"

#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <memory>
#include <utility>

#include "base/net/api.h"
#include "base/util/app_error.h"
#include "base/util/clock.h"
#include "base/util/decimal.h"
#include "base/util/describe.h"
#include "base/net/http_failure.h"
#include "base/store/local_store.h"
#include "base/session/workspace_appearance.h"
#include "base/platform/platform.h"
#include "base/platform/secure_store.h"

namespace {

std::optional<QString> textOrNone(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    return json::text(value);
}

Json textOrNull(const std::optional<QString> &value)
{
    return value ? Json(json::toStd(*value)) : Json();
}

Json arrayOr(std::optional<Json> value)
{
    return value && value->is_array() ? std::move(*value) : Json::array();
}

// A list of a refresh with the text the local cache keeps it as. The text is made on a worker
// thread: writing out 100,000 records takes far longer than a frame.
struct PreparedList {
    SharedList list;
    QByteArray text;
};

// The list as it is shown: the shared list as read, or, for stock with queued sales, a list of
// its own with their lines taken off (made on the worker too). A failure of the deduction
// reaches the awaiting caller as raised.
QCoro::Task<PreparedList> prepareList(SharedList list, QList<OutboxRow> pending = {})
{
    QFuture<PreparedList> preparing = QtConcurrent::run(
        [list = std::move(list), pending = std::move(pending)](QPromise<PreparedList> &promise) mutable {
            try {
                PreparedList prepared;
                prepared.list = pending.isEmpty() ? std::move(list)
                                                  : shared_list::make(Session::deductPendingSales(*list, pending));
                prepared.text = LocalStore::textOf(*prepared.list);
                promise.addResult(std::move(prepared));
            } catch (...) {
                promise.setException(std::current_exception());
            }
        });
    QFuture<void> prepared(preparing);
    co_await prepared;
    co_return preparing.takeResult();
}

// Writes the cache entry of a list a refresh set: its prepared text while the Session still
// holds that list, otherwise the list the Session holds now.
QCoro::Task<> cacheList(LocalStore &store, const QString &scope, const QString &key, const SharedList &current,
                        const std::weak_ptr<const Json> &set, QByteArray text)
{
    if (set.lock() == current)
        return store.cacheText(scope, key, std::move(text));
    return store.cache(scope, key, *current);
}

bool isNotFound(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpFailure &http) {
        return http.status() == 404;
    } catch (...) {
        return false;
    }
}

}  // namespace

QString Session::installKey() const
{
    return QStringLiteral("tavoly-install:") + m_api->baseUrl() + u':' + selectedId();
}

QString Session::journalKey() const
{
    return QStringLiteral("tavoly-engine-journal:") + m_api->baseUrl() + u':' + selectedId();
}

QString Session::selectedId() const
{
    return m_selected ? json::textAt(*m_selected, "id") : QString();
}

QString Session::newInstallationToken()
{
    // Two random UUIDs without their hyphens: 64 lower-case hexadecimal characters.
    return (QUuid::createUuid().toString(QUuid::Id128) + QUuid::createUuid().toString(QUuid::Id128)).toLower();
}

QString Session::localTimestampText(const QDateTime &moment)
{
    const QDateTime local = moment.toLocalTime();
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QCoro::Task<> Session::choose(Json business)
{
    const RequestScope signedIn(this);
    co_await closeBridge();
    if (!signedIn.stillSame())
        co_return;  // signed out, or another business chosen, while the engine closed
    m_api->detachEngine();
    m_shift.reset();
    m_device.reset();
    m_branch.reset();
    m_products = shared_list::empty();
    m_stock = shared_list::empty();
    m_customers = shared_list::empty();
    // Another business's branches and tills must not show until this one's arrive.
    m_branches = Json::array();
    m_devices = Json::array();
    m_attention.reset();
    m_preparing = false;
    m_modules.clear();
    m_role = json::textAt(business, "role");
    m_selected = std::move(business);
    m_api->select(selectedId());
    // From here on the choice is this business: whatever another choice or a sign-out
    // changes meanwhile, this one writes nothing more.
    const RequestScope chosen(this);

    bool attached = false;
    try {
        attached = co_await attachBusinessEngine(false);
    } catch (...) {
        if (!chosen.stillSame())
            co_return;
        m_attention = describe(std::current_exception());
        notify();
        throw;
    }
    if (!chosen.stillSame())
        co_return;
    if (attached) {
        co_await prepareInstallation(true);
    } else if (m_offlineMode && opensFromSavedProfile()) {
        co_await openOffline();
    } else {
        co_await checkInstallation();
    }
    if (!chosen.stillSame())
        co_return;
    startRetry();
    notify();
}

bool Session::opensFromSavedProfile() const
{
    // After a restore at start-up the chooser lists every business of the user, but only the
    // one saved on this computer can open from the saved profile; another one takes the online
    // road instead of a dead end. An offline sign-in offers only the saved business.
    if (m_offlineSignIn)
        return true;
    const Json savedBusiness = m_profile ? json::at(*m_profile, "selected") : Json();
    return savedBusiness.is_object() && json::textAt(savedBusiness, "id") == selectedId();
}

QCoro::Task<> Session::openOffline()
{
    const RequestScope started(this);
    const Json savedBusiness = m_profile ? json::at(*m_profile, "selected") : Json();
    if (json::textAt(savedBusiness, "id") != selectedId())
        throw AppError(QStringLiteral("This business is not activated offline."));
    const Json savedSession = m_profile ? json::at(*m_profile, "session") : Json();
    m_modules.clear();
    if (const Json &modules = json::at(savedSession, "modules"); modules.is_array()) {
        for (const Json &module : modules)
            m_modules.insert(json::text(module));
    }
    m_branch = textOrNone(json::at(savedSession, "branch"));
    m_device = textOrNone(json::at(savedSession, "device"));
    m_shift = textOrNone(json::at(savedSession, "shift"));
    m_branches = arrayOr(json::at(savedSession, "branches"));
    m_devices = arrayOr(json::at(savedSession, "devices"));

    const std::optional<QString> token = co_await platform::secureStore().read(installKey());
    if (!started.stillSame())
        co_return;
    if (!token)
        throw AppError(QStringLiteral("Installation identity missing. Connect online for activation."));
    m_api->registerToken(*token);

    const QString scope = started.scope();
    std::optional<Json> products = co_await local().read(scope, QStringLiteral("products"));
    std::optional<Json> stock = co_await local().read(scope, QStringLiteral("stock"));
    std::optional<Json> customers = co_await local().read(scope, QStringLiteral("customers"));
    if (!started.stillSame())
        co_return;
    m_products = shared_list::make(arrayOr(std::move(products)));
    m_stock = shared_list::make(arrayOr(std::move(stock)));
    m_customers = shared_list::make(arrayOr(std::move(customers)));
    m_online = false;
    m_status = QStringLiteral("Offline — sales are saved on this device");
    co_await persistContext();
}

QCoro::Task<> Session::checkInstallation()
{
    if (m_installationCheck) {
        co_await InstallationCheck::wait(m_installationCheck);
        co_return;
    }
    auto check = std::make_shared<InstallationCheck>();
    m_installationCheck = check;
    try {
        co_await runInstallationCheck();
    } catch (...) {
        // The check records its problems in attention; nothing escapes it.
    }
    if (m_installationCheck == check)
        m_installationCheck.reset();
    check->resolve(true);
}

QCoro::Task<> Session::runInstallationCheck()
{
    const RequestScope started(this);
    try {
        const bool attached = co_await attachBusinessEngine(false);
        if (!started.stillSame())
            co_return;
        if (attached) {
            co_await prepareInstallation(true);
            if (started.stillSame())
                startRetry();
            co_return;
        }
    } catch (...) {
        if (!started.stillSame())
            co_return;
        m_attention = describe(std::current_exception());
        notify();
        co_return;
    }
    co_await prepareInstallation(false);
    if (m_attention || !started.stillSame())
        co_return;
    m_preparing = true;
    m_preparingMessage = QStringLiteral(
        "Preparing your offline workspace — first activation downloads your business data");
    notify();
    try {
        const QList<OutboxRow> queued = co_await local().pending(started.scope());
        if (!queued.isEmpty() && started.stillSame())
            co_await sync(false);
        bool attached = false;
        if (started.stillSame())
            attached = co_await attachBusinessEngine(true);
        if (attached)
            co_await prepareInstallation(true);
    } catch (...) {
        if (!started.stillSame())
            co_return;
        m_attention = QStringLiteral("Local workspace activation needs attention: ")
            + describe(std::current_exception());
    }
    if (!started.stillSame())
        co_return;
    m_preparing = false;
    notify();
}

QCoro::Task<> Session::prepareInstallation(bool refreshWorkspace)
{
    const RequestScope started(this);
    const QString key = installKey();
    m_preparing = true;
    m_attention.reset();
    notify();
    try {
        std::optional<QString> token = co_await platform::secureStore().read(key);
        if (!token && started.stillSame()) {
            token = newInstallationToken();
            co_await platform::secureStore().write(key, *token);
        }
        if (!started.stillSame())
            co_return;  // the sign-in or business that is open now prepares itself
        m_api->registerToken(*token);
        if (refreshWorkspace)
            co_await refresh();
    } catch (...) {
        if (!started.stillSame())
            co_return;
        m_attention = describe(std::current_exception());
    }
    if (!started.stillSame())
        co_return;
    m_preparing = false;
    notify();
}

QCoro::Task<> Session::refresh()
{
    if (!m_selected)
        co_return;
    startReceiptProfileCaching();
    const RequestScope started(this);
    const std::shared_ptr<Api> api = started.api();
    const QString scope = started.scope();

    // The big lists are shared with the Api's list cache, not copied.
    QCoro::Task<SharedList> productsLoad = api->sharedList(QStringLiteral("/api/products/"));
    QCoro::Task<SharedList> stockLoad = api->sharedList(QStringLiteral("/api/stock/"));
    QCoro::Task<Json> branchesLoad = api->list(QStringLiteral("/api/branches/"));
    SharedList products = co_await std::move(productsLoad);
    SharedList stock = co_await std::move(stockLoad);
    Json branches = co_await std::move(branchesLoad);
    if (!started.stillSame())
        co_return;
    // Written out while the second group loads.
    QCoro::Task<PreparedList> productsPrepared = prepareList(std::move(products));

    QCoro::Task<Json> devicesLoad = api->list(QStringLiteral("/api/devices/"));
    QCoro::Task<SharedList> customersLoad = api->sharedList(QStringLiteral("/api/customers/"));
    QCoro::Task<Json> shiftsLoad = api->list(QStringLiteral("/api/shifts/"));
    Json devices = co_await std::move(devicesLoad);
    SharedList customers = co_await std::move(customersLoad);
    Json shifts = co_await std::move(shiftsLoad);
    if (!started.stillSame())
        co_return;
    QCoro::Task<PreparedList> customersPrepared = prepareList(std::move(customers));

    PreparedList preparedProducts = co_await std::move(productsPrepared);
    if (!started.stillSame())
        co_return;
    m_products = std::move(preparedProducts.list);
    const std::weak_ptr<const Json> productsSet = m_products;
    try {
        const Json workspace = co_await api->get(QStringLiteral("/api/industry/workspace/"));
        if (!started.stillSame())
            co_return;
        m_modules.clear();
        if (const Json &modules = json::at(workspace, "modules"); modules.is_array()) {
            for (const Json &module : modules)
                m_modules.insert(json::text(module));
        }
        m_branchModules = json::at(workspace, "branch_modules");
        workspaceAppearance().usePresentation(json::at(workspace, "presentation"));
    } catch (...) {
        if (!isNotFound(std::current_exception()))
            throw;
        if (!started.stillSame())
            co_return;
        m_modules.clear();
        m_branchModules = Json();
    }

    // Offline sales the platform has not received yet stay deducted from the stock on show.
    const QList<OutboxRow> pending = co_await local().pending(scope);
    if (!started.stillSame())
        co_return;
    QCoro::Task<PreparedList> stockPrepared = prepareList(std::move(stock), pending);
    PreparedList preparedStock = co_await std::move(stockPrepared);
    PreparedList preparedCustomers = co_await std::move(customersPrepared);
    if (!started.stillSame())
        co_return;
    m_stock = std::move(preparedStock.list);
    m_branches = std::move(branches);
    m_devices = std::move(devices);
    m_customers = std::move(preparedCustomers.list);
    const std::weak_ptr<const Json> stockSet = m_stock;
    const std::weak_ptr<const Json> customersSet = m_customers;

    m_shift.reset();
    for (const Json &row : shifts) {
        if (json::at(row, "closed_at").is_null() && json::textAt(row, "user") == userId()) {
            m_shift = json::textAt(row, "id");
            m_branch = json::textAt(row, "branch");
            break;
        }
    }
    if (!m_branch && !m_branches.empty())
        m_branch = json::textAt(m_branches.front(), "id");
    if (!m_device && !m_devices.empty())
        m_device = json::textAt(m_devices.front(), "id");

    QCoro::Task<> customersWrite = cacheList(local(), scope, QStringLiteral("customers"), m_customers,
                                             customersSet, std::move(preparedCustomers.text));
    co_await std::move(customersWrite);
    QCoro::Task<> productsWrite = cacheList(local(), scope, QStringLiteral("products"), m_products,
                                            productsSet, std::move(preparedProducts.text));
    co_await std::move(productsWrite);
    QCoro::Task<> stockWrite = cacheList(local(), scope, QStringLiteral("stock"), m_stock, stockSet,
                                         std::move(preparedStock.text));
    co_await std::move(stockWrite);
    Json workingContext = Json::object();
    workingContext["branch"] = textOrNull(m_branch);
    workingContext["device"] = textOrNull(m_device);
    workingContext["shift"] = textOrNull(m_shift);
    co_await local().cache(scope, QStringLiteral("session"), std::move(workingContext));
    if (!started.stillSame())
        co_return;
    m_online = true;
    m_offlineMode = false;
    m_status = localEngineActive()
        ? QStringLiteral("Saved device workspace ready. Cloud freshness has not been confirmed by this refresh.")
        : QStringLiteral("Online - refreshed ") + localTimestampText(Clock::instance().now());
    co_await persistContext();
    notify();
}

Json Session::deductPendingSales(Json stock, const QList<OutboxRow> &pending)
{
    if (pending.isEmpty())
        return stock;
    QHash<QString, std::size_t> rowOf;
    for (std::size_t i = 0; i < stock.size(); ++i) {
        const QString key = json::textAt(stock[i], "branch") + u'\x1f' + json::textAt(stock[i], "product");
        if (!rowOf.contains(key))
            rowOf.insert(key, i);
    }
    for (const OutboxRow &row : pending) {
        const QString branch = json::textAt(row.payload, "branch");
        const Json &lines = json::at(row.payload, "lines");
        if (!lines.is_array())
            continue;
        for (const Json &line : lines) {
            const auto it = rowOf.constFind(branch + u'\x1f' + json::textAt(line, "product"));
            if (it == rowOf.constEnd())
                continue;
            Json &stockRow = stock[*it];
            const Decimal left = Decimal::fromJson(json::at(stockRow, "quantity"), QStringLiteral("A stock quantity"))
                - Decimal::fromJson(json::at(line, "quantity"), QStringLiteral("A queued sale's quantity"));
            stockRow["quantity"] = json::toStd(left.toString());
        }
    }
    return stock;
}

QCoro::Task<> Session::refreshAfterSale()
{
    const RequestScope started(this);
    const QString scope = started.scope();
    QCoro::Task<SharedList> stockLoad = started.api()->sharedList(QStringLiteral("/api/stock/"));
    QCoro::Task<SharedList> customersLoad = started.api()->sharedList(QStringLiteral("/api/customers/"));
    SharedList stock = co_await std::move(stockLoad);
    SharedList customers = co_await std::move(customersLoad);
    if (!started.stillSame())
        co_return;
    QCoro::Task<PreparedList> stockPrepared = prepareList(std::move(stock));
    QCoro::Task<PreparedList> customersPrepared = prepareList(std::move(customers));
    PreparedList preparedStock = co_await std::move(stockPrepared);
    PreparedList preparedCustomers = co_await std::move(customersPrepared);
    if (!started.stillSame())
        co_return;
    m_stock = std::move(preparedStock.list);
    m_customers = std::move(preparedCustomers.list);
    QCoro::Task<> stockWrite = local().cacheText(scope, QStringLiteral("stock"), std::move(preparedStock.text));
    QCoro::Task<> customersWrite
        = local().cacheText(scope, QStringLiteral("customers"), std::move(preparedCustomers.text));
    co_await std::move(stockWrite);
    co_await std::move(customersWrite);
    notify();
}
