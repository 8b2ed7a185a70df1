#pragma once

#include <QString>

#include <optional>

#include "base/util/compact_list.h"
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
    // A "select" over one of the business's big lists (products, customers) takes its choices
    // from these records instead, through a searchable picker: the option id is the record's
    // "id", its name the record's "name". Never a drop-down of 100,000 entries.
    std::optional<CompactList> records;

    static ActionField text(QString key, QString label, Json initial = Json());
    static ActionField number(QString key, QString label, Json initial = Json());
    static ActionField select(QString key, QString label, Json options, Json initial = Json());
    static ActionField recordSelect(QString key, QString label, CompactList records, Json initial = Json());
    static ActionField boolean(QString key, QString label, Json initial = Json());
    static ActionField dateTime(QString key, QString label, Json initial = Json());

    // "text" and "number" (and any unknown kind) are typed into a text input.
    bool isTyped() const;
};
