#pragma once

#include <QList>
#include <QString>

#include "common/json_value.h"
#include "common/record_store.h"

// Where the catalogue set-up keeps its records, shared by the endpoints and the seed.
namespace catalogue_store {

inline const QString Photos = QStringLiteral("catalogue_photos");
inline const QString Fields = QStringLiteral("catalogue_fields");
inline const QString Details = QStringLiteral("catalogue_details");
inline const QString Consumables = QStringLiteral("service_consumables");

// Every record of a kind, in the order stored.
QList<Json> all(const RecordStore &records, const QString &business, const QString &kind);
// The item's photographs, primary first.
QList<Json> photosOf(const RecordStore &records, const QString &business, const QString &item);
// Copies the primary photograph's thumbnail into the product record (null without photographs),
// moving the product's revision on when it changed.
void syncThumbnail(RecordStore &records, const QString &business, const QString &item);

}  // namespace catalogue_store
