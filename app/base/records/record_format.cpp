/*
 * Turns JSON records into the texts of the back office. recordSummary picks its keys through
 * summaryKeys and sends each value through recordValue, which tries its rules in a fixed order and
 * falls back to recordTextForm when none fits. recordTitle skips recordValue and takes the first
 * present key of the kind, or a fixed wording. The key name, matched exactly or by its ending,
 * decides whether a value is read as a quantity, an amount of money or a moment, so a new field
 * gets plain text until its key is added to these lists.
 */
#include "base/records/record_format.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include "base/records/exact_decimal.h"

namespace {

const QString NotSet = QStringLiteral("Not set");

bool isQuantityKey(const QString &key)
{
    return key == QLatin1String("quantity") || key == QLatin1String("reorder_level")
           || key == QLatin1String("refundable_quantity");
}

bool isMoneyKey(const QString &key)
{
    // Only exact names count: a key missing here, such as a new fee field, is shown in its plain
    // text form without grouping or two decimals.
    static const QStringList keys = {
        QStringLiteral("amount"),        QStringLiteral("total"),        QStringLiteral("net"),
        QStringLiteral("tax"),           QStringLiteral("cost"),         QStringLiteral("selling_price"),
        QStringLiteral("buying_price"),  QStringLiteral("minimum_price"), QStringLiteral("average_cost"),
        QStringLiteral("unit_price"),    QStringLiteral("unit_cost"),    QStringLiteral("credit_limit"),
        QStringLiteral("opening_cash"),  QStringLiteral("closing_cash"),
    };
    return keys.contains(key);
}

bool isMomentKey(const QString &key)
{
    return key.endsWith(QLatin1String("_at")) || key == QLatin1String("last_seen");
}

// Reads a text as a moment only when it starts with a full date and then ends or goes on with "T"
// or a space. The shape test keeps plain numbers and words away from the date parser. The result
// keeps the offset it was read with; callers convert it to local time.
std::optional<QDateTime> readMoment(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([T ].*)?$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    // Both separators are brought to the "T" form before parsing, so "2024-03-05 11:07:00" and
    // "2024-03-05T11:07:00" give the same moment. A bare date has 10 characters, so the size test
    // must come before at(10).
    QString iso = text;
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    QDateTime moment = QDateTime::fromString(iso, Qt::ISODateWithMs);
    // The shape checks digits only; a text like "2024-13-40" passes it and is turned away here.
    if (!moment.isValid())
        return std::nullopt;
    return moment;
}

// "#,##0.####": grouped, at most four places, no trailing zeros.
QString quantityText(const Decimal &value)
{
    QString text = value.toGrouped(4);
    // Zeros are cut only after a decimal point, otherwise "1,200" would lose its last two digits.
    // "2.5000" becomes "2.5"; "3.0000" becomes "3." and then "3".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A tiny negative value can round to "-0.0000", which the trimming leaves as "-0"; it is shown
    // without the sign.
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

bool isBlankString(const Json &value)
{
    // The type test must come first, because get_ref throws when the value is not a string.
    return value.is_string() && value.get_ref<const std::string &>().empty();
}

const Json &field(const Json &record, const char *key)
{
    return json::at(record, key);
}

// The first of the keys whose value is neither missing nor null, in its text form.
std::optional<QString> firstPresent(const Json &record, std::initializer_list<const char *> keys)
{
    // Only null moves the search on; an empty string counts as present and is returned.
    for (const char *key : keys) {
        const Json &value = field(record, key);
        if (!value.is_null())
            return recordTextForm(value);
    }
    return std::nullopt;
}

// Chooses which fields the summary line shows. Kinds in the fixed map use their own list in that
// order; other kinds take up to four fields of the record itself, passing over internal keys,
// nested values and record ids. Null fields are kept and count towards the four.
QStringList summaryKeys(const QString &kind, const Json &record)
{
    static const QHash<QString, QStringList> fixed = {
        {QStringLiteral("products"),
         {QStringLiteral("sku"), QStringLiteral("selling_price"), QStringLiteral("buying_price"),
          QStringLiteral("minimum_price")}},
        {QStringLiteral("stock"),
         {QStringLiteral("branch_name"), QStringLiteral("quantity"), QStringLiteral("average_cost")}},
        {QStringLiteral("sales"),
         {QStringLiteral("occurred_at"), QStringLiteral("total"), QStringLiteral("branch_name")}},
        {QStringLiteral("transfers"), {QStringLiteral("status"), QStringLiteral("created_at")}},
        {QStringLiteral("staff"), {QStringLiteral("role"), QStringLiteral("active")}},
        {QStringLiteral("devices"),
         {QStringLiteral("platform"), QStringLiteral("revoked"), QStringLiteral("last_seen")}},
    };
    if (const auto found = fixed.constFind(kind); found != fixed.constEnd())
        return *found;
    static const QStringList skipped = {QStringLiteral("id"), QStringLiteral("business"),
                                        QStringLiteral("name"), QStringLiteral("updated_at"),
                                        QStringLiteral("payload_hash"), QStringLiteral("token_hash")};
    QStringList keys;
    // Iterating items() of a list would yield its indexes as keys, so anything but an object gives
    // no keys.
    if (!record.is_object())
        return keys;
    for (const auto &[name, value] : record.items()) {
        const QString key = json::toQString(name);
        if (skipped.contains(key) || value.is_object() || value.is_array() || isRecordIdentifier(value))
            continue;
        keys.append(key);
        if (keys.size() == 4)
            break;
    }
    return keys;
}

}  // namespace

QString productChoiceText(const Json &product)
{
    QString name = json::textAt(product, "display_name");
    if (name.isEmpty())
        name = json::textAt(product, "name");
    return name + QStringLiteral(" (") + json::textAt(product, "sku") + QLatin1Char(')');
}

std::optional<QDateTime> readRecordMoment(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const std::optional<QDateTime> moment = readMoment(json::text(value));
    if (!moment)
        return std::nullopt;
    return moment->toLocalTime();
}

QString recordTextForm(const Json &value)
{
    // Lists and maps recurse, so nested values follow the same rules and strings inside them get
    // no quotes: {"a": ["x", null]} becomes "{a: [x, null]}". Numbers and booleans take the
    // default branch.
    switch (value.type()) {
    case Json::value_t::string:
        return json::toQString(value.get_ref<const std::string &>());
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::array: {
        QStringList parts;
        for (const Json &element : value)
            parts.append(recordTextForm(element));
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case Json::value_t::object: {
        QStringList parts;
        for (const auto &[key, element] : value.items())
            parts.append(json::toQString(key) + QStringLiteral(": ") + recordTextForm(element));
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    default:
        return json::text(value);
    }
}

bool isRecordIdentifier(const Json &value)
{
    if (!value.is_string())
        return false;
    // Eight hex digits, a hyphen and 27 more characters make 36. The later hyphens are not tied to
    // their places. The size test also rejects a text with a final line break, which "$" alone
    // would let through.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F-]{27}$"));
    const std::string &text = value.get_ref<const std::string &>();
    return text.size() == 36 && pattern.match(json::toQString(text)).hasMatch();
}

QString recordValue(const QString &key, const Json &value)
{
    // The order of these tests matters: empty values and record ids are settled before the key is
    // looked at, so an id is hidden under a money or status key too.
    if (value.is_null() || isBlankString(value))
        return NotSet;
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("Yes") : QStringLiteral("No");
    if (isRecordIdentifier(value))
        return QStringLiteral("Linked record");
    const QString text = recordTextForm(value);
    if (isMomentKey(key)) {
        // A text that is no moment falls through and is shown as it stands. The fixed locale keeps
        // month names English whatever the system language is. A bare date shows as midnight.
        if (const std::optional<QDateTime> moment = readMoment(text))
            return QLocale(QLocale::English, QLocale::UnitedStates)
                .toString(moment->toLocalTime(), QStringLiteral("dd MMM yyyy, HH:mm"));
    }
    if ((value.is_number() || value.is_string()) && (isQuantityKey(key) || isMoneyKey(key))) {
        std::optional<Decimal> number;
        if (value.is_number()) {
            // A number that Decimal cannot take leaves the optional empty instead of failing, and
            // the value is then shown as plain text. Strings report the same case through an empty
            // optional.
            try {
                number = Decimal::fromJson(value);
            } catch (const DecimalError &) {
            }
        } else {
            number = exact_decimal::read(text);
        }
        if (number)
            return isQuantityKey(key) ? quantityText(*number) : number->toGrouped(2);
    }
    if (key == QLatin1String("status") || key == QLatin1String("role") || key == QLatin1String("method"))
        return recordLabel(text);
    return text;
}

QString recordTitle(const QString &kind, const Json &record)
{
    // Each kind has its own title keys and a fixed wording for when they are missing or null, so a
    // transfer without names reads "Source branch → Destination branch". Kinds not named here try
    // "name", "receipt" and "category", then use the label of the kind.
    if (kind == QLatin1String("products"))
        return firstPresent(record, {"display_name", "name"}).value_or(QStringLiteral("Product"));
    if (kind == QLatin1String("stock"))
        return firstPresent(record, {"product_name"}).value_or(QStringLiteral("Stock item"));
    if (kind == QLatin1String("transfers"))
        return firstPresent(record, {"source_name"}).value_or(QStringLiteral("Source branch"))
               + QStringLiteral(" → ")
               + firstPresent(record, {"destination_name"}).value_or(QStringLiteral("Destination branch"));
    if (kind == QLatin1String("staff"))
        return firstPresent(record, {"user_name"}).value_or(QStringLiteral("Staff member"));
    if (kind == QLatin1String("shifts"))
        return firstPresent(record, {"user_name"}).value_or(QStringLiteral("Staff member"))
               + QStringLiteral(" · ") + firstPresent(record, {"branch_name"}).value_or(QStringLiteral("Shift"));
    return firstPresent(record, {"name", "receipt", "category"}).value_or(recordLabel(kind));
}

QString recordSummary(const QString &kind, const Json &record)
{
    QStringList parts;
    for (const QString &key : summaryKeys(kind, record)) {
        const std::string name = json::toStd(key);
        // A key the record lacks is left out, while one that is present but null is shown as "Not
        // set".
        if (record.is_object() && record.contains(name))
            parts.append(recordLabel(key) + QStringLiteral(": ") + recordValue(key, record.at(name)));
    }
    // Payments are a list of objects, which the key rules would print raw, so sales get the method
    // labels joined into one extra part.
    const Json &payments = field(record, "payments");
    if (kind == QLatin1String("sales") && payments.is_array()) {
        QStringList methods;
        for (const Json &payment : payments)
            methods.append(recordLabel(recordTextForm(json::at(payment, "method"))));
        parts.append(QStringLiteral("Paid by: ") + methods.join(QStringLiteral(", ")));
    }
    return parts.join(QStringLiteral("  •  "));
}
