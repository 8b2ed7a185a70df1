/*
 * Turns a field key or status value into the text shown for it. A fixed table is consulted first;
 * a key without an entry is split at its underscores and capitalised word by word. The table is
 * built once and then only read, so calls depend on no earlier call and share no changing state.
 */
#include "base/records/record_label.h"

#include <QHash>
#include <QStringList>

namespace {

// The hash is a function-local static, built on the first call. C++ makes that initialisation
// thread-safe, and returning a reference lets a caller compare an iterator from one call with the
// end from another, because both belong to the same object.
const QHash<QString, QString> &fixedLabels()
{
    // Several keys may share a label: "source" and "source_name" both give "From branch", so a
    // label can't be turned back into its key. An entry changes the outcome where the word-by-word
    // form would differ: without one, "sku" would show as "Sku" and "tax_rate" as "Tax Rate".
    static const QHash<QString, QString> labels = {
        {QStringLiteral("sku"), QStringLiteral("Product code")},
        {QStringLiteral("selling_price"), QStringLiteral("Selling price")},
        {QStringLiteral("buying_price"), QStringLiteral("Default buying price")},
        {QStringLiteral("branch_names"), QStringLiteral("Assigned branches")},
        {QStringLiteral("refundable_quantity"), QStringLiteral("Available to return")},
        {QStringLiteral("sale_receipt"), QStringLiteral("Sale receipt")},
        {QStringLiteral("style_code"), QStringLiteral("Style code")},
        {QStringLiteral("colour"), QStringLiteral("Colour")},
        {QStringLiteral("size"), QStringLiteral("Size")},
        {QStringLiteral("display_name"), QStringLiteral("Product variation")},
        {QStringLiteral("minimum_price"), QStringLiteral("Lowest allowed price")},
        {QStringLiteral("bargainable"), QStringLiteral("Discounts allowed")},
        {QStringLiteral("archived"), QStringLiteral("Archived")},
        {QStringLiteral("reorder_level"), QStringLiteral("Low stock alert level")},
        {QStringLiteral("tax_rate"), QStringLiteral("Tax rate (%)")},
        {QStringLiteral("tax_inclusive"), QStringLiteral("Price includes tax")},
        {QStringLiteral("average_cost"), QStringLiteral("Average buying cost")},
        {QStringLiteral("occurred_at"), QStringLiteral("Date and time")},
        {QStringLiteral("created_at"), QStringLiteral("Created")},
        {QStringLiteral("updated_at"), QStringLiteral("Last updated")},
        {QStringLiteral("net"), QStringLiteral("Amount before tax")},
        {QStringLiteral("total"), QStringLiteral("Total amount")},
        {QStringLiteral("cost"), QStringLiteral("Buying cost")},
        {QStringLiteral("source"), QStringLiteral("From branch")},
        {QStringLiteral("destination"), QStringLiteral("To branch")},
        {QStringLiteral("source_name"), QStringLiteral("From branch")},
        {QStringLiteral("destination_name"), QStringLiteral("To branch")},
        {QStringLiteral("user_name"), QStringLiteral("Staff member")},
        {QStringLiteral("actor_name"), QStringLiteral("Staff member")},
        {QStringLiteral("approved_by_name"), QStringLiteral("Approved by")},
        {QStringLiteral("customer_name"), QStringLiteral("Customer")},
        {QStringLiteral("supplier_name"), QStringLiteral("Supplier")},
        {QStringLiteral("device_name"), QStringLiteral("Till")},
        {QStringLiteral("in_transit"), QStringLiteral("On the way")},
        {QStringLiteral("credit_limit"), QStringLiteral("Credit limit")},
        {QStringLiteral("revoked"), QStringLiteral("Access blocked")},
        {QStringLiteral("last_seen"), QStringLiteral("Last connected")},
        {QStringLiteral("lines"), QStringLiteral("Items")},
        {QStringLiteral("batches"), QStringLiteral("Transferred batches")},
        {QStringLiteral("batch_number"), QStringLiteral("Batch number")},
        {QStringLiteral("expires_on"), QStringLiteral("Expiry date")},
        {QStringLiteral("quarantined"), QStringLiteral("Held for inspection")},
        {QStringLiteral("cancelled"), QStringLiteral("Cancelled")},
        {QStringLiteral("payments"), QStringLiteral("Payments")},
        {QStringLiteral("unit_price"), QStringLiteral("Unit price")},
        {QStringLiteral("unit_cost"), QStringLiteral("Buying cost per unit")},
        {QStringLiteral("opening_cash"), QStringLiteral("Opening cash")},
        {QStringLiteral("closing_cash"), QStringLiteral("Closing cash")},
        {QStringLiteral("opened_at"), QStringLiteral("Shift opened")},
        {QStringLiteral("closed_at"), QStringLiteral("Shift closed")},
        {QStringLiteral("active"), QStringLiteral("Access enabled")},
        {QStringLiteral("verified"), QStringLiteral("Payment confirmed")},
        {QStringLiteral("product_name"), QStringLiteral("Product")},
        {QStringLiteral("branch_name"), QStringLiteral("Branch")},
    };
    return labels;
}

// The first character upper-cased, a surrogate pair counting as one character.
QString capitalised(const QString &word)
{
    // Empty words do occur, from a leading, trailing or doubled underscore, and at(0) needs at
    // least one character.
    if (word.isEmpty())
        return word;
    // Counted in UTF-16 units: 2 for a surrogate pair, otherwise 1. Cutting a pair in half would
    // keep toUpper() from seeing the whole character.
    const qsizetype first = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
    // The rest keeps its case, so "taxID" becomes "TaxID". It is cut from the original word
    // because upper-casing may lengthen the first part.
    return word.left(first).toUpper() + word.mid(first);
}

}  // namespace

QString recordLabel(const QString &key)
{
    // The lookup is exact and case-sensitive: "SKU" misses the "sku" entry and takes the path
    // below, which leaves it as "SKU".
    const auto fixed = fixedLabels().constFind(key);
    if (fixed != fixedLabels().constEnd())
        return fixed.value();
    // Works on a copy because replace() edits in place. Empty parts are kept, so "a__b" splits
    // into "a", "" and "b" and comes out as "A  B" with both blanks; an empty key gives an empty
    // label.
    QStringList words = QString(key).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '));
    for (QString &word : words)
        word = capitalised(word);
    return words.join(QLatin1Char(' '));
}
