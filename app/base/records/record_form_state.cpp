/*
 * Keeps the inputs of a create or edit form for simple records and builds the request body and
 * path from them. A field table per kind drives both: the constructor fills texts and switches
 * from it, and body() walks it again to collect them. Expenses add a branch choice, new products
 * an optional opening stock. The outcome of a save comes back through refused(), failed() or
 * succeeded(), which share the saving flag, the error text and the mark that a create may already
 * be stored.
 */
#include "base/records/record_form_state.h"

#include "base/records/exact_decimal.h"
#include "base/util/app_error.h"
#include "base/net/http_address.h"
#include "base/util/page_label.h"

// Begins with a line break, as it is appended directly to an error text.
const QString RecordFormState::MaybeSavedNote = QStringLiteral(
    "\nThe record may already be saved. Refresh the list and check it before saving again.");

namespace {

using Field = RecordFormState::Field;

Field textField(const char *key, const char *description)
{
    return Field{QString::fromLatin1(key), QString::fromUtf8(description), false, false};
}

Field toggle(const char *key)
{
    return Field{QString::fromLatin1(key), QString(), true, false};
}

}  // namespace

// The keys are both the names read from a record and the names sent in the body, so they must
// match the platform's. The order is that of the list. An unknown kind gives an empty list, which
// serves() takes as not supported.
QList<Field> RecordFormState::fieldsOf(const QString &kind)
{
    if (kind == QLatin1String("products"))
        return {textField("sku", "SKU"),
                textField("name", "Name"),
                textField("style_code", "Shared style code (optional)"),
                textField("size", "Size (optional)"),
                textField("colour", "Colour (optional)"),
                textField("barcode", "Barcode"),
                textField("category", "Category"),
                textField("brand", "Brand"),
                textField("variant", "Variant"),
                textField("unit", "Unit"),
                textField("selling_price", "Selling price"),
                textField("buying_price", "Buying price per unit"),
                textField("minimum_price", "Minimum price"),
                textField("reorder_level", "Low stock alert level (quantity)"),
                toggle("bargainable"),
                toggle("archived"),
                textField("tax_rate", "Tax rate"),
                toggle("tax_inclusive")};
    if (kind == QLatin1String("branches"))
        return {textField("name", "Branch name")};
    if (kind == QLatin1String("customers"))
        return {textField("name", "Name"), textField("phone", "Phone"), textField("email", "Email"),
                textField("credit_limit", "Credit limit")};
    if (kind == QLatin1String("suppliers"))
        return {textField("name", "Name"), textField("phone", "Phone"), textField("email", "Email")};
    if (kind == QLatin1String("expenses"))
        return {Field{QStringLiteral("branch"), QString(), false, true}, textField("category", "Category"),
                textField("description", "Description"), textField("amount", "Amount")};
    if (kind == QLatin1String("approvals"))
        return {textField("product", "Product UUID"), textField("price", "Approved price"), textField("reason", "Reason")};
    return {};
}

bool RecordFormState::serves(const QString &kind)
{
    return !fieldsOf(kind).isEmpty();
}

// m_fields is made from m_kind, so m_kind must be declared first. Branches that are no array are
// replaced by an empty one, which lets later code loop and index without checking.
RecordFormState::RecordFormState(QString kind, std::optional<Json> record, Json branches,
                                 std::optional<QString> sessionBranch)
    : m_kind(std::move(kind)), m_record(std::move(record)), m_fields(fieldsOf(m_kind)),
      m_branches(branches.is_array() ? std::move(branches) : Json::array())
{
    for (const Field &field : m_fields) {
        const Json &value = m_record ? json::at(*m_record, json::toStd(field.key).c_str()) : Json();
        if (field.isSwitch) {
            // A new record starts with its switches off, except tax_inclusive. In an edit only a
            // boolean true turns a switch on.
            m_switches.insert(field.key, m_record ? value.is_boolean() && value.get<bool>()
                                                  : field.key == QLatin1String("tax_inclusive"));
        } else if (!field.isBranchChoice) {
            // A null in an existing record gets the same start as a new one: "piece" for the unit,
            // "0" for buying price and tax rate, otherwise empty.
            QString initial;
            if (m_record && !value.is_null())
                initial = json::text(value);
            else if (field.key == QLatin1String("unit"))
                initial = QStringLiteral("piece");
            else if (field.key == QLatin1String("buying_price") || field.key == QLatin1String("tax_rate"))
                initial = QStringLiteral("0");
            m_texts.insert(field.key, initial);
        }
    }
    const bool oneBranch = m_branches.size() == 1;
    const QString onlyBranch = oneBranch ? json::textAt(m_branches.at(0), "id") : QString();
    if (m_kind == QLatin1String("expenses")) {
        // An edit starts from the record's own branch, a new expense from the session's.
        std::optional<QString> start = m_record ? std::optional(json::textAt(*m_record, "branch")) : sessionBranch;
        // A branch that is not in the loaded list is dropped. A new expense then takes the only
        // branch if there is just one; an edit is left without a choice, so it is never moved to
        // another branch unnoticed.
        if (!start || !branchLoaded(*start))
            start = creating() && oneBranch ? std::optional(onlyBranch) : std::nullopt;
        m_expenseBranch = start;
    }
    if (oneBranch)
        m_openingBranch = onlyBranch;
}

