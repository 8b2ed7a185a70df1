/*
 * Registers the platform's record kinds with the collection service, one schema for each kind. A
 * schema is built by chained calls that name the required fields, the decimal fields and the
 * fields a list can be filtered by; a kind that needs none of these leaves the call out. Only
 * shifts add a creation hook here, because part of a shift comes from the signed-in user and the
 * clock and not from the request body.
 */
#include "platform_collections.h"

#include "serial_unit_list.h"

void PlatformCollections::addTo(CollectionService &service)
{
    service.add(CollectionSchema(QStringLiteral("branches")).plainList().require({QStringLiteral("name")}));
    service.add(CollectionSchema(QStringLiteral("devices"))
                    .plainList()
                    .require({QStringLiteral("name"), QStringLiteral("branch")})
                    .filterBy({QStringLiteral("branch")}));
    // The price rules build on these fields: PricingEndpoints::approve() accepts only products
    // whose item_kind is "goods" and refuses a unit price below minimum_price.
    service.add(CollectionSchema(QStringLiteral("products"))
                    .require({QStringLiteral("name"), QStringLiteral("selling_price")})
                    .decimals({QStringLiteral("selling_price"), QStringLiteral("cost_price"),
                               QStringLiteral("minimum_price"), QStringLiteral("tax_rate"),
                               QStringLiteral("buying_price"), QStringLiteral("reorder_level")})
                    .filterBy({QStringLiteral("category"), QStringLiteral("item_kind"),
                               QStringLiteral("sku"), QStringLiteral("barcode")}));
    service.add(CollectionSchema(QStringLiteral("stock"))
                    .require({QStringLiteral("product"), QStringLiteral("branch"), QStringLiteral("quantity")})
                    .decimals({QStringLiteral("quantity"), QStringLiteral("reorder_level")})
                    .filterBy({QStringLiteral("product"), QStringLiteral("branch")}));
    service.add(CollectionSchema(QStringLiteral("customers"))
                    .require({QStringLiteral("name")})
                    .decimals({QStringLiteral("balance"), QStringLiteral("credit_limit")})
                    .filterBy({QStringLiteral("phone")}));
    // A shift belongs to the user who opens it and starts open; the platform fills both in.
    service.add(CollectionSchema(QStringLiteral("shifts"))
                    .require({QStringLiteral("branch")})
                    .decimals({QStringLiteral("opening_cash"), QStringLiteral("closing_cash")})
                    .filterBy({QStringLiteral("branch"), QStringLiteral("user")})
                    .onCreate([](Json &record, const RequestScope &scope, const QString &now) {
                        // Assigned without looking at what the body holds, so a client cannot open
                        // a shift in another user's name. The id and username are the ones
                        // PlatformCaller::scope() puts into the actor; a missing one becomes null.
                        record["user"] = scope.actor.value("id", Json());
                        record["user_name"] = scope.actor.value("username", Json());
                        // The client may state the opening cash: "50.00" in the body stays, and
                        // only an absent field becomes "0.00".
                        if (!record.contains("opening_cash"))
                            record["opening_cash"] = "0.00";
                        // Both times are overwritten as well, so a new shift cannot arrive already
                        // closed or dated by the client.
                        record["opened_at"] = now.toStdString();
                        record["closed_at"] = nullptr;
                    }));
    service.add(CollectionSchema(QStringLiteral("sales"))
                    .require({QStringLiteral("lines")})
                    .decimals({QStringLiteral("cash_tendered")})
                    .filterBy({QStringLiteral("branch"), QStringLiteral("shift"), QStringLiteral("customer")}));
    service.add(CollectionSchema(QStringLiteral("suppliers")).require({QStringLiteral("name")}));
    // These four kinds share one schema, with no required or decimal fields. The names are plain
    // char pointers here, so they need fromLatin1; QStringLiteral works only on literals.
    for (const char *kind : {"purchases", "transfers", "refunds", "approvals"})
        service.add(CollectionSchema(QString::fromLatin1(kind)).filterBy({QStringLiteral("branch")}));
    service.add(CollectionSchema(QStringLiteral("expenses"))
                    .decimals({QStringLiteral("amount")})
                    .filterBy({QStringLiteral("branch")}));
    service.add(CollectionSchema(QStringLiteral("staff")).plainList());
    service.add(SerialUnitList::schema());
}
