/*
 * Holds the item list and module names behind the catalogue page and turns them into offered
 * actions, search results and a count. load() fills both from two requests and prepares the search
 * index again, so the index fits the list it filters. run() puts a set-up action, the session
 * refresh and a load() behind one busy flag and announces changes through changed(). After a wait
 * the RequestScope is asked before a member is touched, because the studio may have gone
 * meanwhile.
 */
#include "base/catalogue/catalogue_studio.h"

#include <exception>

#include "base/net/api.h"
#include "base/session/request_scope.h"
#include "base/session/session.h"

CatalogueStudio::CatalogueStudio(Inputs inputs, QObject *parent) : QObject(parent), m_inputs(std::move(inputs)) {}

bool CatalogueStudio::isService(const Json &item)
{
    return json::textAt(item, "item_kind") == QLatin1String("service");
}

QList<CatalogueStudio::ItemAction> CatalogueStudio::actionsFor(const Json &item, bool batchStockAvailable) const
{
    // With all the modules on, a service gets Specifications, UploadPhoto, ManagePhotos and
    // Consumables; a stock product gets SellingUnits in place of Consumables, and Batches too when
    // the batch dialog is connected.
    const bool service = isService(item);
    QList<ItemAction> actions;
    if (hasModule(QStringLiteral("catalogue_fields")))
        actions.append(ItemAction::Specifications);
    if (hasModule(QStringLiteral("catalogue_photos")))
        actions.append({ItemAction::UploadPhoto, ItemAction::ManagePhotos});
    if (!service && batchStockAvailable && hasModule(QStringLiteral("batches")))
        actions.append(ItemAction::Batches);
    if (!service && hasModule(QStringLiteral("units")))
        actions.append(ItemAction::SellingUnits);
    if (service && hasModule(QStringLiteral("services")))
        actions.append(ItemAction::Consumables);
    return actions;
}

void CatalogueStudio::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT changed();
}

const RecordSelection &CatalogueStudio::shownItems()
{
    // The index must have been prepared from this same list, so an assignment to m_items has to be
    // followed by prepare().
    return m_index.filter(m_items, m_searchText);
}

QString CatalogueStudio::countLine()
{
    return QStringLiteral("%1 of %2 items").arg(shownItems().size()).arg(m_items.size());
}

void CatalogueStudio::setItemsForTest(CompactList items, QSet<QString> modules)
{
    m_items = std::move(items);
    m_modules = std::move(modules);
    m_index.prepare(m_items);
    Q_EMIT changed();
}

QCoro::Task<> CatalogueStudio::load()
{
    const RequestScope scope(m_inputs.api, m_inputs.session, this);
    const std::shared_ptr<Api> api = scope.api();
    // Both requests go out together; each outcome is collected before either is judged, so
    // neither is left running unawaited.
    QCoro::Task<Json> workspaceRead = api->get(QString::fromLatin1(WorkspacePath));
    QCoro::Task<CompactList> itemsRead = api->compactList(QString::fromLatin1(ItemsPath), Session::productColumns());
    std::exception_ptr failure;
    Json workspace;
    CompactList items;
    try {
        workspace = co_await std::move(workspaceRead);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        items = co_await std::move(itemsRead);
    } catch (...) {
        // When both reads fail, the workspace's error is the one shown.
        if (!failure)
            failure = std::current_exception();
    }
    if (!scope.stillSame())
        co_return;
    if (failure) {
        m_error = m_inputs.describe(failure);
        Q_EMIT changed();
        co_return;
    }
    QSet<QString> modules;
    for (const Json &module : json::at(workspace, "modules")) {
        if (module.is_string())
            modules.insert(json::text(module));
    }
    // There is no wait between these assignments, so a listener of changed() cannot meet new items
    // with old modules.
    m_items = std::move(items);
    m_modules = std::move(modules);
    m_index.prepare(m_items);
    m_error.clear();
    Q_EMIT changed();
}

QCoro::Task<> CatalogueStudio::run(std::function<QCoro::Task<>()> action)
{
    if (m_busy)
        co_return;
    // Set before the first wait, so a second run() started meanwhile returns at once.
    m_busy = true;
    m_error.clear();
    Q_EMIT changed();
    const RequestScope scope(m_inputs.api, m_inputs.session, this);
    try {
        QCoro::Task<> acting = action();
        co_await std::move(acting);
        // Only the owner's life is asked here, not stillSame(): leaving early after a session
        // change would keep m_busy set.
        if (!scope.ownerAlive())
            co_return;
        if (m_inputs.refreshSession) {
            QCoro::Task<> refreshing = m_inputs.refreshSession();
            co_await std::move(refreshing);
        }
    } catch (...) {
        if (!scope.ownerAlive())
            co_return;
        m_error = m_inputs.describe(std::current_exception());
        m_busy = false;
        Q_EMIT changed();
        co_return;
    }
    if (!scope.ownerAlive())
        co_return;
    QCoro::Task<> loading = load();
    co_await std::move(loading);
    if (!scope.ownerAlive())
        co_return;
    // load() turns a failed read into m_error and returns normally, so the flag is cleared after a
    // failed load too.
    m_busy = false;
    Q_EMIT changed();
}
