/*
 * Loads the records of one kind and holds what the page shows of them: list, search, loading flag
 * and error line. A load first paints what is already at hand, then awaits the server and applies
 * the outcome only if the page is still shown for the workspace captured at the start. Overlapping
 * loads are merged into one follow-up pass. New records go to the search index for searchable
 * kinds, and fetched products also go to the Session, so both hold one list.
 */
#include "base/records/records_browser.h"

#include <QDebug>
#include <QUrl>

#include "base/records/record_format.h"
#include "base/net/api.h"
#include "base/net/http_address.h"
#include "base/net/http_failure.h"
#include "base/session/session.h"

namespace {

QString collectionPath(const QString &kind)
{
    return http::apiPath({kind});
}

bool sameWorkspace(const RequestScope &a, const RequestScope &b)
{
    return a.api() == b.api() && a.scope() == b.scope();
}

}  // namespace

// The constructor is private, so std::make_shared can't reach it. The object must be owned by a
// shared_ptr because the load coroutines call shared_from_this().
std::shared_ptr<RecordsBrowser> RecordsBrowser::open(Session *session, QString kind, Hooks hooks,
                                                     DescribeFunction describe)
{
    return std::shared_ptr<RecordsBrowser>(new RecordsBrowser(session, std::move(kind), std::move(hooks), std::move(describe)));
}

// A kind without a table row still gets a usable spec: default values with just the kind filled
// in.
RecordsBrowser::RecordsBrowser(Session *session, QString kind, Hooks hooks, DescribeFunction describe)
    : m_session(session), m_kind(std::move(kind)), m_hooks(std::move(hooks)), m_describe(std::move(describe))
{
    if (const std::optional<record_kinds::KindSpec> row = record_kinds::find(m_kind))
        m_spec = *row;
    else
        m_spec.kind = m_kind;
}

// Cancels nothing. Running loads carry on and find out through isShown() that their result is no
// longer wanted.
void RecordsBrowser::close()
{
    m_open = false;
}

// m_session is a QPointer that turns null when the Session is destroyed, so losing the Session
// counts as not shown too.
bool RecordsBrowser::isShown() const
{
    return m_open && m_session;
}

Session *RecordsBrowser::session() const
{
    return m_session.data();
}

QString RecordsBrowser::role() const
{
    return m_session ? m_session->role() : QString();
}

void RecordsBrowser::changed() const
{
    if (m_open && m_hooks.changed)
        m_hooks.changed();
}

void RecordsBrowser::setSearchText(const QString &text)
{
    m_search = text;
    changed();
}

const CompactList &RecordsBrowser::records() const
{
    static const CompactList none;
    return m_records ? *m_records : none;
}

// Not const, because the index remembers the query and its result between calls.
const RecordSelection &RecordsBrowser::visibleRows()
{
    static const RecordSelection none;
    if (!m_records)
        return none;
    return m_index.filter(*m_records, m_search);
}

// An error outranks a search without matches, and that outranks a list that is simply empty.
QString RecordsBrowser::emptyText() const
{
    if (!m_error.isEmpty())
        return QStringLiteral("Refresh to try loading this page again.");
    if (!m_search.isEmpty())
        return QStringLiteral("No matching records");
    return QStringLiteral("No records yet");
}

QString RecordsBrowser::rowTitle(const Json &record) const
{
    return recordTitle(m_kind, record);
}

QString RecordsBrowser::rowSubtitle(const Json &record) const
{
    if (m_kind != QLatin1String("customers"))
        return recordSummary(m_kind, record);
    // The customer's figures as sent; the currency is fixed text whatever the business's.
    const Json &balance = json::at(record, "balance");
    const Json &limit = json::at(record, "credit_limit");
    return QStringLiteral("Owes KES ") + (balance.is_null() ? QStringLiteral("0.00") : recordTextForm(balance))
           + QStringLiteral(" · Credit limit KES ") + (limit.is_null() ? QStringLiteral("Not set") : recordTextForm(limit));
}

RequestScope RecordsBrowser::workspace() const
{
    return RequestScope(m_session.data());
}

// A scope captured without an Api never passes. A true result also means that m_session is set,
// which callers rely on when they use it right afterwards.
bool RecordsBrowser::stillShownFor(const RequestScope &captured) const
{
    return isShown() && captured.api() && captured.stillSame();
}

// Records already loaded for this workspace stay on screen during a reload. Otherwise the Api's
// cached list comes first, then, for products, the Session's non-empty list.
void RecordsBrowser::showFirstPaint(const RequestScope &captured)
{
    if (m_loaded && sameWorkspace(*m_loaded, captured))
        return;
    // The list itself, shared with the Api's cache or the Session: no copy of a big list here.
    if (std::optional<CompactList> cached = captured.api()->cachedCompactList(collectionPath(m_kind))) {
        m_records = std::move(cached);
        prepareSearch();
        return;
    }
    if (m_kind == QLatin1String("products") && m_session && !m_session->products().empty()) {
        m_records = m_session->products();
        prepareSearch();
        return;
    }
    // Nothing at hand for this workspace: records left from another one must not stay visible, and
    // hasRecords() turns false.
    m_records.reset();
}

