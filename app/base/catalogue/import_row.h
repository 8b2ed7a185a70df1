#pragma once

#include <QString>

#include <array>
#include <optional>

#include "base/catalogue/import_text.h"
#include "base/util/json.h"

// One reviewed row of an import: the ten import fields as editable texts and the product it
// was matched to (none: the row makes a new product).
class ImportRow {
public:
    ImportRow() = default;
    // Each field from the object's value of that name as text (empty when absent or null);
    // product from "product" likewise (none when absent or null). Other keys are ignored.
    explicit ImportRow(const Json &object);

    static constexpr qsizetype FieldCount = qsizetype(import_text::Fields.size());
    // The position of a field name among the ten, or -1.
    static qsizetype fieldIndex(const QString &name);

    const QString &field(qsizetype index) const { return m_fields.at(std::size_t(index)); }
    QString field(const QString &name) const;
    void setField(qsizetype index, QString text) { m_fields.at(std::size_t(index)) = std::move(text); }
    void setField(const QString &name, QString text);

    const std::optional<QString> &product() const { return m_product; }
    void setProduct(std::optional<QString> product) { m_product = std::move(product); }

    // The ten fields in order, each trimmed, then "product" when the row has one.
    Json json() const;

private:
    std::array<QString, import_text::Fields.size()> m_fields;
    std::optional<QString> m_product;
};
