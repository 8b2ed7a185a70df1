/*
 * Loads what the desk shows for one branch and runs the forms that change it. load() gathers the
 * answers in local variables, asks the request scope after each wait whether it still holds, and
 * only then assigns the members and emits changed(). action() builds a form from the loaded lists,
 * or first fetches suppliers or staff, and hands it to runForm(), which shows it and calls load()
 * again once it is saved. While m_loading is set, further loads and changes of branch or tab are
 * dropped, not queued.
 */
#include "base/catalogue/liquor_desk.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "base/catalogue/liquor_forms.h"
#include "base/catalogue/liquor_view.h"
#include "base/net/api.h"
#include "base/net/http_address.h"
#include "base/session/business_list.h"
#include "base/session/list_within.h"
#include "base/session/request_scope.h"
#include "base/util/app_error.h"
#include "base/util/compact_list_builder.h"

namespace {

const QString Root = QString::fromLatin1(liquor_forms::Root);

// A per-branch read: the path with the branch id as a percent-encoded query value.
QString forBranch(const QString &segment, const QString &branch)
{
    return Root + segment + QStringLiteral("/?") + http::queryString({{QStringLiteral("branch"), branch}});
}

}  // namespace

// m_tab is chosen through administrator(), which reads m_inputs.role, so m_inputs must stay
// declared before m_tab in the class. No request is sent here; the desk stays empty until load()
// is called.
LiquorDesk::LiquorDesk(Inputs inputs, Hooks hooks, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_hooks(std::move(hooks)),
      m_tab(administrator() ? QStringLiteral("Overview") : QStringLiteral("Counts"))
{
}

QStringList LiquorDesk::tabs() const
{
    return liquor_view::tabsFor(m_inputs.role);
}

Json LiquorDesk::pictureRecord(const Json &topProduct) const
{
    if (const std::optional<CompactRecord> product = m_products.find(json::textAt(topProduct, "id")))
        return product->json();
    return Json{{"name", json::at(topProduct, "name")}};
}

void LiquorDesk::chooseTab(const QString &tab)
{
    if (m_loading || !tabs().contains(tab) || tab == m_tab)
        return;
    m_tab = tab;
    Q_EMIT changed();
}

QCoro::Task<> LiquorDesk::chooseBranch(QString branch)
{
    if (m_loading || branch == m_branch)
        co_return;
    // load() takes m_branch as the branch to ask for, so it must be set first; load() also emits
    // the signal.
    m_branch = std::move(branch);
    QCoro::Task<> loading = load();
    co_await std::move(loading);
}

QCoro::Task<> LiquorDesk::load()
{
    if (m_loading)
        co_return;
    // Set before the first co_await, so a second call made while this one is suspended stops at
    // the check above.
    m_loading = true;
    Q_EMIT changed();
    const RequestScope scope(m_inputs.api, m_inputs.session, this);
    const std::shared_ptr<Api> api = scope.api();
    const bool administrator = this->administrator();
    const QString requested = m_branch;
    try {
        QCoro::Task<Json> readingBranches = api->list(QStringLiteral("/api/branches/"));
        Json branches = co_await std::move(readingBranches);
        // A scope that no longer holds may mean the desk is gone, so after a wait no member is
        // touched until this check has passed. The same test follows each co_await below.
        if (!scope.stillSame())
            co_return;
        // The requested branch is kept only if the server still lists it, else the first one is
        // taken. With branches b1 and b2, a request for b2 stays b2, while b9 or an empty request
        // becomes b1. An empty list leaves this unset.
        std::optional<QString> branch;
        for (const Json &each : branches.is_array() ? branches : Json::array()) {
            if (!requested.isEmpty() && json::textAt(each, "id") == requested)
                branch = requested;
        }
        if (!branch && branches.is_array() && !branches.empty())
            branch = json::textAt(branches.front(), "id");

        QCoro::Task<CompactList> readingProducts = businessList(scope, QStringLiteral("products"));
        const CompactList everything = co_await std::move(readingProducts);
        if (!scope.stillSame())
            co_return;
        // Sifted on a worker: a catalogue may hold a hundred thousand products.
        QFuture<CompactList> sifting = QtConcurrent::run([everything] {
            // The lambda holds its own copy of the list, so the worker reads nothing of the desk.
            return CompactListBuilder::kept(everything, [](const CompactRecord &product) {
                return product.text("item_kind") != QLatin1String("service") && !product.isTrue("archived");
            });
        });
        CompactList products = co_await sifting;
        if (!scope.stillSame())
            co_return;

        // Hides the member function of the same name. A failure in this one is thrown into the
        // catch below, while the member reports it itself and returns no rows.
        const auto readList = [&](QString path) { return api->list(std::move(path)); };
        QCoro::Task<Json> readingPacks = readList(Root + QStringLiteral("packs/"));
        Json packs = co_await std::move(readingPacks);
        if (!scope.stillSame())
            co_return;
        QCoro::Task<Json> readingDrinks = readList(Root + QStringLiteral("items/"));
        Json drinks = co_await std::move(readingDrinks);
        if (!scope.stillSame())
            co_return;
        // Counts are read even without a branch, then with no branch in the query; batches,
        // summary and policy are not.
        QCoro::Task<Json> readingCounts = readList(branch ? forBranch(QStringLiteral("counts"), *branch) : Root + QStringLiteral("counts/"));
        Json counts = co_await std::move(readingCounts);
        if (!scope.stillSame())
            co_return;
        // These defaults are assigned to the members too, so a load without a branch clears what
        // an earlier branch left behind.
        Json lots = Json::array();
        Json summary = Json::object();
        Json policy = Json::object();
        if (branch) {
            QCoro::Task<Json> readingLots = readList(forBranch(QStringLiteral("lots"), *branch));
            lots = co_await std::move(readingLots);
            if (!scope.stillSame())
                co_return;
        }
        if (branch && administrator) {
            // The summary and the policy must be maps; anything else fails the whole load.
            const auto readMap = [&](QString segment) { return api->get(forBranch(std::move(segment), *branch)); };
            QCoro::Task<Json> readingSummary = readMap(QStringLiteral("summary"));
            summary = co_await std::move(readingSummary);
            if (!scope.stillSame())
                co_return;
            // Thrown inside the try, so the refusal ends in the catch and the lists keep the
            // values of the previous load.
            if (!summary.is_object())
                throw AppError(QString::fromLatin1(SummaryRefusal));
            QCoro::Task<Json> readingPolicy = readMap(QStringLiteral("policy"));
            policy = co_await std::move(readingPolicy);
            if (!scope.stillSame())
                co_return;
            if (!policy.is_object())
                throw AppError(QString::fromLatin1(PolicyRefusal));
        }

        m_branches = std::move(branches);
        m_branch = branch.value_or(QString());
        m_products = std::move(products);
        m_packs = std::move(packs);
        m_drinks = std::move(drinks);
        m_counts = std::move(counts);
        m_lots = std::move(lots);
        m_summary = std::move(summary);
        m_policy = std::move(policy);
        // Cleared only on success: an earlier error stays readable while the next load runs.
        m_error.clear();
        if (!administrator)
            m_tab = QStringLiteral("Counts");
    } catch (...) {
        // The failure may arrive after the scope has ended, so m_inputs is not touched before this
        // check.
        if (!scope.stillSame())
            co_return;
        m_error = m_inputs.describe(std::current_exception());
    }
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<std::optional<Json>> LiquorDesk::readList(QString path)
{
    // The failure is shown only while the request's scope holds, so the desk is still there.
    auto listing = listWithin(RequestScope(m_inputs.api, m_inputs.session, this), std::move(path),
                              [this](std::exception_ptr failure) {
                                  m_error = m_inputs.describe(failure);
                                  Q_EMIT changed();
                              });
    co_return co_await std::move(listing);
}

QCoro::Task<> LiquorDesk::action(QString kind, Json count)
{
    if (m_branch.isEmpty())
        co_return;
    // Copied so that the form keeps the branch it was asked for while the supplier or staff read
    // is waiting.
    const QString branch = m_branch;
    std::optional<BusinessAction> form;
    if (kind == QLatin1String("item"))
        form = liquor_forms::item(m_products, branch);
    else if (kind == QLatin1String("pack"))
        form = liquor_forms::pack(m_products, branch);
    else if (kind == QLatin1String("loss"))
        form = liquor_forms::loss(m_products, m_lots, branch);
    else if (kind == QLatin1String("policy"))
        form = liquor_forms::policy(m_policy, branch);
    else if (kind == QLatin1String("approve"))
        form = liquor_forms::approveCount(count, branch);
    else if (kind == QLatin1String("cancel"))
        form = liquor_forms::cancelCount(count, branch);
    else if (kind == QLatin1String("receive") || kind == QLatin1String("start")) {
        // The desk can be destroyed during the read below; the guarded pointer is null then, and
        // m_packs and runForm() must not be reached.
        const QPointer<LiquorDesk> self(this);
        const bool receiving = kind == QLatin1String("receive");
        QCoro::Task<std::optional<Json>> reading = readList(receiving ? QStringLiteral("/api/suppliers/") : QStringLiteral("/api/staff/"));
        const std::optional<Json> rows = co_await std::move(reading);
        if (!self || !rows)
            co_return;
        form = receiving ? liquor_forms::receive(*rows, m_packs, branch) : liquor_forms::startCount(*rows, branch);
    }
    if (!form)
        co_return;
    QCoro::Task<> running = runForm(std::move(*form));
    co_await std::move(running);
}

QCoro::Task<> LiquorDesk::enterCount(Json count)
{
    QCoro::Task<> running = runForm(liquor_forms::enterCount(count));
    co_await std::move(running);
}

QCoro::Task<> LiquorDesk::runForm(BusinessAction action)
{
    if (!m_hooks.form)
        co_return;
    // Made before the form opens, so a scope that ends while the user is typing also prevents the
    // reload.
    const RequestScope scope(m_inputs.api, m_inputs.session, this);
    QCoro::Task<bool> showing = m_hooks.form(std::move(action));
    const bool saved = co_await std::move(showing);
    if (!saved || !scope.stillSame())
        co_return;
    QCoro::Task<> reloading = load();
    co_await std::move(reloading);
}
