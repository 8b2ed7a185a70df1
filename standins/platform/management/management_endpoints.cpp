/*
 * Builds the parts of the management pages around one shared context and installs their routes on
 * the server's router.
 */
#include "platform/management/management_endpoints.h"

// Members are built in the order the header declares them, and later ones hold references to
// earlier ones, so m_context must stay first.
ManagementEndpoints::ManagementEndpoints(const DeskContext &desks, const AccountStore &accounts)
    : m_context(desks, accounts),
      m_facts(m_context),
      m_figures(m_context, m_facts),
      m_commissions(m_context, m_facts, m_figures),
      m_ledger(m_context, m_facts, m_figures),
      m_finance(m_context, m_facts, m_commissions, m_ledger),
      m_commissionEndpoints(m_context, m_facts, m_commissions),
      m_erp(m_context, m_ledger)
{
}

void ManagementEndpoints::install()
{
    HttpRouter &router = m_context.server().router();
    m_finance.install(router);
    m_commissionEndpoints.install(router);
    m_erp.install(router);
}
