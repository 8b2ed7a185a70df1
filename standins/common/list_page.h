#pragma once

#include <QList>
#include <QString>

#include "common/collection_service.h"
#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/json_value.h"

// One page of records that a handler has already picked, filtered or ordered itself, cut by
// ?page=&page_size= and linked to its neighbours the way the collections link theirs:
// {"count", "next", "previous", "results"}. serverBase is the origin of absolute next addresses
// when the settings name none. A bad page size answers 400, a page past the end 404.
HttpReply listPage(QList<Json> records, const HttpRequest &request, const ListSettings &settings,
                   const QString &serverBase);
