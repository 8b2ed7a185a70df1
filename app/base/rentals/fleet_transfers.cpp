/*
 * Drives the fleet transfers page: it loads the list, switches its filter, confirms a transfer and
 * prints its note. load, setInTransitOnly and complete do nothing while busy() holds, which covers
 * both a running load and a running confirmation. changed() tells the page to read the state
 * again.
 */
#include "base/rentals/fleet_transfers.h"

#include "base/rentals/fleet_transfer_card.h"
#include "base/rentals/rental_desk_rules.h"
#include "base/rentals/desk_document.h"
#include "base/net/api.h"

FleetTransfers::FleetTransfers(Inputs inputs, QObject *parent) : QObject(parent), m_inputs(std::move(inputs)) {}

QCoro::Task<> FleetTransfers::load(bool more)
{
    if (busy())
        co_return;
    QCoro::Task<bool> loading = m_list.load(RequestScope(m_inputs.api, m_inputs.session, this),
                                            fleet_transfers::firstPageAddress(m_inTransitOnly), more, m_inputs.describe, [this] { emit changed(); });
    co_await std::move(loading);
}

QCoro::Task<> FleetTransfers::setInTransitOnly(bool inTransitOnly)
{
    if (busy())
        co_return;
    // Set before load(), which builds its address from this flag.
    m_inTransitOnly = inTransitOnly;
    emit changed();
    QCoro::Task<> loading = load();
    co_await std::move(loading);
}

QCoro::Task<> FleetTransfers::complete(Json transfer, bool returnSource)
{
    if (busy())
        co_return;
    // The page may be destroyed while the dialog is open, so members are touched after the await
    // only if this pointer still holds.
    const QPointer<FleetTransfers> self(this);
    m_confirming = true;
    emit changed();
    try {
        QCoro::Task<> confirming = m_inputs.completeFleet(std::move(transfer), returnSource);
        co_await std::move(confirming);
    } catch (...) {
        if (self)
            m_list.list().setError(m_inputs.describe(std::current_exception()));
    }
    if (!self)
        co_return;
    // Must be cleared before load(), which returns at once while busy() is true. The reload
    // follows a failed confirmation too.
    m_confirming = false;
    emit changed();
    QCoro::Task<> loading = load();
    co_await std::move(loading);
}

QCoro::Task<> FleetTransfers::document(Json transfer)
{
    QCoro::Task<> printing = printServerDocument(
        RequestScope(m_inputs.api, m_inputs.session, this), rental_desk::transferAddress(transfer, QStringLiteral("document")),
        fleet_transfers::documentName(transfer), m_inputs.print, [this](std::exception_ptr error) {
            m_list.list().setError(m_inputs.describe(error));
            emit changed();
        });
    co_await std::move(printing);
}