// Dereferences m_records, so callers set it beforehand.
void RecordsBrowser::prepareSearch()
{
    // Only the searchable kinds; their first keystroke then finds the texts made.
    if (!m_spec.searchLabel.isEmpty())
        m_index.prepare(*m_records);
}

QCoro::Task<> RecordsBrowser::load()
{
    if (!isShown())
        co_return;
    // Holds the object across the suspensions below; the coroutine frame itself keeps only a plain
    // this pointer.
    const std::shared_ptr<RecordsBrowser> keep = shared_from_this();
    if (m_loading && m_loadsDone) {
        // One more load runs after the current one; the caller goes on once it has.
        m_loadAgain = true;
        const std::shared_ptr<ApiSharedCall<bool>> done = m_loadsDone;
        QCoro::Task<bool> waiting = ApiSharedCall<bool>::wait(done);
        co_await std::move(waiting);
        co_return;
    }
    const auto done = std::make_shared<ApiSharedCall<bool>>();
    m_loadsDone = done;
    do {
        // Cleared before the pass, so that a request arriving during it is seen at the loop's end.
        // Three requests during one pass set the same flag and cause one more pass, not three.
        m_loadAgain = false;
        QCoro::Task<> once = loadOnce();
        co_await std::move(once);
    } while (m_loadAgain && isShown());
    // The member is cleared before the waiters are released: a waiter that calls load() again on
    // waking then starts a new run instead of waiting on the finished one.
    m_loadsDone.reset();
    done->resolve(true);
}

QCoro::Task<> RecordsBrowser::loadOnce()
{
    const RequestScope captured = workspace();
    if (!captured.api())
        co_return;
    m_loading = true;
    m_error.clear();
    showFirstPaint(captured);
    changed();

    CompactList fetched;
    // The failure is kept rather than handled in the catch block, so that success and failure pass
    // the same test for a changed workspace.
    std::exception_ptr failure;
    try {
        QCoro::Task<CompactList> reading = captured.api()->compactList(collectionPath(m_kind), Session::columnsOf(m_kind));
        fetched = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }

    if (stillShownFor(captured)) {
        if (!failure) {
            m_records = fetched;
            prepareSearch();
            if (m_kind == QLatin1String("products")) {
                // The Session gets the list before notify(), so listeners that read its products
                // find the new one.
                m_session->setProducts(fetched);
                m_session->notify();
            }
            // Set on success only; a failed load leaves the earlier mark as it was.
            m_loaded = captured;
        } else {
            QString text = m_describe(failure);
            bool http = false;
            try {
                // An exception_ptr can't be inspected directly, so it is rethrown to learn whether
                // it is an HttpFailure.
                std::rethrow_exception(failure);
            } catch (const HttpFailure &) {
                http = true;
            } catch (...) {
            }
            if (m_kind == QLatin1String("products") && http)
                text = productsFailureText(failure, captured.api()->baseUrl());
            // With records on screen the error line says they are older ones. With none at all, an
            // empty list is set so that hasRecords() becomes true and the page can show its empty
            // state.
            if (m_records && !m_records->empty())
                text += QStringLiteral(" Showing previously loaded records.");
            else if (!m_records)
                m_records = CompactList();
            m_error = text;
        }
    }
    // Tested apart from the workspace: a result dropped because the sign-in changed must still end
    // the loading state.
    if (isShown()) {
        m_loading = false;
        changed();
    }
}

QString RecordsBrowser::productsFailureText(const std::exception_ptr &failure, const QString &serverAddress)
{
    QString where = QStringLiteral("online server");
    QString status;
    try {
        std::rethrow_exception(failure);
    } catch (const HttpFailure &http) {
        const HttpRequest &request = http.request();
        const QUrl address = http::resolve(request.baseUrl.isEmpty() ? serverAddress : request.baseUrl, request.path);
        const QString host = address.host();
        if (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost"))
            where = QStringLiteral("phone workspace");
        const std::optional<int> code = http.hasReply() ? http.status() : std::nullopt;
        status = code ? QStringLiteral("HTTP ") + QString::number(*code) : http.kindName();
    } catch (...) {
        status = QStringLiteral("unknown");
    }
    qDebug().noquote() << QStringLiteral("TAVOLY Products refresh: ") + where + QStringLiteral(", ") + status;
    return QStringLiteral("Products refresh failed (") + where + QStringLiteral(", ") + status + QStringLiteral(").");
}

QCoro::Task<> RecordsBrowser::reloadAndRefresh(std::function<void(const QString &)> report, QString failurePrefix)
{
    const std::shared_ptr<RecordsBrowser> keep = shared_from_this();
    const RequestScope captured = workspace();
    QCoro::Task<> loading = load();
    co_await std::move(loading);
    // The page may have closed or changed workspace while the list loaded. Past this test
    // m_session can be used. The load puts its own fetch failure in the error line, so report is
    // used for the refresh alone.
    if (!stillShownFor(captured))
        co_return;
    try {
        QCoro::Task<> refreshing = m_session->refresh();
        co_await std::move(refreshing);
    } catch (...) {
        if (stillShownFor(captured) && report)
            report(failurePrefix + m_describe(std::current_exception()));
    }
}
