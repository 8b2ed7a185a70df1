/*
 * Collects the rules for one kind of record through chained setters and checks request bodies
 * against them. validate gathers messages by field instead of stopping at the first problem, and
 * prepareNew runs the kind's create hook if it has one.
 */
#include "common/collection_schema.h"

#include <QRegularExpression>

namespace {

bool isDecimal(const Json &value)
{
    // Text such as "12.50" or "-3" passes; ".5", "+3" and "1e3" do not. A JSON number passes in
    // whatever form.
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    if (value.is_number())
        return true;
    return value.is_string() && pattern.match(json_value::text(value)).hasMatch();
}

void addError(Json &errors, const QString &field, const char *message)
{
    // Assigning replaces an earlier message, so a field carries one message at a time.
    errors[field.toStdString()] = Json::array({message});
}

}  // namespace

CollectionSchema::CollectionSchema(QString kind) : m_kind(std::move(kind)) {}

CollectionSchema &CollectionSchema::plainList()
{
    m_paged = false;
    return *this;
}

CollectionSchema &CollectionSchema::require(const QStringList &fields)
{
    m_required += fields;
    return *this;
}

CollectionSchema &CollectionSchema::decimals(const QStringList &fields)
{
    m_decimals += fields;
    return *this;
}

CollectionSchema &CollectionSchema::filterBy(const QStringList &fields)
{
    m_filters += fields;
    return *this;
}

CollectionSchema &CollectionSchema::onCreate(CreateHook hook)
{
    m_onCreate = std::move(hook);
    return *this;
}

Json CollectionSchema::validate(const Json &record, bool partial) const
{
    Json errors = Json::object();
    const auto id = record.find("id");
    // An absent id is fine, and a null one is let through on a partial check; a full check refuses
    // null as not a string.
    if (id != record.end() && !(partial && id->is_null())) {
        if (!id->is_string() || id->get_ref<const std::string &>().empty())
            addError(errors, QStringLiteral("id"), "Not a valid string.");
        else if (id->get_ref<const std::string &>().size() > 100)
            addError(errors, QStringLiteral("id"), "Ensure this field has no more than 100 characters.");
    }
    for (const QString &field : m_required) {
        const std::string key = field.toStdString();
        const auto found = record.find(key);
        // A required field left out is an error on a full check alone, while a null or empty one
        // is refused on a partial check too.
        if (found == record.end()) {
            if (!partial)
                addError(errors, field, "This field is required.");
        } else if (found->is_null()) {
            addError(errors, field, partial ? "This field may not be null." : "This field is required.");
        } else if (found->is_string() && found->get_ref<const std::string &>().empty()) {
            addError(errors, field, "This field may not be blank.");
        }
    }
    for (const QString &field : m_decimals) {
        const auto found = record.find(field.toStdString());
        // A field that already has a message is skipped, so a required decimal sent as "" stays
        // "may not be blank".
        if (found != record.end() && !found->is_null() && !errors.contains(field.toStdString())
            && !isDecimal(*found))
            addError(errors, field, "A valid number is required.");
    }
    return errors;
}

void CollectionSchema::prepareNew(Json &record, const RequestScope &scope, const QString &now) const
{
    // Calling an empty std::function would throw, so a kind without a hook leaves the record as it
    // is.
    if (m_onCreate)
        m_onCreate(record, scope, now);
}
