#include "base/hospitality/production_desk.h"

#include "base/hospitality/production_rules.h"
#include "base/session/request_scope.h"
#include "base/util/document_name.h"
#include "base/util/next_page_address.h"
#include "core/api.h"
#include "core/describe.h"
#include "core/format_error.h"
#include "core/http_address.h"

namespace {

std::optional<QString> nextOf(const Json &page)
{
    const Json &next = json::at(page, "next");
    return next.is_string() ? std::optional<QString>(json::text(next)) : std::nullopt;
}

Json resultsOf(Json &page)
{
    if (!page.is_object() || !json::at(page, "results").is_array())
        throw FormatError(QStringLiteral("The list could not be read: a page is not a list page."));
    return std::move(page["results"]);
}

}  // namespace

ProductionDesk::ProductionDesk(std::shared_ptr<Api> api, Session *session, QString role, Refresh refreshSession,
                               Hooks hooks, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_session(session), m_role(std::move(role)),
      m_refreshSession(std::move(refreshSession)), m_hooks(std::move(hooks))
{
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
    const RequestScope scope(m_api, m_session, this);
    m_busy = true;
    m_error.clear();
    redraw();
    try {
        QCoro::Task<Json> recipesTask = scope.api()->list(QString::fromLatin1(production_rules::RecipesPath));
        Json recipes = co_await std::move(recipesTask);
        QCoro::Task<Json> runsTask = scope.api()->get(QString::fromLatin1(production_rules::RunsPath));
        Json page = co_await std::move(runsTask);
        Json runs = resultsOf(page);
        if (scope.stillSame()) {
            m_recipes = std::move(recipes);
            m_runs = std::move(runs);
            m_next = nextOf(page);
        }
    } catch (...) {
        if (scope.stillSame())
            m_error = describe(std::current_exception());
    }
    if (scope.ownerAlive()) {
        m_busy = false;
        redraw();
    }
}

QCoro::Task<> ProductionDesk::olderBatches()
{
    if (m_busy || !m_next)
        co_return;
    const RequestScope scope(m_api, m_session, this);
    m_busy = true;
    redraw();
    try {
        QCoro::Task<Json> reading = scope.api()->get(nextPageAddress(*m_next, scope.api()->baseUrl()));
        Json page = co_await std::move(reading);
        Json runs = resultsOf(page);
        if (scope.stillSame()) {
            for (Json &run : runs)
                m_runs.push_back(std::move(run));
            m_next = nextOf(page);
        }
    } catch (...) {
        if (scope.stillSame())
            m_error = describe(std::current_exception());
    }
    if (scope.ownerAlive()) {
        m_busy = false;
        redraw();
    }
}

QCoro::Task<> ProductionDesk::document(Json run)
{
    const RequestScope scope(m_api, m_session, this);
    try {
        const QString path = http::apiPath({QStringLiteral("industry"), QStringLiteral("production"),
                                            QStringLiteral("runs"), json::textAt(run, "id"), QStringLiteral("document")});
        QCoro::Task<HttpReply> fetching = scope.api()->client().get(path, HttpReplyType::Bytes);
        const HttpReply reply = co_await std::move(fetching);
        if (!scope.stillSame() || !m_hooks.share)
            co_return;
        QCoro::Task<> sharing = m_hooks.share(reply.bytes(), safeDocumentName(json::textAt(run, "reference") + QStringLiteral(".pdf")));
        co_await std::move(sharing);
    } catch (...) {
        if (scope.stillSame()) {
            m_error = describe(std::current_exception());
            redraw();
        }
    }
}

QCoro::Task<> ProductionDesk::recorded()
{
    const RequestScope scope(m_api, m_session, this);
    QString kept;
    if (m_refreshSession) {
        try {
            QCoro::Task<> refreshing = m_refreshSession();
            co_await std::move(refreshing);
        } catch (...) {
            kept = QStringLiteral("Production was recorded. Refresh stock: ") + describe(std::current_exception());
        }
    }
    if (!scope.stillSame())
        co_return;
    co_await load();
    if (!kept.isEmpty() && scope.stillSame()) {
        m_error = kept;
        redraw();
    }
}