// Tells whether the branch list matters: for each expense, and for a product only while creating,
// when opening stock needs one.
bool RecordFormState::needsBranches() const
{
    return m_kind == QLatin1String("expenses") || (creating() && m_kind == QLatin1String("products"));
}

bool RecordFormState::branchLoaded(const QString &id) const
{
    for (const Json &branch : m_branches) {
        if (json::textAt(branch, "id") == id)
            return true;
    }
    return false;
}

QString RecordFormState::title() const
{
    return (creating() ? QStringLiteral("Add ") : QStringLiteral("Edit ")) + label(m_kind);
}

QString RecordFormState::note() const
{
    if (m_kind != QLatin1String("products"))
        return QString();
    return QStringLiteral("Buying price is the default for your next stock entry. Profit uses the actual average "
                          "buying cost of received stock; changing this default does not change past sales.");
}

// Switches always go out, on or off, while empty texts are left out altogether. Text made only of
// spaces is not empty and is sent. Throws AppError when a branch or the opening quantity is not
// acceptable.
Json RecordFormState::body() const
{
    Json body = Json::object();
    for (const Field &field : m_fields) {
        if (field.isSwitch)
            body[json::toStd(field.key)] = m_switches.value(field.key);
    }
    if (m_kind == QLatin1String("expenses")) {
        // Checked against the loaded list again, so an id that is not in it is refused, not sent.
        if (!m_expenseBranch || !branchLoaded(*m_expenseBranch))
            throw AppError(QStringLiteral("Choose a branch for this expense."));
        body["branch"] = json::toStd(*m_expenseBranch);
    }
    for (const Field &field : m_fields) {
        if (field.isSwitch || field.isBranchChoice)
            continue;
        // Sent exactly as typed: the platform reads numbers from text and decides on blanks.
        const QString typed = m_texts.value(field.key);
        if (!typed.isEmpty())
            body[json::toStd(field.key)] = json::toStd(typed);
    }
    if (offersOpeningStock() && m_openingStock) {
        if (!m_openingBranch)
            throw AppError(QStringLiteral("Choose a branch for opening stock."));
        // Unlike the other numbers, this one is read here and sent in plain form: "1e2" goes out
        // as "100", while "0", "-1" and "abc" are refused.
        const std::optional<Decimal> quantity = exact_decimal::read(m_openingQuantity);
        if (!quantity || quantity->sign() <= 0)
            throw AppError(QStringLiteral("Opening stock quantity must be greater than zero."));
        body["opening_stock"] = Json{{"branch", json::toStd(*m_openingBranch)},
                                     {"quantity", json::toStd(exact_decimal::plain(*quantity))}};
    }
    return body;
}

// An edit takes the id from the record, so m_record must be set whenever creating() is false.
QString RecordFormState::path() const
{
    if (creating())
        return http::apiPath({m_kind});
    return http::apiPath({m_kind, json::textAt(*m_record, "id")});
}

// Leaves the mark of an earlier failed() as it is, so the warning stays when a refusal follows a
// create whose result is unknown.
void RecordFormState::refused(const QString &text)
{
    m_saving = false;
    m_error = m_mayAlreadyBeSaved ? text + MaybeSavedNote : text;
}

// Sets the mark anew with each failure. A create that ends without a status or with 503 turns it
// on; a later 400 turns it off again, and so does any failed edit.
void RecordFormState::failed(const QString &text, std::optional<int> status)
{
    m_saving = false;
    // Only a create can be doubled: an edit sent twice leaves the same record. A definite answer
    // (below 500) says this create was not saved.
    if (creating() && (!status || *status >= 500))
        m_mayAlreadyBeSaved = true;
    else
        m_mayAlreadyBeSaved = false;
    m_error = m_mayAlreadyBeSaved ? text + MaybeSavedNote : text;
}

// Clears the mark too, so a later error does not carry a warning from before this success.
void RecordFormState::succeeded()
{
    m_saving = false;
    m_mayAlreadyBeSaved = false;
    m_error.clear();
}
