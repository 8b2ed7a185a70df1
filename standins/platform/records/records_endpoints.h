#pragma once

#include "common/http_router.h"

#include "operation_endpoints.h"
#include "record_action_endpoints.h"
#include "record_form_endpoints.h"
#include "record_read_endpoints.h"
#include "records_context.h"
#include "transfer_endpoints.h"

// The back office's endpoints (records browser, operation forms, transfers, record actions and
// the audit log), installed before the generic collections so that they take the paths they
// serve; every other method and path of the record kinds stays with the collections.
class RecordsEndpoints {
public:
    explicit RecordsEndpoints(RecordsContext context);

    void install(HttpRouter &router);

private:
    RecordsContext m_context;
    RecordReadEndpoints m_reads;
    RecordFormEndpoints m_forms;
    OperationEndpoints m_operations;
    TransferEndpoints m_transfers;
    RecordActionEndpoints m_actions;
};
