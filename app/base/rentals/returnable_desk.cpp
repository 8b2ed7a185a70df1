/*
 * Drives the containers desk: it loads the current view and takes each card action from form to
 * reload. An action builds its form in returnable_actions with a fresh id and hands it to run,
 * which waits for the form hook and reloads after a success. Reserving and registering first read
 * their choices from the server. Failures caught here go through fail, which stores the described
 * error in the list and emits changed().
 */
#include "base/rentals/returnable_desk.h"

#include <QUuid>

#include "base/rentals/returnable_desk_rules.h"
#include "base/rentals/desk_document.h"
#include "base/net/api.h"
#include "base/session/business_list.h"

namespace {

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

}  // namespace

ReturnableDesk::ReturnableDesk(Inputs inputs, Hooks hooks, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_hooks(std::move(hooks))
{
}

void ReturnableDesk::fail(const std::exception_ptr &error)
{
    m_list.list().setError(m_inputs.describe(error));
    emit changed();
}

QCoro::Task<> ReturnableDesk::load(bool more)
{
    // The search applies to the custody view only. In the pools view it stays stored and takes
    // effect again at the next custody load.
    const QString first = m_view == View::Custody ? returnable_desk::custodyAddress(m_search) : returnable_desk::poolsAddress();
    QCoro::Task<bool> loading = m_list.load(RequestScope(m_inputs.api, m_inputs.session, this), first, more, m_inputs.describe, [this] { emit changed(); });
    co_await std::move(loading);
}

QCoro::Task<> ReturnableDesk::showView(View view)
{
    // Choosing the view already shown does not reload it, and a switch asked for while the list is
    // busy is dropped, not queued.
    if (busy() || view == m_view)
        co_return;
    m_view = view;
    // Pool rows and loan rows have different keys, so the old rows must go, and the display must
    // hear of it, before the new view starts loading.
    m_list.list().clear();
    emit changed();
    QCoro::Task<> loading = load();
    co_await std::move(loading);
}

QCoro::Task<> ReturnableDesk::statement(Json loan)
{
    QCoro::Task<> printing = printServerDocument(
        RequestScope(m_inputs.api, m_inputs.session, this), returnable_desk::loanAddress(loan, QStringLiteral("statement")),
        returnable_desk::statementName(loan), m_hooks.print, [this](std::exception_ptr error) { fail(error); });
    co_await std::move(printing);
}

QCoro::Task<> ReturnableDesk::run(returnable_actions::ActionForm form)
{
    // The form can stay open for as long as the user likes and the desk may be destroyed
    // meanwhile, so members are touched after the wait only if this pointer still holds.
    const QPointer<ReturnableDesk> self(this);
    bool saved = false;
    try {
        QCoro::Task<bool> showing = m_hooks.form(std::move(form));
        saved = co_await std::move(showing);
    } catch (...) {
        if (self)
            fail(std::current_exception());
        co_return;
    }
    if (self && saved) {
        QCoro::Task<> loading = load();
        co_await std::move(loading);
    }
}

QCoro::Task<> ReturnableDesk::reserve()
{
    const RequestScope scope(m_inputs.api, m_inputs.session, this);
    Json pools;
    CompactList customers;
    try {
        QCoro::Task<Json> readingPools = scope.api()->list(returnable_desk::poolsAddress());
        pools = co_await std::move(readingPools);
        QCoro::Task<CompactList> readingCustomers = businessList(scope, QStringLiteral("customers"));
        customers = co_await std::move(readingCustomers);
    } catch (...) {
        if (scope.stillSame())
            fail(std::current_exception());
        co_return;
    }
    // Both the error path and this one ask the scope after waiting, before touching the desk. If
    // it no longer matches, the action ends silently, with neither form nor message.
    if (!scope.stillSame())
        co_return;
    auto pending = run(returnable_actions::reserve(pools, customers, newId()));
    co_await std::move(pending);
}

QCoro::Task<> ReturnableDesk::createPool()
{
    const RequestScope scope(m_inputs.api, m_inputs.session, this);
    Json branches = Json::array();
    try {
        QCoro::Task<Json> reading = scope.api()->list(QStringLiteral("/api/branches/"));
        const Json all = co_await std::move(reading);
        if (!scope.stillSame())
            co_return;
        for (const Json &branch : all) {
            // Uses the access rules already held by the list. If no branch passes, the form still
            // opens, with an empty branch choice.
            if (m_list.access().allows(json::at(branch, "id"), QStringLiteral("returnables")))
                branches.push_back(branch);
        }
    } catch (...) {
        if (scope.stillSame())
            fail(std::current_exception());
        co_return;
    }
    auto pending = run(returnable_actions::createPool(branches, newId()));
    co_await std::move(pending);
}

QCoro::Task<> ReturnableDesk::poolAction(Json pool)
{
    auto pending = run(returnable_actions::poolAction(pool, newId()));
    co_await std::move(pending);
}

QCoro::Task<> ReturnableDesk::custody(Json loan, QString action)
{
    auto pending = run(returnable_actions::custody(loan, action, newId()));
    co_await std::move(pending);
}

QCoro::Task<> ReturnableDesk::deposit(Json loan, bool refund)
{
    // The shift is copied as it stands when the form opens.
    auto pending = run(returnable_actions::deposit(loan, refund, newId(), m_inputs.shift));
    co_await std::move(pending);
}
