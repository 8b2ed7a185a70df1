/*
 * Reads catalogue records from the store and keeps a product's thumbnail in step with its
 * photographs. The thumbnail comes from the same filtered and sorted list that photosOf returns,
 * so a caller that adds, moves or deletes a photograph has to store that change before calling
 * syncThumbnail.
 */
#include "platform/catalogue/catalogue_store.h"

#include <algorithm>

namespace catalogue_store {

QList<Json> all(const RecordStore &records, const QString &business, const QString &kind)
{
    return records.list(business, kind, {}, 0, 1000000);
}

QList<Json> photosOf(const RecordStore &records, const QString &business, const QString &item)
{
    QList<Json> photos = records.list(business, Photos, {{QStringLiteral("item"), item}}, 0, 1000000);
    // A deleted photograph stays in the store with a flag; a record without the flag counts as
    // present.
    photos.removeIf([](const Json &photo) { return photo.value("deleted", false) == Json(true); });
    // Equal positions keep their stored order, and a missing position sorts as 0.
    std::stable_sort(photos.begin(), photos.end(), [](const Json &a, const Json &b) {
        return a.value("position", 0LL) < b.value("position", 0LL);
    });
    return photos;
}

void syncThumbnail(RecordStore &records, const QString &business, const QString &item)
{
    std::optional<Json> product = records.find(business, QStringLiteral("products"), item);
    if (!product)
        return;
    const QList<Json> photos = photosOf(records, business, item);
    const Json thumbnail = photos.isEmpty() ? Json() : photos.first().value("thumbnail_base64", Json());
    // A missing field also reads as null, so the contains test makes sure the field gets written
    // once even without photographs.
    if (product->value("thumbnail_base64", Json()) == thumbnail && product->contains("thumbnail_base64"))
        return;
    (*product)["thumbnail_base64"] = thumbnail;
    (*product)["revision"] = product->value("revision", 0LL) + 1;
    records.replace(business, QStringLiteral("products"), item, *product);
}

}  // namespace catalogue_store
