#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "base/util/compact_list.h"
#include "base/util/json.h"

// One field of a business action form (businessActionForm): the key of its value, the label
// shown with its control, its kind, its starting value and, for a choice, its options.
//
//     const QList<ActionField> fields = {
//         ActionField::customerSelect("customer", "Customer", session.customers()),
//         ActionField::select("method", "Payment method", methodOptions, "cash"),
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
    // "id", its name the record's "name" (or recordLabel's text). Never a drop-down of 100,000
    // entries.
    std::optional<CompactList> records;
    // The kind of those records, "products" or "customers": what the picker says while none is
    // chosen and what its search offers.
    QString recordKind;
    // How the picker shows a record, when not by its "name".
    std::function<QString(const Json &record)> recordLabel;
    // When set, choosing no record is a choice of its own, offered under this text; its value is
    // "" (the field's initial value "" shows it as chosen).
    QString noRecord;

    static ActionField text(QString key, QString label, Json initial = Json());
    static ActionField number(QString key, QString label, Json initial = Json());
    static ActionField select(QString key, QString label, Json options, Json initial = Json());
    // A choice of one product or customer out of the business's list (see records).
    static ActionField productSelect(QString key, QString label, CompactList products, Json initial = Json());
    static ActionField customerSelect(QString key, QString label, CompactList customers, Json initial = Json());
    static ActionField boolean(QString key, QString label, Json initial = Json());
    static ActionField dateTime(QString key, QString label, Json initial = Json());

    // The same field offering "no record" under text / showing its records by label.
    ActionField withNoRecord(QString text) &&;
    ActionField withRecordLabel(std::function<QString(const Json &record)> label) &&;

    // "text" and "number" (and any unknown kind) are typed into a text input.
    bool isTyped() const;
};
