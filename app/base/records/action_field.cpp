/*
 * Makes the fields of an action form. The factories all go through one helper that sets the kind
 * and the options; the product and customer choices then add their record list, and the two
 * modifiers can be chained onto the result.
 */
#include "base/records/action_field.h"

namespace {

ActionField make(QString key, QString label, const char *kind, Json initial, Json options = Json::array())
{
    ActionField field;
    field.key = std::move(key);
    field.label = std::move(label);
    field.kind = QString::fromLatin1(kind);
    field.initial = std::move(initial);
    // Anything but a list, such as null, becomes an empty list, so the options can be gone through
    // without a check.
    field.options = options.is_array() ? std::move(options) : Json::array();
    return field;
}

}  // namespace

ActionField ActionField::text(QString key, QString label, Json initial)
{
    return make(std::move(key), std::move(label), "text", std::move(initial));
}

ActionField ActionField::number(QString key, QString label, Json initial)
{
    return make(std::move(key), std::move(label), "number", std::move(initial));
}

ActionField ActionField::select(QString key, QString label, Json options, Json initial)
{
    return make(std::move(key), std::move(label), "select", std::move(initial), std::move(options));
}

// The kind stays "select" and the options stay empty; it is the filled records that tell this
// field from a plain choice.
ActionField ActionField::productSelect(QString key, QString label, CompactList products, Json initial)
{
    ActionField field = make(std::move(key), std::move(label), "select", std::move(initial));
    field.records = std::move(products);
    field.recordKind = QStringLiteral("products");
    return field;
}

ActionField ActionField::customerSelect(QString key, QString label, CompactList customers, Json initial)
{
    ActionField field = make(std::move(key), std::move(label), "select", std::move(initial));
    field.records = std::move(customers);
    field.recordKind = QStringLiteral("customers");
    return field;
}

// Works on a temporary, as in customerSelect(...).withNoRecord("None"), and returns by value, so
// the result does not refer to the temporary. A named field has to be moved in and is left
// emptied.
ActionField ActionField::withNoRecord(QString text) &&
{
    noRecord = std::move(text);
    return std::move(*this);
}

ActionField ActionField::withRecordLabel(std::function<QString(const Json &)> label) &&
{
    recordLabel = std::move(label);
    return std::move(*this);
}

ActionField ActionField::boolean(QString key, QString label, Json initial)
{
    return make(std::move(key), std::move(label), "boolean", std::move(initial));
}

ActionField ActionField::dateTime(QString key, QString label, Json initial)
{
    return make(std::move(key), std::move(label), "datetime", std::move(initial));
}

// Tests by exclusion, so an unknown kind counts as typed and BusinessActionFormState keeps a text
// for it.
bool ActionField::isTyped() const
{
    return kind != QLatin1String("select") && kind != QLatin1String("boolean") && kind != QLatin1String("datetime");
}
