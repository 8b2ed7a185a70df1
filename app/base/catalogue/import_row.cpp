#include "base/catalogue/import_row.h"

ImportRow::ImportRow(const Json &object)
{
    if (!object.is_object())
        return;
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i] = json::textAt(object, import_text::Fields[i]);
    const Json &product = json::at(object, "product");
    if (!product.is_null())
        m_product = json::text(product);
}

qsizetype ImportRow::fieldIndex(const QString &name)
{
    for (std::size_t i = 0; i < import_text::Fields.size(); ++i) {
        if (name == QLatin1String(import_text::Fields[i]))
            return qsizetype(i);
    }
    return -1;
}

QString ImportRow::field(const QString &name) const
{
    const qsizetype index = fieldIndex(name);
    return index < 0 ? QString() : field(index);
}

void ImportRow::setField(const QString &name, QString text)
{
    const qsizetype index = fieldIndex(name);
    if (index >= 0)
        setField(index, std::move(text));
}

Json ImportRow::json() const
{
    Json row = Json::object();
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        row[import_text::Fields[i]] = json::toStd(m_fields[i].trimmed());
    if (m_product)
        row["product"] = json::toStd(*m_product);
    return row;
}
