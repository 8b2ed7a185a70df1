#pragma once

#include <QString>

#include "base/util/json.h"

// One field of a business action form (businessActionForm): the key of its value, the label
// shown with its control, its kind, its starting value and, for a choice, its options.
//
//     const QList<ActionField> fields = {
//         ActionField::select("customer", "Customer", customerOptions, ""),
//         ActionField::number("amount", "Amount"),
//         ActionField::boolean("notify", "Send a receipt by SMS", true),
//         ActionField::dateTime("due_at", "Due"),
//     };
struct ActionField {
    QString key;
    QString label;
    // "text", "number", "select", "boolean" or "datetime"; any other kind behaves as "text".
    QString kind = QStringLiteral("text");
    // The starting value; null when none was given.
    Json initial;
    // The choices of a "select": a list of maps with "id" and "name".
    Json options = Json::array();

    static ActionField text(QString key, QString label, Json initial = Json());
    static ActionField number(QString key, QString label, Json initial = Json());
    static ActionField select(QString key, QString label, Json options, Json initial = Json());
    static ActionField boolean(QString key, QString label, Json initial = Json());
    static ActionField dateTime(QString key, QString label, Json initial = Json());

    // "text" and "number" (and any unknown kind) are typed into a text input.
    bool isTyped() const;
};
