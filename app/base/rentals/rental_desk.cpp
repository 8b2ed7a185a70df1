/*
 * Runs the actions of the rentals desk between the platform's lists and the dialogs supplied as
 * hooks. An action first reads what its dialog needs, stops with an error line if that fails or
 * nothing can be chosen, and then opens the dialog. Most dialogs go through throughForm, which
 * refreshes the session and reloads the first page once they close. The list's error line is
 * shared by the actions, and changed() makes the page read the state again. Reads started for one
 * sign-in or business are dropped when the scope has changed.
 */
#include "base/rentals/rental_desk.h"

#include "base/rentals/rental_desk_rules.h"
#include "base/rentals/desk_document.h"
#include "base/util/document_name.h"
#include "base/net/api.h"
#include "base/session/business_list.h"
#include "base/util/clock.h"
#include "base/net/http_address.h"

namespace {

// Takes the time from Clock, so reserve and changePeriod share the same source.
UtcInstant now()
{
    return UtcInstant::fromDateTime(Clock::instance().now());
}

}  // namespace

const QString RentalDesk::NoReplacement = QStringLiteral("No eligible replacement is available in this branch.");
const QString RentalDesk::NoDestination = QStringLiteral("No other branch currently has Rentals enabled.");

RentalDesk::RentalDesk(Inputs inputs, Hooks hooks, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_hooks(std::move(hooks))
{
}

void RentalDesk::fail(const std::exception_ptr &error)
{
    // Errors go to the list's error line, so a later one replaces an earlier one.
    m_list.list().setError(m_inputs.describe(error));
    emit changed();
}

QCoro::Task<> RentalDesk::load(bool more)
{
    // A dialog that closed while a load runs asks for the first page again: its change must
    // show, so that load follows the running one instead of being dropped.
    const QString first = rental_desk::firstPageAddress(m_fleetTab, m_activeOnly);
    // The last argument is followUp: a first-page load that meets a running one is queued, while a
    // request for more is dropped. The true before it has the workspace map read along with the
    // page.
    QCoro::Task<bool> loading = m_list.load(RequestScope(m_inputs.api, m_inputs.session, this), first, more,
                                            m_inputs.describe, [this] { emit changed(); }, true, !more);
    co_await std::move(loading);
}

QCoro::Task<> RentalDesk::showFleet(bool fleet)
{
    // Pressing the tab already shown does nothing. Refusing a switch while busy also keeps a
    // queued follow-up, which reuses the running load's address, on the right tab.
    if (m_list.busy() || fleet == m_fleetTab)
        co_return;
    m_fleetTab = fleet;
    // The old records belong to the other tab and must not stand under the new one while its page
    // loads or if that load fails.
    m_list.list().clear();
    emit changed();
    QCoro::Task<> loading = load();
    co_await std::move(loading);
}

QCoro::Task<> RentalDesk::setActiveOnly(bool activeOnly)
{
    if (m_list.busy())
        co_return;
    // Set before load(), which takes the filter into its address.
    m_activeOnly = activeOnly;
    emit changed();
    QCoro::Task<> loading = load();
    co_await std::move(loading);
}

QCoro::Task<> RentalDesk::printDocument(QString address, QString name)
{
    QCoro::Task<> printing = printServerDocument(RequestScope(m_inputs.api, m_inputs.session, this), std::move(address),
                                                 std::move(name), m_hooks.print,
                                                 [this](std::exception_ptr error) { fail(error); });
    co_await std::move(printing);
}

QCoro::Task<> RentalDesk::printAgreement(Json agreement)
{
    auto pending = printDocument(rental_desk::agreementAddress(agreement, QStringLiteral("document")),
                           safeDocumentName(QStringLiteral("TAVOLY_") + json::textAt(agreement, "reference")));
    co_await std::move(pending);
}

QCoro::Task<> RentalDesk::printSecuritySummary()
{
    auto pending = printDocument(QStringLiteral("/api/industry/rentals/deposit-summary/?download=pdf"),
                           QStringLiteral("Rental_security_balances"));
    co_await std::move(pending);
}

QCoro::Task<Json> RentalDesk::rentalBranches(const RequestScope &scope)
{
    // The branches come from the platform, but the rentals rule comes from the access map of the
    // last load that was applied, so a branch is kept by what the desk last learned.
    QCoro::Task<Json> reading = scope.api()->list(QStringLiteral("/api/branches/"));
    const Json all = co_await std::move(reading);
    Json kept = Json::array();
    for (const Json &branch : all) {
        if (m_list.access().allows(json::at(branch, "id"), QStringLiteral("rentals")))
            kept.push_back(branch);
    }
    co_return kept;
}

QCoro::Task<> RentalDesk::throughForm(QCoro::Task<> dialog)
{
    // The desk may be destroyed while the dialog is open; then neither the session refresh nor the
    // reload runs.
    const QPointer<RentalDesk> self(this);
    co_await std::move(dialog);
    if (self) {
        QCoro::Task<> following = afterForm();
        co_await std::move(following);
    }
}

QCoro::Task<> RentalDesk::afterForm()
{
    const QPointer<RentalDesk> self(this);
    try {
        // refreshSession may be unset; the step is then skipped and the reload alone follows.
        if (m_inputs.refreshSession) {
            QCoro::Task<> refreshing = m_inputs.refreshSession();
            co_await std::move(refreshing);
        }
    } catch (...) {
        // A failed refresh is reported but doesn't stop the reload below, since the dialog may
        // have changed records.
        if (self)
            fail(std::current_exception());
    }
    if (self) {
        QCoro::Task<> loading = load();
        co_await std::move(loading);
    }
}

QCoro::Task<> RentalDesk::reserve()
{
    // One scope covers the three reads, so a change of sign-in or business between them is noticed
    // before the dialog opens.
    const RequestScope scope(m_inputs.api, m_inputs.session, this);
    ReservationSetup setup;
    try {
        // The reads run one after another; the first failure ends the action, and no dialog opens
        // with half its lists.
        QCoro::Task<Json> branches = rentalBranches(scope);
        setup.branches = co_await std::move(branches);
        QCoro::Task<CompactList> customers = businessList(scope, QStringLiteral("customers"));
        setup.customers = co_await std::move(customers);
        QCoro::Task<Json> assets = scope.api()->list(QStringLiteral("/api/industry/rentals/assets/"));
        setup.assets = co_await std::move(assets);
    } catch (...) {
        if (scope.stillSame())
            fail(std::current_exception());
        co_return;
    }
    if (!scope.stillSame())
        co_return;
    // Now in whole minutes, and the due a day later.
    setup.start = UtcInstant::fromMicros(now().micros() / 60000000 * 60000000);
    // Dividing and multiplying by 60000000 microseconds cut off the seconds: at 10:15:42 the start
    // is 10:15:00 and the due 10:15:00 UTC the next day.
    setup.due = setup.start.plusSeconds(86400);
    auto dialog = m_hooks.reserve(std::move(setup));
    auto pending = throughForm(std::move(dialog));
    co_await std::move(pending);
}

QCoro::Task<> RentalDesk::contractAction(Json agreement, QString action, Json line)
{
    // The dialog gets the records as they were when the action was pressed; nothing is read again
    // first.
    auto dialog = m_hooks.contractAction(std::move(agreement), std::move(action), std::move(line));
    auto pending = throughForm(std::move(dialog));
    co_await std::move(pending);
}

QCoro::Task<> RentalDesk::substitute(Json agreement, Json line)
{
    // The scope is taken before the read, so the check after it compares with the state at the
    // press.
    const RequestScope scope(m_inputs.api, m_inputs.session, this);
    Json assets;
    try {
        QCoro::Task<Json> reading = scope.api()->list(QStringLiteral("/api/industry/rentals/assets/?")
                                                      + http::queryString({{QStringLiteral("branch"), json::textAt(agreement, "branch")}}));
        assets = co_await std::move(reading);
    } catch (...) {
        if (scope.stillSame())
            fail(std::current_exception());
        co_return;
    }
    if (!scope.stillSame())
        co_return;
    // Assets already on any line of the agreement, including the one to be replaced, can't be
    // offered as the replacement.
    QSet<QString> onAgreement;
    for (const Json &held : json::at(agreement, "lines"))
        onAgreement.insert(json::textAt(held, "asset"));
    const bool out = json::textAt(agreement, "status") == QLatin1String("checked_out");
    Json candidates = Json::array();
    for (const Json &asset : assets) {
        const QString status = json::textAt(asset, "status");
        // Once the agreement is checked out, the replacement must be "available". Before that an
        // asset "on_hire" is offered too: with assets A available and B on hire, a checked-out
        // agreement gets A, any other gets A and B.
        const bool eligible = status == QLatin1String("available") || (!out && status == QLatin1String("on_hire"));
        if (eligible && !onAgreement.contains(json::textAt(asset, "id")))
            candidates.push_back(asset);
    }
    // An empty choice ends here with a message, so the dialog always has at least one candidate.
    if (candidates.empty()) {
        m_list.list().setError(NoReplacement);
        emit changed();
        co_return;
    }
    auto dialog = m_hooks.substitute(std::move(agreement), std::move(line), std::move(candidates));
    auto pending = throughForm(std::move(dialog));
    co_await std::move(pending);
}

QCoro::Task<> RentalDesk::changePeriod(Json agreement, bool extend)
{
    // The moments are worked out before the dialog opens; when there are none, the overdue message
    // takes its place.
    const std::optional<rental_requests::PeriodChange> moments = rental_requests::periodChangeStart(agreement, extend, now());
    if (!moments) {
        m_list.list().setError(rental_desk::OverdueExtension);
        emit changed();
        co_return;
    }
    auto dialog = m_hooks.changePeriod(std::move(agreement), extend, *moments);
    auto pending = throughForm(std::move(dialog));
    co_await std::move(pending);
}

QCoro::Task<> RentalDesk::history(Json agreement)
{
    // Bypasses throughForm, so closing the history neither refreshes the session nor reloads the
    // list.
    auto pending = m_hooks.history(std::move(agreement));
    co_await std::move(pending);
}

QCoro::Task<> RentalDesk::deposit(Json agreement, bool refund)
{
    auto dialog = m_hooks.deposit(std::move(agreement), refund);
    auto pending = throughForm(std::move(dialog));
    co_await std::move(pending);
}

QCoro::Task<> RentalDesk::settle(Json agreement)
{
    rental_settlement::SettleFigures figures;
    try {
        // Figures that can't be worked out from the agreement throw, and the dialog is then not
        // opened.
        figures = rental_settlement::settleFigures(agreement);
    } catch (...) {
        fail(std::current_exception());
        co_return;
    }
    const QPointer<RentalDesk> self(this);
    // The agreement is passed without a move because handOverMap needs it again after the dialog.
    QCoro::Task<std::optional<Decimal>> asking = m_hooks.settle(agreement, figures);
    const std::optional<Decimal> security = co_await std::move(asking);
    // No security amount means the dialog gave no answer; the action then ends without an error
    // line. A zero amount is still an answer and goes on.
    if (!self || !security)
        co_return;
    Json map;
    try {
        map = rental_settlement::handOverMap(agreement, *security);
    } catch (...) {
        fail(std::current_exception());
        co_return;
    }
    // The settlement is handed over to the checkout instead of being written here, so no reload
    // follows. Without an onCheckout callback nothing happens.
    if (m_inputs.onCheckout)
        m_inputs.onCheckout(std::move(map));
}

QCoro::Task<> RentalDesk::addAsset()
{
    const RequestScope scope(m_inputs.api, m_inputs.session, this);
    AssetSetup setup;
    try {
        QCoro::Task<Json> branches = rentalBranches(scope);
        setup.branches = co_await std::move(branches);
        // Reads the workspace again for its module list, because the desk keeps just the branch
        // access from its own loads.
        QCoro::Task<Json> reading = scope.api()->get(QStringLiteral("/api/industry/workspace/"));
        const Json workspace = co_await std::move(reading);
        // One "serials" entry is enough: the flag starts from the setup's default and, once true,
        // stays true for the remaining modules.
        for (const Json &module : json::at(workspace, "modules"))
            setup.serialsOffered = setup.serialsOffered || json::text(module) == QLatin1String("serials");
    } catch (...) {
        if (scope.stillSame())
            fail(std::current_exception());
        co_return;
    }
    if (!scope.stillSame())
        co_return;
    auto dialog = m_hooks.addAsset(std::move(setup));
    auto pending = throughForm(std::move(dialog));
    co_await std::move(pending);
}

QCoro::Task<> RentalDesk::rates(Json asset)
{
    auto dialog = m_hooks.rates(std::move(asset));
    auto pending = throughForm(std::move(dialog));
    co_await std::move(pending);
}

QCoro::Task<> RentalDesk::assetAction(Json asset, QString status)
{
    auto dialog = m_hooks.assetAction(std::move(asset), std::move(status));
    auto pending = throughForm(std::move(dialog));
    co_await std::move(pending);
}

QCoro::Task<> RentalDesk::setup()
{
    auto dialog = m_hooks.setup();
    auto pending = throughForm(std::move(dialog));
    co_await std::move(pending);
}

QCoro::Task<> RentalDesk::dispatchFleet(Json asset)
{
    const RequestScope scope(m_inputs.api, m_inputs.session, this);
    Json destinations = Json::array();
    try {
        QCoro::Task<Json> reading = scope.api()->list(QStringLiteral("/api/industry/rentals/fleet-destinations/"));
        const Json all = co_await std::move(reading);
        for (const Json &destination : all) {
            // The asset's own branch is left out: an asset in branch 3 with destinations 3, 4 and
            // 5 is offered 4 and 5.
            if (json::textAt(destination, "id") != json::textAt(asset, "branch"))
                destinations.push_back(destination);
        }
    } catch (...) {
        if (scope.stillSame())
            fail(std::current_exception());
        co_return;
    }
    if (!scope.stillSame())
        co_return;
    // This also covers a platform list that holds just the asset's own branch.
    if (destinations.empty()) {
        m_list.list().setError(NoDestination);
        emit changed();
        co_return;
    }
    auto dialog = m_hooks.dispatchFleet(std::move(asset), std::move(destinations));
    auto pending = throughForm(std::move(dialog));
    co_await std::move(pending);
}

QCoro::Task<> RentalDesk::completeFleet(Json transfer, bool returnSource)
{
    // Ends only after the dialog has closed and the desk's own reload has finished, so a caller
    // awaiting it, such as a page that stays busy meanwhile, waits for both.
    auto dialog = m_hooks.completeFleet(std::move(transfer), returnSource);
    auto pending = throughForm(std::move(dialog));
    co_await std::move(pending);
}

void RentalDesk::fleetTransfers()
{
    m_hooks.fleetTransfers();
}

QCoro::Task<> RentalDesk::transfersClosed()
{
    // Transfers confirmed on that page may have moved assets, so the desk reads its first page
    // again; unlike afterForm, it leaves the session as it is.
    QCoro::Task<> loading = load();
    co_await std::move(loading);
}

void RentalDesk::showError(const QString &text)
{
    // For a text that is ready to show; fail() is the way for an exception, which describe must
    // first turn into words.
    m_list.list().setError(text);
    emit changed();
}
