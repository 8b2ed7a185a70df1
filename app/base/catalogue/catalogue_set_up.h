#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/util/compact_list.h"
#include "base/util/json.h"

class Api;

// The catalogue studio's item set-up requests that freeze nothing: a new service, the consumed
// materials of a service and the selling units of a stock product. Each builds its body from
// what was typed, sends it once and lets a failure reach the studio's error line.
namespace catalogue_set_up {

// POST /api/products/ of a new service; nothing while a trimmed input is empty. The price goes
// as typed (trimmed): the platform validates it.
std::optional<Json> newServiceBody(const QString &name, const QString &sku, const QString &price);
QCoro::Task<> createService(std::shared_ptr<Api> api, Json body);

QString consumablesPath(const QString &serviceId);
QString unitsPath(const QString &itemId);

// The items a service can consume: stock products that are not archived, in list order. Made on
// a worker (the list may hold a hundred thousand records).
QCoro::Task<CompactList> materialsOf(CompactList items);

// Material id -> the stored quantity's text form, the first entry of each material winning.
QHash<QString, QString> storedQuantities(const Json &entries);
// The PUT body: [{"material", "quantity"}] for every material, in list order, whose trimmed
// quantity is not empty. Quantities of materials not in the list (archived since) are dropped.
Json consumablesBody(const CompactList &materials, const QHash<QString, QString> &quantities);
QCoro::Task<> saveConsumables(std::shared_ptr<Api> api, QString serviceId, Json body);

// One row of the selling units dialog.
struct SellingUnitRow {
    QString label;
    QString factor;
};
QList<SellingUnitRow> sellingUnitRows(const Json &units);
// The PUT body: [{"label", "factor"}] for every row whose trimmed name is not empty, both
// trimmed, the factor otherwise exactly as typed (empty when left blank).
Json sellingUnitsBody(const QList<SellingUnitRow> &rows);
QCoro::Task<> saveSellingUnits(std::shared_ptr<Api> api, QString itemId, Json body);

}  // namespace catalogue_set_up
