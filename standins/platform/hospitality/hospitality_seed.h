#pragma once

#include <QString>

#include "common/json_value.h"
#include "common/record_store.h"
#include "common/sqlite_database.h"

// The sample records of the cafe's tables and kitchen, rooms and production desks: ten tables
// (one closed), two waiters, menu choice groups on "Chicken Burger", orders in every status
// (a ready one with two unpaid "Chapati" lines), the service "Room night", rooms "Lake View 1"
// to "6" with stays in every state, raw materials with stock, the recipes "Mandazi" and
// "Chapati" and 30 completed runs. Ids are derived from names, as the rest of the sample's are.
class HospitalitySeed {
public:
    HospitalitySeed(SqliteDatabase &db, RecordStore &records);

    void addTo(const QString &business, const QString &branchId, const QString &branchName);

private:
    struct Place {
        QString business;
        Json branch;
    };

    Json addGoods(const Place &place, const QString &name, const QString &unit, const QString &price,
                  const QString &cost, const QString &stock);
    Json addService(const Place &place, const QString &name, const QString &price);
    Json product(const Place &place, const QString &name) const;
    // A recorded cash sale of the lines, linked to a desk record under linkKey.
    QString addSale(const Place &place, int number, const Json &lines, const char *linkKey, const QString &linkId,
                    const QString &at);
    void addDining(const Place &place);
    void addRooms(const Place &place);
    void addProduction(const Place &place);
    void insert(const Place &place, const char *kind, Json record);

    SqliteDatabase &m_db;
    RecordStore &m_records;
};
