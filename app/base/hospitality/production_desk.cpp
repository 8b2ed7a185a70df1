/*
 * Loads recipes and production runs for the page, pages back through older runs, and shares a
 * run's document. load() and olderBatches() both claim m_runs with begin() and give it back
 * through settle(), so only one of them reads at a time. Each operation takes a RequestScope
 * before its first wait and checks it before touching the desk again. A failure of any of these
 * reads ends up in the one error text held by m_runs.
 */
#include "base/hospitality/production_desk.h"

#include "base/hospitality/production_rules.h"
#include "base/session/list_within.h"
#include "base/session/request_scope.h"
#include "base/util/document_download.h"
#include "base/util/document_name.h"
#include "base/net/api.h"
#include "base/util/describe.h"
#include "base/net/http_address.h"

ProductionDesk::ProductionDesk(std::shared_ptr<Api> api, Session *session, QString role, Refresh refreshSession,
                               Hooks hooks, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_session(session), m_role(std::move(role)),
      m_refreshSession(std::move(refreshSession)), m_hooks(std::move(hooks)),
      m_runs(QStringLiteral("Invalid pagination address"))
{
}

void ProductionDesk::listsChanged()
{
    ++m_generation;
}

void ProductionDesk::redraw()
{
    if (m_hooks.changed)
        m_hooks.changed();
}

void ProductionDesk::showBatches(bool batches)
{
    m_batchesTab = batches;
    redraw();
}

QCoro::Task<> ProductionDesk::load()
{
    // A refresh while older batches load still happens once they are in.
    if (!m_runs.begin()) {
        m_runs.queueFollowUp();
        co_return;
    }
    const RequestScope scope(m_api, m_session, this);
    m_runs.setError(std::nullopt);
    redraw();
    try {
        QCoro::Task<Json> recipesTask = scope.api()->list(QString::fromLatin1(production_rules::RecipesPath));
        Json recipes = co_await std::move(recipesTask);
        QCoro::Task<Json> runsTask = m_runs.readPage(scope.api(), QString::fromLatin1(production_rules::RunsPath));
        const Json page = co_await std::move(runsTask);
        if (scope.stillSame()) {
            // Held in a local until both reads are in, so a failed read of the runs leaves the
            // recipes on show as they were.
            m_recipes = std::move(recipes);
            m_runs.succeed(page, false);
            listsChanged();
        }
    } catch (...) {
        if (scope.stillSame())
            m_runs.fail(describe(std::current_exception()));
    }
    // Asks only whether the desk still exists, not whether the scope holds: after a change of
    // business the claim on m_runs must still be given back, or later loads would only queue.
    if (scope.ownerAlive()) {
        auto awaited = settle();
        co_await std::move(awaited);
    }
}

QCoro::Task<> ProductionDesk::settle()
{
    // end() comes before the redraw so that the page is drawn as idle, and its answer says whether
    // a refresh was queued meanwhile.
    const bool again = m_runs.end();
    redraw();
    if (again) {
        auto awaited2 = load();
        co_await std::move(awaited2);
    }
}

QCoro::Task<> ProductionDesk::olderBatches()
{
    // The order matters: begin() is reached only when there is an older page, since a claim made
    // before returning here would never be ended. A call while busy is dropped, not queued as in
    // load().
    if (!m_runs.next() || !m_runs.begin())
        co_return;
    const RequestScope scope(m_api, m_session, this);
    redraw();
    try {
        QCoro::Task<Json> reading = m_runs.readPage(scope.api(), *m_runs.next());
        const Json page = co_await std::move(reading);
        if (scope.stillSame()) {
            // An earlier error stays until the next full load.
            const std::optional<QString> kept = m_runs.error();
            m_runs.succeed(page, true);
            m_runs.setError(kept);
            listsChanged();
        }
    } catch (...) {
        if (scope.stillSame())
            m_runs.fail(describe(std::current_exception()));
    }
    if (scope.ownerAlive()) {
        auto awaited3 = settle();
        co_await std::move(awaited3);
    }
}

QCoro::Task<> ProductionDesk::document(Json run)
{
    const RequestScope scope(m_api, m_session, this);
    try {
        const QString path = http::apiPath({QStringLiteral("industry"), QStringLiteral("production"),
                                            QStringLiteral("runs"), json::textAt(run, "id"), QStringLiteral("document")});
        QCoro::Task<QByteArray> fetching = downloadPdf(scope.api(), path);
        const QByteArray bytes = co_await std::move(fetching);
        if (!scope.stillSame() || !m_hooks.share)
            co_return;
        // Awaited inside the try, so a failure to share is reported like a failure to download.
        QCoro::Task<> sharing = m_hooks.share(bytes, safeDocumentName(json::textAt(run, "reference") + QStringLiteral(".pdf")));
        co_await std::move(sharing);
    } catch (...) {
        if (scope.stillSame()) {
            m_runs.fail(describe(std::current_exception()));
            redraw();
        }
    }
}

QCoro::Task<> ProductionDesk::recorded()
{
    const RequestScope scope(m_api, m_session, this);
    std::optional<QString> kept;
    if (m_refreshSession) {
        try {
            QCoro::Task<> refreshing = m_refreshSession();
            co_await std::move(refreshing);
        } catch (...) {
            // Only the message is kept here and the work goes on, so the desk is still reloaded
            // when the session's refresh fails.
            kept = QStringLiteral("Production was recorded. Refresh stock: ") + describe(std::current_exception());
        }
    }
    if (!scope.stillSame())
        co_return;
    auto awaited4 = load();
    co_await std::move(awaited4);
    if (kept && scope.stillSame()) {
        // Set after load() because load() clears the error when it starts. It also replaces an
        // error that load() itself left.
        m_runs.setError(kept);
        redraw();
    }
}
