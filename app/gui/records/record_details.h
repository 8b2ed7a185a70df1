#pragma once

#include <QWidget>

#include "base/util/json.h"

// A read-only view of one record, stacked top to bottom in the record's key order: each plain
// value as a row (muted label, selectable value), each list under a bold heading with one item
// per element (maps in a shaded panel), each map under a heading as a nested view. Record ids,
// "id", "business", hash keys and ids that have a readable "_name" twin are left out.
class RecordDetails : public QWidget {
    Q_OBJECT
public:
    explicit RecordDetails(Json record, QWidget *parent = nullptr);

    const Json &record() const { return m_record; }

private:
    void build();

    Json m_record;
};
