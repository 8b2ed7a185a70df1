/*
 * Holds the inputs of one stock, refund or staff operation, turns them into a request body and
 * sends it. The constructor fixes the kind, the operation id and the write policy, and the kind
 * then selects the labels, the body, the method and the path. Input methods change the public
 * fields only while nothing is locked. Saving passes payload() to the shared WriteRequest, which
 * also answers whether the form is saving, locked or holding a body for retry. Input checks sit in
 * the payload builders, which throw AppError at the first input they refuse.
 */
#include "base/records/operation_form_state.h"

#include <QSet>
#include <QUuid>

#include <algorithm>

#include "base/records/exact_decimal.h"
#include "base/records/record_format.h"
#include "base/util/compact_list_builder.h"
#include "base/net/api.h"
#include "base/util/app_error.h"
#include "base/net/http_address.h"

// Starts with a line break because save() appends it directly to the described error, so it shows
// on a line of its own.
const QString OperationFormState::UncertainNote = QStringLiteral(
    "\nThe outcome is uncertain. Retry this same request to confirm it. Check the records before starting another entry.");

namespace {

QString newKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Only a JSON boolean true counts. The text "true", the number 1 and null all give false, so the
// tracking flags and the active state never rest on a loose conversion.
bool isTrue(const Json &record, const char *key)
{
    const Json &value = json::at(record, key);
    return value.is_boolean() && value.get<bool>();
}

// Blank lines and outer spaces are dropped: "A1", an empty line and " B2 " give two entries, A1
// and B2. Repeats are kept, so callers that need unique entries check that themselves.
QStringList splitLines(const QString &text)
{
    QStringList out;
    for (const QString &part : text.split(QLatin1Char('\n'))) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

// Sorting makes the list independent of the order in which the boxes were ticked. The order is
// that of text, so "10" comes before "9". Anything but an array gives an empty array, and
// duplicates stay.
Json sortedIds(const Json &set)
{
    QStringList ids;
    if (set.is_array()) {
        for (const Json &id : set)
            ids.append(json::text(id));
    }
    std::sort(ids.begin(), ids.end());
    Json out = Json::array();
    for (const QString &id : ids)
        out.push_back(json::toStd(id));
    return out;
}

// Being noreturn, it lets the payload builders use an optional straight after its check without an
// else branch.
[[noreturn]] void refuse(const QString &text)
{
    throw AppError(text);
}

}  // namespace

// Also the register of known kinds: isKind() takes an empty list to mean unknown, so a new kind
// must name at least one lookup here. The names must match the keys of the lookups given to the
// constructor.
QStringList OperationFormState::lookupsOf(const QString &kind)
{
    if (kind == QLatin1String("opening"))
        return {QStringLiteral("branches"), QStringLiteral("products")};
    if (kind == QLatin1String("restock") || kind == QLatin1String("purchases"))
        return {QStringLiteral("branches"), QStringLiteral("products"), QStringLiteral("suppliers")};
    if (kind == QLatin1String("adjust"))
        return {QStringLiteral("stock")};
    if (kind == QLatin1String("refunds"))
        return {QStringLiteral("sales")};
    if (kind == QLatin1String("staff"))
        return {QStringLiteral("branches")};
    return {};
}

bool OperationFormState::isKind(const QString &kind)
{
    return !lookupsOf(kind).isEmpty();
}

// The initialisers of m_record and m_request read m_kind, not the moved-from parameter, so m_kind
// must stay declared before them. A record is kept for staff only; for the other kinds it is
// dropped, and they always create. The operation id is made once here and goes into each body
// built later, so a corrected attempt is still the same operation.
OperationFormState::OperationFormState(QString kind, QHash<QString, CompactList> lookups, std::optional<Json> record,
                                       DescribeFunction describe)
    : m_kind(std::move(kind)), m_lookups(std::move(lookups)),
      m_record(m_kind == QLatin1String("staff") ? std::move(record) : std::nullopt), m_describe(std::move(describe)),
      m_operationId(newKey()),
      m_request(WriteRequest::create(m_kind == QLatin1String("staff") ? WritePolicy::ReleaseAlways
                                                                      : WritePolicy::ReleaseOnDefiniteAnswer))
{
    // The form starts with one empty row, and removeRow() never takes the last one. The opening
    // body depends on this, as it reads the first line without a check.
    rows.append(ItemRow{std::nullopt, QStringLiteral("1"), QString(), std::nullopt, std::nullopt, std::nullopt,
                        newKey(), newKey()});
    // With exactly one branch there is nothing to choose, so it is preselected. With none or
    // several the choice stays empty and receivingPayload() refuses until one is made.
    const CompactList branches = lookup(QStringLiteral("branches"));
    if (branches.size() == 1)
        chosenBranch = branches[0].id();
    // Only a staff edit gets here with a record. Its role, state and branches replace the
    // defaults, and staffPayload() later sends them back together with the changes.
    if (m_record) {
        role = json::textAt(*m_record, "role");
        active = isTrue(*m_record, "active");
        const Json &assigned = json::at(*m_record, "branches");
        if (assigned.is_array()) {
            for (const Json &branch : assigned)
                assignedBranches.append(json::text(branch));
        }
    }
    // Filtered once, as the lookups do not change afterwards. rowProduct() searches only this
    // list, so an archived product or a service is refused even if its id is put in a row.
    m_receivable = CompactListBuilder::kept(lookup(QStringLiteral("products")), [](const CompactRecord &product) {
        return !product.isTrue("archived") && product.text("item_kind") != QLatin1String("service");
    });
}

// An unknown or unloaded name gives a default-made list, not an error.
CompactList OperationFormState::lookup(const QString &name) const
{
    return m_lookups.value(name);
}

bool OperationFormState::purchasing() const
{
    return m_kind == QLatin1String("purchases") || m_kind == QLatin1String("restock");
}

// Staff is the fallthrough, and only there does the presence of a record change the title.
QString OperationFormState::title() const
{
    if (m_kind == QLatin1String("opening"))
        return QStringLiteral("Add opening stock");
    if (m_kind == QLatin1String("restock"))
        return QStringLiteral("Receive new stock");
    if (m_kind == QLatin1String("purchases"))
        return QStringLiteral("Record a purchase");
    if (m_kind == QLatin1String("adjust"))
        return QStringLiteral("Adjust stock");
    if (m_kind == QLatin1String("refunds"))
        return QStringLiteral("Refund a sale");
    return m_record ? QStringLiteral("Edit staff access") : QStringLiteral("Add staff member");
}

QString OperationFormState::confirmBaseLabel() const
{
    if (m_kind == QLatin1String("restock"))
        return QStringLiteral("Receive stock");
    if (m_kind == QLatin1String("purchases"))
        return QStringLiteral("Save draft");
    return QStringLiteral("Save");
}

// Saving is tested first, so a retry in progress shows as saving, not as another offer to retry.
QString OperationFormState::confirmLabel() const
{
    if (saving())
        return QStringLiteral("Saving…");
    if (holdsFrozen())
        return QStringLiteral("Retry same request");
    return confirmBaseLabel();
}

QString OperationFormState::receivingNote() const
{
    if (m_kind == QLatin1String("opening"))
        return QStringLiteral("Use only for stock already owned before using this system. Opening stock is recorded "
                              "once per product at each branch.");
    if (m_kind == QLatin1String("restock"))
        return QStringLiteral("Save receives this stock now and records the purchase. Average buying cost updates "
                              "automatically.");
    return QStringLiteral("Save creates a purchase draft. Open the purchase and choose Receive stock when the delivery "
                          "arrives.");
}

// No choice and an id that is not receivable both give nothing, and receivingPayload() refuses
// both with the same text.
std::optional<Json> OperationFormState::rowProduct(const ItemRow &row) const
{
    if (!row.product)
        return std::nullopt;
    if (const std::optional<CompactRecord> product = m_receivable.find(*row.product))
        return product->json();
    return std::nullopt;
}

QString OperationFormState::productText(const Json &product)
{
    return productChoiceText(product);
}

QString OperationFormState::stockText(const Json &stock)
{
    return json::textAt(stock, "product_name") + QStringLiteral(" · ") + json::textAt(stock, "branch_name")
           + QStringLiteral(" · ") + recordValue(QStringLiteral("quantity"), json::at(stock, "quantity"))
           + QStringLiteral(" in stock");
}

QString OperationFormState::saleText(const Json &sale)
{
    return json::textAt(sale, "receipt") + QStringLiteral(" · ") + json::textAt(sale, "branch_name")
           + QStringLiteral(" · ") + recordValue(QStringLiteral("total"), json::at(sale, "total"))
           + QStringLiteral(" · ") + recordValue(QStringLiteral("occurred_at"), json::at(sale, "occurred_at"));
}

// Serials, batch and expiry belong to the former product and are cleared so they cannot be sent
// with the new one. The quantity is kept. The new product's buying price becomes the cost, or "0"
// when it has none.
void OperationFormState::chooseProduct(qsizetype index, const QString &productId)
{
    if (index < 0 || index >= rows.size() || locked())
        return;
    ItemRow &row = rows[index];
    row.product = productId;
    row.serialText.reset();
    row.batchNumber.reset();
    row.expiresOn.reset();
    row.batchKey = newKey();
    const std::optional<Json> product = rowProduct(row);
    const Json &price = product ? json::at(*product, "buying_price") : Json();
    row.unitCost = price.is_null() ? QStringLiteral("0") : json::text(price);
    row.costKey = newKey();
}

// Only purchases and restock may have several rows. Opening stock keeps a single row because its
// body has room for one product.
void OperationFormState::addRow()
{
    if (locked() || !purchasing())
        return;
    rows.append(ItemRow{std::nullopt, QStringLiteral("1"), QString(), std::nullopt, std::nullopt, std::nullopt,
                        newKey(), newKey()});
}

void OperationFormState::removeRow(qsizetype index)
{
    if (locked() || rows.size() <= 1 || index < 0 || index >= rows.size())
        return;
    rows.removeAt(index);
}

// The count was made for the former stock item, so it is emptied with each choice and must be
// entered again.
void OperationFormState::chooseStock(const QString &stockId)
{
    if (locked())
        return;
    chosenStock = stockId;
    countedQuantity.clear();
}

// Removing before appending keeps each branch at most once, even when it is switched on twice.
void OperationFormState::toggleBranch(const QString &branchId, bool on)
{
    if (locked())
        return;
    assignedBranches.removeAll(branchId);
    if (on)
        assignedBranches.append(branchId);
}

// One load runs at a time: a second choice is ignored while m_loadingSale is set, and save()
// refuses to start as well. The lines are emptied before the wait, so the former sale's lines
// cannot stand under the new receipt.
QCoro::Task<> OperationFormState::chooseSale(std::shared_ptr<Api> api, QString saleId)
{
    if (saleId.isEmpty() || locked() || m_loadingSale)
        co_return;
    // The coroutine uses members after the wait, so it holds its own reference in case the dialog
    // lets go of the form meanwhile.
    const std::shared_ptr<OperationFormState> keep = shared_from_this();
    chosenSale = saleId;
    saleLines = Json::array();
    m_loadingSale = true;
    m_error.clear();
    try {
        QCoro::Task<Json> reading = api->get(http::apiPath({QStringLiteral("sales"), saleId}));
        const Json sale = co_await std::move(reading);
        Json lines = Json::array();
        for (const Json &line : json::at(sale, "lines")) {
            // Each line is copied so input fields can be added beside the platform's own. A line
            // that is no object becomes an empty one, since a key can only be set on an object.
            Json copy = line.is_object() ? line : Json::object();
            // Starts at "0" so that refundPayload() leaves out untouched lines; a missing value
            // would be refused as no number.
            copy["return_quantity"] = "0";
            lines.push_back(std::move(copy));
        }
        // chosenSale is a public field and may change during the wait, so the lines are taken only
        // if it still names the sale that was asked for.
        if (chosenSale == saleId)
            saleLines = std::move(lines);
    } catch (...) {
        // Without a sale, refundPayload() refuses, so a failed load cannot lead to a refund
        // without its lines.
        chosenSale.reset();
        m_error = m_describe(std::current_exception());
    }
    // Reached after success and failure alike. If it stayed set, no further sale could be chosen
    // and nothing could be saved.
    m_loadingSale = false;
}

void OperationFormState::setLineValue(qsizetype line, const char *key, const QString &text)
{
    if (locked() || line < 0 || line >= qsizetype(saleLines.size()))
        return;
    saleLines[std::size_t(line)][key] = json::toStd(text);
}

// Rebuilds the set without the id and then appends it when switched on, so switching on twice
// leaves one entry. Ids are compared as text, so a number 7 in the set matches "7". A missing or
// non-array value starts as an empty set.
void OperationFormState::toggleLineSet(qsizetype line, const char *key, const QString &id, bool on)
{
    if (locked() || line < 0 || line >= qsizetype(saleLines.size()))
        return;
    Json &entry = saleLines[std::size_t(line)];
    Json set = entry.contains(key) && entry.at(key).is_array() ? entry.at(key) : Json::array();
    Json next = Json::array();
    for (const Json &member : set) {
        if (json::text(member) != id)
            next.push_back(member);
    }
    if (on)
        next.push_back(json::toStd(id));
    entry[key] = std::move(next);
}

// Compares ids as text, just as toggleLineSet() does, so a ticked box reads back as ticked. A line
// out of range or a value that is no array gives false.
bool OperationFormState::lineSetHas(qsizetype line, const char *key, const QString &id) const
{
    if (line < 0 || line >= qsizetype(saleLines.size()))
        return false;
    const Json &set = json::at(saleLines.at(std::size_t(line)), key);
    if (!set.is_array())
        return false;
    return std::any_of(set.begin(), set.end(), [&id](const Json &member) { return json::text(member) == id; });
}

// Text that cannot be read gets the same message as a value out of range: "", "abc" and "-1" are
// all refused. "0" passes only when positive is false.
Decimal OperationFormState::number(const QString &value, const QString &label, bool positive)
{
    const std::optional<Decimal> read = exact_decimal::read(value);
    if (!read || (positive ? read->sign() <= 0 : read->sign() < 0))
        refuse(label + (positive ? QStringLiteral(" must be greater than zero.") : QStringLiteral(" must be zero or greater.")));
    return *read;
}

// Opening, restock and purchases share the last builder. save() hands this method to the write
// request, so the body is built from the inputs as they stand at that moment.
Json OperationFormState::payload() const
{
    if (m_kind == QLatin1String("adjust"))
        return adjustPayload();
    if (m_kind == QLatin1String("refunds"))
        return refundPayload();
    if (m_kind == QLatin1String("staff"))
        return staffPayload();
    return receivingPayload();
}

// Checks run row by row and stop at the first refusal, so the user sees one message at a time,
// from the top row down.
Json OperationFormState::receivingPayload() const
{
    if (!chosenBranch)
        refuse(QStringLiteral("Choose the branch receiving stock."));
    const bool opening = m_kind == QLatin1String("opening");
    Json lines = Json::array();
    for (const ItemRow &row : rows) {
        if (!row.product)
            refuse(QStringLiteral("Choose a product for each row."));
        const std::optional<Json> product = rowProduct(row);
        if (!product)
            refuse(QStringLiteral("Choose a product for each row."));
        const QString batch = row.batchNumber.value_or(QString()).trimmed();
        const bool batchTracked = isTrue(*product, "batch_tracking");
        const bool serialTracked = isTrue(*product, "serial_tracking");
        if (batchTracked && opening)
            refuse(QStringLiteral("Receive batch-tracked stock through purchases."));
        // The batch is measured after trimming, so spaces alone count as empty, and 1 to 100
        // characters pass.
        if (batchTracked && (batch.isEmpty() || batch.size() > 100))
            refuse(QStringLiteral("Enter a batch number for every tracked product."));
        if (serialTracked && opening)
            refuse(QStringLiteral("Receive serialized goods through purchases with exact serials."));
        const QStringList serials = splitLines(row.serialText.value_or(QString()));
        const Decimal quantity = number(row.quantity, QStringLiteral("Quantity"), true);
        // The quantity must equal the number of serials, and the set must be as large as the list.
        // Serials A1, A2, A2 with quantity 3 fail, as the set holds 2. A quantity of 2.5 can match
        // no count, so tracked goods come in whole units.
        if (serialTracked
            && (quantity != Decimal(qint64(serials.size())) || QSet<QString>(serials.begin(), serials.end()).size() != serials.size()))
            refuse(QStringLiteral("Enter one unique serial per whole received unit."));
        // Zero is allowed here, unlike for the quantity, so goods without a cost can be received.
        const Decimal cost = number(row.unitCost, QStringLiteral("Buying price"), false);
        Json line = Json::object();
        line["product"] = json::toStd(*row.product);
        line["quantity"] = json::toStd(exact_decimal::plain(quantity));
        line["unit_cost"] = json::toStd(exact_decimal::plain(cost));
        if (serialTracked) {
            Json list = Json::array();
            for (const QString &serial : serials)
                list.push_back(json::toStd(serial));
            line["serials"] = std::move(list);
        }
        if (batchTracked) {
            line["batch_number"] = json::toStd(batch);
            // The expiry date is optional: without one the key is still sent, with null.
            line["expires_on"] = row.expiresOn ? Json(json::toStd(*row.expiresOn)) : Json();
        }
        lines.push_back(std::move(line));
    }
    // Runs after the first loop, which has refused each row without a product, so the dereference
    // below always finds a value.
    QSet<QString> seen;
    for (const ItemRow &row : rows) {
        if (seen.contains(*row.product))
            refuse(QStringLiteral("Use one row per product. Combine repeated products into one quantity."));
        seen.insert(*row.product);
    }
    Json body = Json::object();
    body["operation_id"] = json::toStd(m_operationId);
    body["branch"] = json::toStd(*chosenBranch);
    // Opening stock has no list of lines: the fields of its single line are copied to the top
    // level beside the operation id and the branch. Supplier and receive_now are left out.
    if (opening) {
        for (const auto &[key, value] : lines.at(0).items())
            body[key] = value;
        return body;
    }
    // No choice at all and the empty choice "No supplier" both go out as null.
    body["supplier"] = chosenSupplier && !chosenSupplier->isEmpty() ? Json(json::toStd(*chosenSupplier)) : Json();
    body["lines"] = std::move(lines);
    // The only difference between the bodies of restock and purchases: true receives the goods at
    // once, false leaves a draft.
    body["receive_now"] = m_kind == QLatin1String("restock");
    return body;
}

Json OperationFormState::adjustPayload() const
{
    if (!chosenStock || reason.trimmed().isEmpty())
        refuse(QStringLiteral("Choose a stock item and enter a reason."));
    // Called only for its check. Zero is a valid count, and the body carries the trimmed text as
    // typed, so " 12.50 " goes out as "12.50", not "12.5".
    number(countedQuantity, QStringLiteral("Counted quantity"), false);
    Json body = Json::object();
    body["operation_id"] = json::toStd(m_operationId);
    body["stock"] = json::toStd(*chosenStock);
    body["counted_quantity"] = json::toStd(countedQuantity.trimmed());
    body["reason"] = json::toStd(reason.trimmed());
    return body;
}

// Every line is checked, also those not returned, so a blank return quantity is refused and not
// read as zero. Only lines with a quantity above zero enter the body.
Json OperationFormState::refundPayload() const
{
    if (!chosenSale || reason.trimmed().isEmpty())
        refuse(QStringLiteral("Choose a sale receipt and enter a refund reason."));
    Json lines = Json::array();
    for (const Json &line : saleLines) {
        const Decimal back = number(json::textAt(line, "return_quantity"), QStringLiteral("Return quantity"), false);
        const Json &refundable = json::at(line, "refundable_quantity");
        // The refundable quantity wins over the sold one when present. With 5 sold and 2
        // refundable, returning 3 is refused; if refundable is null, 3 passes against the 5.
        const Json &available = refundable.is_null() ? json::at(line, "quantity") : refundable;
        const Decimal left = number(recordTextForm(available), QStringLiteral("Available quantity"), false);
        if (back > left)
            refuse(QStringLiteral("Return quantity exceeds the quantity still available to return."));
        if (back.isZero())
            continue;
        Json entry = Json::object();
        entry["sale_line"] = json::at(line, "id");
        entry["quantity"] = json::toStd(exact_decimal::plain(back));
        entry["serials"] = sortedIds(json::at(line, "returned_serials"));
        // Typed serials are sent only for lines the platform has flagged; for other lines the key
        // is absent, not empty.
        if (isTrue(line, "legacy_serial_return")) {
            Json typed = Json::array();
            for (const QString &serial : splitLines(json::textAt(line, "legacy_serial_text")))
                typed.push_back(json::toStd(serial));
            entry["legacy_serials"] = std::move(typed);
        }
        entry["warranties"] = sortedIds(json::at(line, "returned_warranties"));
        lines.push_back(std::move(entry));
    }
    // With every quantity at zero all lines were skipped, and a refund of nothing is refused here.
    if (lines.empty())
        refuse(QStringLiteral("Enter a return quantity for at least one item."));
    Json body = Json::object();
    body["operation_id"] = json::toStd(m_operationId);
    body["sale"] = json::toStd(*chosenSale);
    body["reason"] = json::toStd(reason.trimmed());
    body["lines"] = std::move(lines);
    return body;
}

// An administrator may have no branches; any other role needs at least one. Username and password
// are required only for a new member.
Json OperationFormState::staffPayload() const
{
    if (role != QLatin1String("administrator") && assignedBranches.isEmpty())
        refuse(QStringLiteral("Choose at least one assigned branch."));
    if (!m_record && (username.trimmed().isEmpty() || password.isEmpty()))
        refuse(QStringLiteral("Enter a username and initial password."));
    Json body = Json::object();
    body["role"] = json::toStd(role);
    Json branches = Json::array();
    for (const QString &branch : assignedBranches)
        branches.push_back(json::toStd(branch));
    body["branches"] = std::move(branches);
    // Creating and editing send different keys: username, email and password go out only for a new
    // member, the active flag only for an existing one. The password is not trimmed, since spaces
    // may be part of it.
    if (!m_record) {
        body["username"] = json::toStd(username.trimmed());
        body["email"] = json::toStd(email.trimmed());
        body["password"] = json::toStd(password);
    } else {
        body["active"] = active;
    }
    return body;
}

QByteArray OperationFormState::method() const
{
    return m_kind == QLatin1String("staff") && m_record ? QByteArrayLiteral("PATCH") : QByteArrayLiteral("POST");
}

// Must agree with method(): the path with an id belongs to PATCH, the others to POST. Restock and
// purchases share one address and differ by receive_now. Refunds and new staff fall through to the
// kind itself as the path.
QString OperationFormState::path() const
{
    if (m_kind == QLatin1String("staff") && m_record)
        return http::apiPath({QStringLiteral("staff"), json::textAt(*m_record, "id")});
    if (m_kind == QLatin1String("opening"))
        return http::apiPath({QStringLiteral("stock"), QStringLiteral("opening")});
    if (m_kind == QLatin1String("adjust"))
        return http::apiPath({QStringLiteral("stock-adjustment")});
    if (purchasing())
        return http::apiPath({QStringLiteral("purchases")});
    return http::apiPath({m_kind});
}

// Returns saved as false for an ignored or failed attempt alike; only the failure leaves an error
// text. Input checks run inside the attempt, through payload().
QCoro::Task<OperationFormState::SaveOutcome> OperationFormState::save(std::shared_ptr<Api> api)
{
    SaveOutcome outcome;
    if (saving() || m_loadingSale)
        co_return outcome;
    // The payload callback captures this, so the form must outlive the wait even if its dialog is
    // closed.
    const std::shared_ptr<OperationFormState> keep = shared_from_this();
    m_error.clear();
    const QByteArray method = this->method();
    const QString path = this->path();
    // The sender holds copies of the api pointer, the method and the path, so it does not depend
    // on this form's fields when it runs.
    QCoro::Task<WriteResult> attempt = m_request->attempt(
        [this] { return payload(); },
        [api, method, path](Json body) { return api->writeRecord(method, path, std::move(body)); });
    const WriteResult result = co_await std::move(attempt);
    if (result.ignored)
        co_return outcome;
    if (result.failure) {
        m_error = m_describe(result.failure->error);
        // Asked after the attempt has ended: a body still held means the result is unknown, and
        // only then is the user told to retry the same request.
        if (holdsFrozen())
            m_error += UncertainNote;
        co_return outcome;
    }
    outcome.saved = true;
    const Json &settlement = json::at(*result.reply, "settlement");
    // Other kinds, and refunds whose reply has no settlement object, leave it empty, so the dialog
    // has nothing more to show.
    if (m_kind == QLatin1String("refunds") && settlement.is_object())
        outcome.settlement = settlement;
    co_return outcome;
}
