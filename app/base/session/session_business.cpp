// The Session's business life: opening a business, the installation identity, and reloading
// the business's lists, modules and working context.

#include "base/session/session.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QRandomGenerator>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <map>
#include <memory>
#include <utility>

#include "base/net/api.h"
#include "base/net/http_failure.h"
#include "base/platform/platform.h"
#include "base/platform/secure_store.h"
#include "base/session/workspace_appearance.h"
#include "base/store/local_store.h"
#include "base/util/app_error.h"
#include "base/util/clock.h"
#include "base/util/compact_list_builder.h"
#include "base/util/decimal.h"
#include "base/util/describe.h"
#include "base/util/format_error.h"
#include "base/util/freed_memory.h"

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

// The stock as it is shown: with every queued sale's lines taken off, made on a worker (a new
// list of 100,000 rows takes longer than a frame). A failure reaches the awaiting caller.
QCoro::Task<CompactList> deducted(CompactList stock, QList<OutboxRow> pending)
{
    if (pending.isEmpty())
        co_return stock;
    QFuture<CompactList> deducting = QtConcurrent::run(
        [stock = std::move(stock), pending = std::move(pending)](QPromise<CompactList> &promise) {
            try {
                promise.addResult(Session::deductPendingSales(stock, pending));
            } catch (...) {
                promise.setException(std::current_exception());
            }
        });
    const QFuture<void> deducted(deducting);
    co_await deducted;
    co_return deducting.takeResult();
}

// Waits for work done for started. A failure of a sign-in or business that is no longer open
// goes with it: whoever asked for the work may be gone too.
QCoro::Task<> droppedOnceGone(RequestScope started, QCoro::Task<> work)
{
    try {
        co_await std::move(work);
    } catch (...) {
        if (started.stillSame())
            throw;
    }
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
    QCoro::Task<> closing = closeBridge();
    co_await std::move(closing);
    if (!signedIn.stillSame())
        co_return;  // signed out, or another business chosen, while the engine closed
    m_api->detachEngine();
    m_shift.reset();
    m_device.reset();
    m_branch.reset();
    m_products = CompactList();
    m_stock = CompactList();
    m_customers = CompactList();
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
        auto attachTask = attachBusinessEngine(false);
        attached = co_await std::move(attachTask);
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
        auto prepareTask = prepareInstallation(true);
        co_await std::move(prepareTask);
    } else if (m_offlineMode && opensFromSavedProfile()) {
        QCoro::Task<> opening = openOffline();
        co_await std::move(opening);
    } else {
        QCoro::Task<> checking = checkInstallation();
        co_await std::move(checking);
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

    auto readTask = platform::secureStore().read(installKey());
    const std::optional<QString> token = co_await std::move(readTask);
    if (!started.stillSame())
        co_return;
    if (!token)
        throw AppError(QStringLiteral("Installation identity missing. Connect online for activation."));
    m_api->registerToken(*token);

    const QString scope = started.scope();
    bool damaged = false;
    QCoro::Task<CompactList> productsRead = cachedList(scope, QStringLiteral("products"), productColumns(), damaged);
    CompactList products = co_await std::move(productsRead);
    QCoro::Task<CompactList> stockRead = cachedList(scope, QStringLiteral("stock"), stockColumns(), damaged);
    CompactList stock = co_await std::move(stockRead);
    QCoro::Task<CompactList> customersRead = cachedList(scope, QStringLiteral("customers"), customerColumns(), damaged);
    CompactList customers = co_await std::move(customersRead);
    if (!started.stillSame())
        co_return;
    m_products = std::move(products);
    m_stock = std::move(stock);
    m_customers = std::move(customers);
    m_online = false;
    m_status = QStringLiteral("Offline — sales are saved on this device");
    QCoro::Task<> persisting = persistContext();
    co_await std::move(persisting);
    if (!started.stillSame())
        co_return;
    if (damaged) {
        QCoro::Task<> refreshing = refreshInsteadOfDamagedCache(scope);
        co_await std::move(refreshing);
    }
}

