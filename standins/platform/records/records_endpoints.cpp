/*
 * Builds the endpoint groups and installs their routes.
 */
#include "records_endpoints.h"

// The groups get the member m_context, not the moved-from argument, so it must stay declared
// before them.
RecordsEndpoints::RecordsEndpoints(RecordsContext context)
    : m_context(std::move(context)), m_reads(m_context), m_forms(m_context), m_operations(m_context),
      m_transfers(m_context), m_actions(m_context)
{
}

void RecordsEndpoints::install(HttpRouter &router)
{
    m_reads.install(router);
    m_operations.install(router);
    m_transfers.install(router);
    m_actions.install(router);
    // Last: its patterns name any kind it serves.
    m_forms.install(router);
}
