#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "common/json_value.h"
#include "common/request_scope.h"

// Fills server-made fields of a new record (its owner, opening time, ...) before it is stored.
using CreateHook = std::function<void(Json &record, const RequestScope &scope, const QString &now)>;

// What a collection of one record kind accepts: required fields, fields that hold decimal
// numbers, the fields a list may be filtered by, and whether its list comes as one plain array
// (small kinds such as branches) or in pages.
class CollectionSchema {
public:
    explicit CollectionSchema(QString kind);

    CollectionSchema &plainList();
    CollectionSchema &require(const QStringList &fields);
    CollectionSchema &decimals(const QStringList &fields);
    CollectionSchema &filterBy(const QStringList &fields);
    CollectionSchema &onCreate(CreateHook hook);

    const QString &kind() const { return m_kind; }
    bool paged() const { return m_paged; }
    const QStringList &filters() const { return m_filters; }

    // The refusal for a record body, as {"field": ["message", ...]}; an empty object when the
    // body is acceptable. partial: only the fields present are checked (PATCH).
    Json validate(const Json &record, bool partial) const;
    void prepareNew(Json &record, const RequestScope &scope, const QString &now) const;

private:
    QString m_kind;
    bool m_paged = true;
    QStringList m_required;
    QStringList m_decimals;
    QStringList m_filters;
    CreateHook m_onCreate;
};
