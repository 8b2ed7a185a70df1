#pragma once

#include <QHash>
#include <QString>

#include "common/json_value.h"
#include "common/record_store.h"

// A sale as the back office reads it. The till posts a sale with its lines as product, quantity
// and price; the platform answers it with what it knows besides: the branch's name and the
// total, and for one sale also each line's id, description, the quantity still available to
// return, its sold serial units ({id, serial}) and warranties.
namespace sale_view {

// The id of a sale's line; lines posted without one get an id made from the sale and position.
QString lineId(const QString &saleId, qsizetype position, const Json &line);

// For the list: the branch's name and the total.
Json summary(const Json &sale, const RecordStore &records, const QString &business);
// For one sale: the summary and the lines of a refund form.
Json detail(const Json &sale, const RecordStore &records, const QString &business);

// The quantities already returned, by sale line id, over every refund of the sale.
QHash<QString, QString> returned(const QString &saleId, const RecordStore &records, const QString &business);

}  // namespace sale_view
