#pragma once

#include <QString>

#include "common/http_reply.h"
#include "common/http_request.h"
#include "platform/rentals/desk_context.h"

// The catalogue set-up paths under /api/industry/:
// - services/<id>/consumables/ (GET, PUT the whole set [{"material", "quantity"}]);
// - items/<id>/units/ (GET, PUT the whole set [{"label", "factor"}]) over the product's
//   "sale_units", which the till reads; a stored label keeps its factor;
// - items/<id>/photos/ (GET, POST {"image_base64"}, PUT {"order"}), photos/<id>/ (PUT a
//   replacement {"operation_id", "revision", "image_base64"}, DELETE); the item's
//   "thumbnail_base64" follows its first (primary) photograph;
// - catalogue-fields/ (GET, POST a new field named by its "id", PUT an existing one with
//   "revision" and "operation_id"); items/<id>/details/ (GET, PUT {"operation_id", "revision",
//   "values"}), values checked against the field's kind.
// Reading needs a member of the business; changing needs its administrator.
class CatalogueEndpoints {
public:
    explicit CatalogueEndpoints(DeskContext context);

    void install();

    // The largest photograph accepted, in bytes.
    static constexpr qint64 PhotoLimit = 2 * 1024 * 1024;

private:
    HttpReply consumables(const HttpRequest &request);
    HttpReply units(const HttpRequest &request);
    HttpReply itemPhotos(const HttpRequest &request);
    HttpReply photo(const HttpRequest &request);
    HttpReply fields(const HttpRequest &request);
    HttpReply details(const HttpRequest &request);

    DeskContext m_desk;
};
