/*
 * Reads the stays or rooms a page at a time, fetches the PDFs and supplies the lists that the
 * forms offer. Each request takes a RequestScope before it suspends, and its result is used only
 * if that scope still holds afterwards. Page loads go through m_list, which tracks the busy state,
 * the error and the next page; failures of the other requests end up in the same error. m_access
 * comes from the latest successful load and decides which branches are offered later.
 */
#include "base/hospitality/accommodation_desk.h"

#include <QPointer>

#include "base/hospitality/stay_rules.h"
#include "base/session/list_within.h"
#include "base/session/within_scope.h"
#include "base/session/request_scope.h"
#include "base/util/document_download.h"
#include "base/util/form_query.h"
#include "base/net/api.h"
#include "base/util/describe.h"
#include "base/net/http_address.h"

AccommodationDesk::AccommodationDesk(std::shared_ptr<Api> api, Session *session, QString role, Hooks hooks,
                                     QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_session(session), m_role(std::move(role)), m_hooks(std::move(hooks)),
      m_list(QStringLiteral("Invalid pagination address"))
{
}

void AccommodationDesk::listsChanged()
{
    ++m_generation;
}

void AccommodationDesk::redraw()
{
    if (m_hooks.changed)
        m_hooks.changed();
}

// Stores the failure as the list's own error, so a failed PDF or form list shows where a failed
// page load does.
void AccommodationDesk::showFailure(const std::exception_ptr &failure)
{
    m_list.fail(describe(failure));
    redraw();
}

QCoro::Task<> AccommodationDesk::load(bool more)
{
    if (!m_list.begin())
        co_return;
    // Copied because chooseTab() can change m_tab while the requests below are under way.
    const int tab = m_tab;
    const std::optional<QString> address =
        m_list.address(more, tab == 1 ? QString::fromLatin1(stay_rules::RoomsPath) : stay_rules::staysPath(m_search));
    if (!address) {
        // Pairs with begin(); without it the list would stay busy and later loads would be
        // refused.
        m_list.end();
        co_return;
    }
    redraw();
    const RequestScope scope(m_api, m_session, this);
    try {
        QCoro::Task<Json> reading = m_list.readPage(scope.api(), *address);
        const Json page = co_await std::move(reading);
        QCoro::Task<Json> workspaceTask = scope.api()->get(QStringLiteral("/api/industry/workspace/"));
        // Both replies must arrive before either is stored, so a failed workspace read also leaves
        // the page out and m_access as it was.
        const Json workspace = co_await std::move(workspaceTask);
        // A page of the tab the user has since left belongs to no list on screen.
        if (scope.stillSame() && m_tab == tab) {
            m_list.succeed(page, more);
            m_access = BranchAccess::fromWorkspace(workspace);
            listsChanged();
        }
    } catch (...) {
        if (scope.stillSame())
            m_list.fail(describe(std::current_exception()));
    }
    // Once the desk is destroyed, m_list is gone too. A desk that is alive but no longer in the
    // same scope still has to reach end(), or its list would stay busy.
    if (!scope.ownerAlive())
        co_return;
    const bool again = m_list.end();
    redraw();
    if (again) {
        auto awaited = load();
        co_await std::move(awaited);
    }
}

// Switches at once, even during a load. If tab 0 is loading when tab 1 is chosen, a follow-up is
// queued and the load() below returns at begin(). The running load then finds m_tab 1 against its
// own 0, drops its page, and starts the follow-up, which reads the first page of tab 1.
QCoro::Task<> AccommodationDesk::chooseTab(int tab)
{
    m_tab = tab;
    m_list.clear();
    listsChanged();
    if (m_list.busy())
        m_list.queueFollowUp();
    redraw();
    auto awaited2 = load();
    co_await std::move(awaited2);
}

QCoro::Task<> AccommodationDesk::pdf(QString path, QString name)
{
    const RequestScope scope(m_api, m_session, this);
    try {
        QCoro::Task<QByteArray> fetching = downloadPdf(scope.api(), path);
        const QByteArray bytes = co_await std::move(fetching);
        // The desk may have changed during the download, so the scope is asked before m_hooks is
        // read.
        if (!scope.stillSame() || !m_hooks.print)
            co_return;
        QCoro::Task<> printing = m_hooks.print(bytes, name);
        co_await std::move(printing);
    } catch (...) {
        if (scope.stillSame())
            showFailure(std::current_exception());
    }
}

QCoro::Task<> AccommodationDesk::statement(Json stay)
{
    // Made on lines of their own: GCC 12 mishandles an initializer list inside a co_await operand.
    const QString path = http::apiPath({QStringLiteral("industry"), QStringLiteral("accommodation"),
                                        QStringLiteral("stays"), json::textAt(stay, "id"), QStringLiteral("statement")});
    const QString name = QStringLiteral("TAVOLY_") + json::textAt(stay, "reference");
    auto awaited3 = pdf(path, name);
    co_await std::move(awaited3);
}

QCoro::Task<> AccommodationDesk::schedule()
{
    QCoro::Task<std::optional<Json>> listing = accommodationBranches();
    const std::optional<Json> branches = co_await std::move(listing);
    // The order matters: a desk that has gone yields no branches, so the test stops before it
    // reads m_hooks.
    if (!branches || !m_hooks.chooseBranch)
        co_return;
    // The choice can stay open for long, and the desk may be destroyed meanwhile; the coroutine's
    // own this would not show that.
    QPointer<AccommodationDesk> self(this);
    QCoro::Task<std::optional<QString>> choosing = m_hooks.chooseBranch(*branches);
    const std::optional<QString> branch = co_await std::move(choosing);
    if (!self || !branch)
        co_return;
    const QString path = QStringLiteral("/api/industry/accommodation/report/?")
                         + form_query::join({{QStringLiteral("branch"), *branch}});
    auto awaited4 = pdf(path, QStringLiteral("TAVOLY_Room_Schedule"));
    co_await std::move(awaited4);
}

QCoro::Task<std::optional<Json>> AccommodationDesk::listOr(QString path)
{
    auto listing = listWithin(RequestScope(m_api, m_session, this), path, failureShown());
    co_return co_await std::move(listing);
}

std::function<void(std::exception_ptr)> AccommodationDesk::failureShown()
{
    // Called only while the request's scope holds, so the desk is still there.
    return [this](std::exception_ptr failure) { showFailure(failure); };
}

// The scope is a local of this coroutine, so it lives until the read has finished and its outcome
// has been judged.
QCoro::Task<std::optional<Json>> AccommodationDesk::choicesOr(QString kind, RecordChoice choice)
{
    const RequestScope scope(m_api, m_session, this);
    QCoro::Task<Json> reading = businessChoices(scope, std::move(kind), std::move(choice));
    QCoro::Task<std::optional<Json>> kept = withinScope(scope, std::move(reading), failureShown());
    co_return co_await std::move(kept);
}

QCoro::Task<std::optional<Json>> AccommodationDesk::accommodationBranches()
{
    QCoro::Task<std::optional<Json>> listing = listOr(QStringLiteral("/api/branches/"));
    const std::optional<Json> branches = co_await std::move(listing);
    // No value means the read failed or the desk has gone, and m_access must not be touched then.
    // If the read succeeds but no branch has the module, the result is an empty array instead.
    if (!branches)
        co_return std::nullopt;
    Json kept = Json::array();
    for (const Json &branch : *branches) {
        if (m_access.allows(json::at(branch, "id"), QString::fromLatin1(stay_rules::Module)))
            kept.push_back(branch);
    }
    co_return kept;
}

QCoro::Task<std::optional<Json>> AccommodationDesk::feeServices()
{
    QCoro::Task<std::optional<Json>> listing = choicesOr(QStringLiteral("products"), record_choice::activeService);
    co_return co_await std::move(listing);
}

// Follows the same path as choicesOr(), but hands over the compact list itself rather than choices
// made from it.
QCoro::Task<std::optional<CompactList>> AccommodationDesk::guests()
{
    const RequestScope scope(m_api, m_session, this);
    QCoro::Task<CompactList> reading = businessList(scope, QStringLiteral("customers"));
    QCoro::Task<std::optional<CompactList>> kept = withinScope(scope, std::move(reading), failureShown());
    co_return co_await std::move(kept);
}
