/*
 * Turns one row of the sync queue into a small JSON summary, and a summary into lines of text.
 * queuedOperationDetails() reads the row's "command" object, lets addRecordLines() collect one
 * line for each stock or sale record it lists, and stores the results under fixed keys.
 * queuedItemText() reads those same keys back and skips a line whose value is null, so a key
 * renamed in one function must be renamed in the other. Nothing is kept between calls.
 */
#include "base/store/sync_diagnostics.h"

#include <QStringList>

#include "base/util/format_error.h"

namespace {

// A value in its text form; a missing value (or null) reads "null".
QString valueText(const Json &object, const char *key)
{
    const Json &value = json::at(object, key);
    return value.is_null() ? QStringLiteral("null") : json::text(value);
}

// The first of the keys that holds a value, or the fallback.
QString firstPresent(const Json &object, std::initializer_list<const char *> keys, const QString &fallback)
{
    // A key that is present but null counts as absent, so the search goes on to the next key and
    // in the end to the fallback.
    for (const char *key : keys) {
        const Json &value = json::at(object, key);
        if (!value.is_null())
            return json::text(value);
    }
    return fallback;
}

// Expects entries shaped {"model", "pk", "fields"}. An entry of another model, or one whose
// "fields" is not an object, adds no line and stops nothing. For example, a "before" entry of
// model "pos.stock" with pk 5, product 3, branch 1 and quantity 10 gives "before stock 5: product
// 3, branch 1, quantity 10".
void addRecordLines(const Json &command, const char *list, QStringList &lines)
{
    const Json &entries = json::at(command, list);
    if (!entries.is_array())
        return;
    const QString name = QString::fromLatin1(list);
    for (const Json &entry : entries) {
        const Json &fields = json::at(entry, "fields");
        if (!fields.is_object())
            continue;
        const QString model = json::textAt(entry, "model");
        const QString pk = valueText(entry, "pk");
        if (model == QLatin1String("pos.stock")) {
            lines.append(name + QStringLiteral(" stock ") + pk + QStringLiteral(": product ")
                         + valueText(fields, "product") + QStringLiteral(", branch ")
                         + valueText(fields, "branch") + QStringLiteral(", quantity ")
                         + valueText(fields, "quantity"));
        } else if (model == QLatin1String("pos.sale")) {
            // The receipt may stand under either of two names, and "receipt" wins when both hold a
            // value.
            const QString notSupplied = QStringLiteral("not supplied");
            lines.append(name + QStringLiteral(" sale ") + pk + QStringLiteral(": receipt ")
                         + firstPresent(fields, {"receipt", "receipt_number"}, notSupplied)
                         + QStringLiteral(", total ") + firstPresent(fields, {"total"}, notSupplied));
        }
    }
}

}  // namespace

Json queuedOperationDetails(const Json &row)
{
    const Json &command = json::at(row, "command");
    if (!command.is_object())
        throw FormatError(QStringLiteral("A queued operation of the local workspace could not be read."));

    QStringList lines;
    // Both calls append to the same list, so the "before" records come ahead of the "created" ones
    // in the diagnostic.
    addRecordLines(command, "before", lines);
    addRecordLines(command, "created", lines);

    Json details = Json::object();
    details["id"] = json::at(command, "id");
    details["description"] = json::toStd(json::textAt(command, "method") + QLatin1Char(' ')
                                         + json::textAt(command, "path"));
    details["occurred_at"] = json::at(command, "occurred_at");
    // The key is left out rather than stored as empty text: queuedItemText() tests for null, and
    // an empty string would add a blank line to the card.
    if (!lines.isEmpty())
        details["diagnostic"] = json::toStd(lines.join(QLatin1Char('\n')));
    const Json &error = json::at(row, "error");
    // A value that is not a string becomes null, which queuedItemText() shows as "Pending
    // acknowledgement".
    details["error"] = error.is_string() ? error : Json();
    return details;
}

QString queuedItemText(const Json &item)
{
    QStringList lines;
    if (const Json &description = json::at(item, "description"); !description.is_null())
        lines.append(json::text(description));
    if (const Json &occurredAt = json::at(item, "occurred_at"); !occurredAt.is_null())
        lines.append(QStringLiteral("Recorded: ") + json::text(occurredAt));
    if (const Json &diagnostic = json::at(item, "diagnostic"); !diagnostic.is_null())
        lines.append(json::text(diagnostic));
    if (const Json &error = json::at(item, "error"); !error.is_null())
        lines.append(QStringLiteral("Sync error: ") + json::text(error));
    else
        lines.append(QStringLiteral("Pending acknowledgement"));
    return lines.join(QLatin1Char('\n'));
}
