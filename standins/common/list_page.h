#pragma once

#include <QList>
#include <QString>

#include "common/collection_service.h"
#include "common/http_reply.h"
#include "common/http_request.h"

// One page of records that a handler has already picked and ordered, answered the way the
// collections answer theirs: {"count", "next", "previous", "results"}, cut by ?page=&page_size=
// and linked relatively or absolutely as the list settings say. For endpoints whose filters
// the generic collections cannot express (text search, time windows, computed fields).
namespace list_page
{

// serverBase is the origin of absolute next addresses when the settings name none. A page
// beyond the last answers 404 "Invalid page.", a page size that is not a whole number 400.
HttpReply reply(QList<Json> records, const HttpRequest &request, const ListSettings &settings,
    const QString &serverBase);

} // namespace list_page
