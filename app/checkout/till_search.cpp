/*
 * Finds products by looking for the typed text inside one lower-case line kept per record.
 * matching rebuilds the index when it does not belong to the list passed in, then scans either the
 * active records or the previous answer. Results are positions in the products array, in ascending
 * order.
 */
#include "checkout/till_search.h"

namespace {

// Objects and arrays live in a heap block that moves along with the Json, so its address still
// identifies a record after a move.
const void *storageOf(const Json &value)
{
    if (value.is_object())
        return value.get_ptr<const Json::object_t *>();
    if (value.is_array())
        return value.get_ptr<const Json::array_t *>();
    return &value;
}

}  // namespace

QString TillSearch::searchLine(const Json &product)
{
    QString name = json::textAt(product, "display_name");
    if (name.isEmpty())
        name = json::textAt(product, "name");
    // The spaces keep "a1" from matching a name that ends in "a" followed by a sku that starts
    // with "1".
    return (name + u' ' + json::textAt(product, "sku") + u' ' + json::textAt(product, "barcode") + u' '
            + json::textAt(product, "style_code"))
        .toLower();
}

bool TillSearch::isIndexed(const Json &products) const
{
    if (m_list != storageOf(products) || m_records.size() != products.size())
        return false;
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        if (m_records[i] != storageOf(products[i]))
            return false;
    }
    return true;
}

void TillSearch::buildIndex(const Json &products)
{
    ++m_indexBuilds;
    m_list = storageOf(products);
    m_records.clear();
    m_lines.clear();
    m_active.clear();
    m_records.reserve(products.size());
    m_lines.reserve(products.size());
    for (std::size_t i = 0; i < products.size(); ++i) {
        const Json &product = products[i];
        m_records.push_back(storageOf(product));
        const bool archived = json::at(product, "archived") == Json(true);
        // Skipped records still get an empty line, so m_lines keeps the same positions as
        // products.
        m_lines.push_back(archived || !product.is_object() ? QString() : searchLine(product));
        if (!archived && product.is_object())
            m_active.push_back(qsizetype(i));
    }
    // The earlier answer holds positions in the old list and must not be narrowed further.
    m_searched = false;
}

const std::vector<qsizetype> &TillSearch::matching(const Json &products, const QString &text)
{
    static const std::vector<qsizetype> nothing;
    if (!products.is_array())
        return nothing;
    if (!isIndexed(products))
        buildIndex(products);
    const QString lowered = text.toLower();
    if (m_searched && lowered == m_text)
        return m_result;

    // Every line holding the longer text holds the shorter one, so the earlier answer is the
    // only place the longer text can be found.
    const bool narrowing = m_searched && lowered.contains(m_text);
    // After "co", "cola" scans only the earlier hits; going back to "c" starts again from
    // m_active.
    const std::vector<qsizetype> &candidates = narrowing ? m_result : m_active;
    std::vector<qsizetype> result;
    if (lowered.isEmpty()) {
        result = m_active;
    } else {
        result.reserve(candidates.size() / 4 + 1);
        for (const qsizetype index : candidates) {
            if (m_lines[std::size_t(index)].contains(lowered))
                result.push_back(index);
        }
    }
    // The scan fills a local because candidates may refer to m_result itself.
    m_result = std::move(result);
    m_text = lowered;
    m_searched = true;
    return m_result;
}