QCoro::Task<CompactList> Session::cachedList(QString scope, QString key, CompactList::Columns columns, bool &damaged)
{
    try {
        QCoro::Task<std::optional<CompactList>> reading = local().readList(scope, key, std::move(columns));
        std::optional<CompactList> list = co_await std::move(reading);
        co_return list ? std::move(*list) : CompactList();
    } catch (const FormatError &) {
        // A saved list that can no longer be read is no reason not to open the business; the
        // platform has the list (see refreshInsteadOfDamagedCache).
        damaged = true;
        co_return CompactList();
    }
}

QCoro::Task<> Session::refreshInsteadOfDamagedCache(QString scope)
{
    // The saved lists could not all be read: they are fetched from the platform if it can be
    // reached now, and saved again; otherwise the business stays open with what was readable.
    const RequestScope started(this);
    try {
        QCoro::Task<> refreshing = refresh();
        co_await std::move(refreshing);
    } catch (...) {
        if (started.sameBusiness() && started.scope() == scope)
            m_status = QStringLiteral("Offline — the saved product, stock or customer list could not be read. "
                                      "Connect and refresh to load it again.");
    }
}

QCoro::Task<> Session::checkInstallation()
{
    if (m_installationCheck) {
        auto waitTask = InstallationCheck::wait(m_installationCheck);
        co_await std::move(waitTask);
        co_return;
    }
    auto check = std::make_shared<InstallationCheck>();
    m_installationCheck = check;
    try {
        QCoro::Task<> checking = runInstallationCheck();
        co_await std::move(checking);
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
        auto attachTask = attachBusinessEngine(false);
        const bool attached = co_await std::move(attachTask);
        if (!started.stillSame())
            co_return;
        if (attached) {
            auto prepareTask = prepareInstallation(true);
            co_await std::move(prepareTask);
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
    auto prepareTask = prepareInstallation(false);
    co_await std::move(prepareTask);
    if (m_attention || !started.stillSame())
        co_return;
    m_preparing = true;
    m_preparingMessage = QStringLiteral(
        "Preparing your offline workspace — first activation downloads your business data");
    notify();
    try {
        auto pendingTask = local().pending(started.scope());
        const QList<OutboxRow> queued = co_await std::move(pendingTask);
        if (!queued.isEmpty() && started.stillSame()) {
            auto syncTask = sync(false);
            co_await std::move(syncTask);
        }
        bool attached = false;
        if (started.stillSame()) {
            auto attachTask = attachBusinessEngine(true);
            attached = co_await std::move(attachTask);
        }
        if (attached) {
            auto prepareTask = prepareInstallation(true);
            co_await std::move(prepareTask);
        }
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
        auto readTask = platform::secureStore().read(key);
        std::optional<QString> token = co_await std::move(readTask);
        if (!token && started.stillSame()) {
            token = newInstallationToken();
            auto writeTask = platform::secureStore().write(key, *token);
            co_await std::move(writeTask);
        }
        if (!started.stillSame())
            co_return;  // the sign-in or business that is open now prepares itself
        m_api->registerToken(*token);
        if (refreshWorkspace) {
            QCoro::Task<> refreshing = refresh();
            co_await std::move(refreshing);
        }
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
    const RequestScope started(this);
    QCoro::Task<> refreshing = droppedOnceGone(started, refreshWorkspace(started));
    co_await std::move(refreshing);
}

QCoro::Task<> Session::refreshWorkspace(RequestScope started)
{
    // Nothing of this Session is read or written after a wait unless started says it is still
    // the same: the Session may have been destroyed meanwhile.
    startReceiptProfileCaching();
    const std::shared_ptr<Api> api = started.api();
    const QString scope = started.scope();

    // The big lists are taken apart page by page as they arrive, on workers, into compact lists
    // shared with the Api's list cache. The old lists stay on show until the new ones replace
    // them, and are freed on a worker when let go of.
    // All seven are asked for at once: the three big lists' pages come in side by side.
    QCoro::Task<CompactList> productsLoad = api->compactList(QStringLiteral("/api/products/"), productColumns());
    QCoro::Task<CompactList> stockLoad = api->compactList(QStringLiteral("/api/stock/"), stockColumns());
    QCoro::Task<CompactList> customersLoad = api->compactList(QStringLiteral("/api/customers/"), customerColumns());
    QCoro::Task<Json> branchesLoad = api->list(QStringLiteral("/api/branches/"));
    QCoro::Task<Json> devicesLoad = api->list(QStringLiteral("/api/devices/"));
    QCoro::Task<Json> shiftsLoad = api->list(QStringLiteral("/api/shifts/"));
    QCoro::Task<Json> workspaceLoad = api->get(QStringLiteral("/api/industry/workspace/"));
    CompactList products = co_await std::move(productsLoad);
    CompactList stock = co_await std::move(stockLoad);
    CompactList customers = co_await std::move(customersLoad);
    Json branches = co_await std::move(branchesLoad);
    Json devices = co_await std::move(devicesLoad);
    Json shifts = co_await std::move(shiftsLoad);
    if (!started.stillSame())
        co_return;

    m_products = std::move(products);
    try {
        const Json workspace = co_await std::move(workspaceLoad);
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
    auto pendingTask = local().pending(scope);
    const QList<OutboxRow> pending = co_await std::move(pendingTask);
    if (!started.stillSame())
        co_return;
    auto deductTask = deducted(std::move(stock), pending);
    CompactList shownStock = co_await std::move(deductTask);
    if (!started.stillSame())
        co_return;
    m_stock = std::move(shownStock);
    m_branches = std::move(branches);
    m_devices = std::move(devices);
    m_customers = std::move(customers);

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

    m_online = true;
    m_offlineMode = false;
    m_status = localEngineActive()
        ? QStringLiteral("Saved device workspace ready. Cloud freshness has not been confirmed by this refresh.")
        : QStringLiteral("Online - refreshed ") + localTimestampText(Clock::instance().now());
    QCoro::Task<> persisting = persistContext();
    co_await std::move(persisting);
    if (!started.stillSame())
        co_return;
    notify();
    // The workspace is on screen: the lists are saved for offline use after that, as the bytes
    // they arrived in, one after the other behind any statement already issued.
    Json workingContext = Json::object();
    workingContext["branch"] = textOrNull(m_branch);
    workingContext["device"] = textOrNull(m_device);
    workingContext["shift"] = textOrNull(m_shift);
    saveLists(scope, {{QStringLiteral("customers"), m_customers},
                      {QStringLiteral("products"), m_products},
                      {QStringLiteral("stock"), m_stock}},
              std::move(workingContext));
}

void Session::saveLists(QString scope, QList<QPair<QString, CompactList>> lists, std::optional<Json> workingContext)
{
    std::vector<QCoro::Task<>> writes;
    for (auto &[key, list] : lists)
        writes.push_back(local().cacheList(scope, key, std::move(list)));
    if (workingContext)
        writes.push_back(local().cache(scope, QStringLiteral("session"), std::move(*workingContext)));
    // Not waited for by the refresh: a failure is told on the Sync page's status line, since the
    // lists on show are fine; the next refresh saves them again.
    const QPointer<Session> self(this);
    [](QPointer<Session> self, QString scope, std::vector<QCoro::Task<>> writes) -> QCoro::Task<> {
        std::exception_ptr failure;
        for (QCoro::Task<> &write : writes) {
            try {
                co_await std::move(write);
            } catch (...) {
                failure = failure ? failure : std::current_exception();
            }
        }
        // The lists replaced and the buffers of their loading and saving are freed by now.
        freed_memory::giveBack();
        if (failure && self && self->scope() == scope) {
            self->m_status = QStringLiteral("The lists could not be saved on this device for offline use: ")
                + describe(failure);
            self->notify();
        }
    }(self, std::move(scope), std::move(writes));
}

CompactList Session::deductPendingSales(const CompactList &stock, const QList<OutboxRow> &pending)
{
    if (pending.isEmpty())
        return stock;
    // The first row of each branch and product, as the queued lines name them.
    QHash<QString, std::size_t> rowOf;
    for (const CompactRecord row : stock) {
        const QString key = row.text("branch") + u'\x1f' + row.text("product");
        if (!rowOf.contains(key))
            rowOf.insert(key, row.index());
    }
    std::map<std::size_t, Json> changed;
    for (const OutboxRow &row : pending) {
        const QString branch = json::textAt(row.payload, "branch");
        const Json &lines = json::at(row.payload, "lines");
        if (!lines.is_array())
            continue;
        for (const Json &line : lines) {
            const auto it = rowOf.constFind(branch + u'\x1f' + json::textAt(line, "product"));
            if (it == rowOf.constEnd())
                continue;
            auto [entry, added] = changed.try_emplace(*it);
            if (added)
                entry->second = stock[*it].json();
            Json &stockRow = entry->second;
            const Decimal left = Decimal::fromJson(json::at(stockRow, "quantity"), QStringLiteral("A stock quantity"))
                - Decimal::fromJson(json::at(line, "quantity"), QStringLiteral("A queued sale's quantity"));
            stockRow["quantity"] = json::toStd(left.toString());
        }
    }
    return CompactListBuilder::withReplaced(stock, changed);
}

QCoro::Task<> Session::refreshAfterSale()
{
    const RequestScope started(this);
    QCoro::Task<> refreshing = droppedOnceGone(started, refreshSaleLists(started));
    co_await std::move(refreshing);
}

QCoro::Task<> Session::refreshSaleLists(RequestScope started)
{
    const QString scope = started.scope();
    QCoro::Task<CompactList> stockLoad = started.api()->compactList(QStringLiteral("/api/stock/"), stockColumns());
    QCoro::Task<CompactList> customersLoad =
        started.api()->compactList(QStringLiteral("/api/customers/"), customerColumns());
    CompactList stock = co_await std::move(stockLoad);
    CompactList customers = co_await std::move(customersLoad);
    if (!started.stillSame())
        co_return;
    // The same rule as a full refresh: sales still queued on this device stay deducted.
    QCoro::Task<QList<OutboxRow>> queued = local().pending(scope);
    const QList<OutboxRow> pending = co_await std::move(queued);
    if (!started.stillSame())
        co_return;
    QCoro::Task<CompactList> deducting = deducted(std::move(stock), pending);
    CompactList shownStock = co_await std::move(deducting);
    if (!started.stillSame())
        co_return;
    m_stock = std::move(shownStock);
    m_customers = std::move(customers);
    notify();
    saveLists(scope, {{QStringLiteral("stock"), m_stock}, {QStringLiteral("customers"), m_customers}}, std::nullopt);
}

const CompactList::Columns &Session::productColumns()
{
    // What the till's catalogue rows, its scans and the pickers read for every product, again
    // and again (the till's picker narrows by category and item kind on each search). Fields
    // read once per list (the display name and style code of the till's search lines) are read
    // from the record's text instead: each column costs 2 bytes a product for as long as the
    // list is held.
    static const CompactList::Columns columns = {"id", "name", "sku", "barcode", "archived", "category", "item_kind"};
    return columns;
}

const CompactList::Columns &Session::stockColumns()
{
    static const CompactList::Columns columns = {"id", "branch", "product", "quantity"};
    return columns;
}

const CompactList::Columns &Session::customerColumns()
{
    // The till's customer pickers show the name and what the customer owes.
    static const CompactList::Columns columns = {"id", "name", "balance"};
    return columns;
}

const CompactList::Columns &Session::columnsOf(const QString &kind)
{
    static const CompactList::Columns idOnly = {"id"};
    if (kind == QLatin1String("products"))
        return productColumns();
    if (kind == QLatin1String("stock"))
        return stockColumns();
    if (kind == QLatin1String("customers"))
        return customerColumns();
    return idOnly;
}
