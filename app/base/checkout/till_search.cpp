#include "base/checkout/till_search.h"

namespace {

// The text of a value as the till shows it (json::text), appended as UTF-8.
void appendText(std::string &out, const Json &value)
{
    if (value.is_string())
        out += value.get_ref<const std::string &>();
    else if (!value.is_null())
        out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Lower case as QString::toLower gives it: bytes of plain ASCII directly, anything else through
// Unicode's case mapping.
std::string lowered(std::string text)
{
    bool ascii = true;
    for (char &c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    if (ascii)
        return text;
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toLower().toStdString();
}

// Display name (or name), SKU, barcode and style code joined by blanks; a missing value counts
// as empty, so a product without a barcode does not hold the word "null".
std::string searchLine(const Json &product)
{
    std::string line;
    const Json &display = json::at(product, "display_name");
    const bool hasDisplay = !display.is_null() && display != Json("");
    appendText(line, hasDisplay ? display : json::at(product, "name"));
    for (const char *key : {"sku", "barcode", "style_code"}) {
        line += ' ';
        appendText(line, json::at(product, key));
    }
    return lowered(std::move(line));
}

}  // namespace

void TillSearch::buildIndex(const Json &products)
{
    ++m_indexBuilds;
    m_indexed.remember(products);
    m_lines.clear();
    m_active.clear();
    m_lines.reserve(products.size());
    for (std::size_t i = 0; i < products.size(); ++i) {
        const Json &product = products[i];
        const bool archived = json::at(product, "archived") == Json(true);
        m_lines.push_back(archived || !product.is_object() ? std::string() : searchLine(product));
        if (!archived && product.is_object())
            m_active.push_back(qsizetype(i));
    }
    m_searched = false;
}

const std::vector<qsizetype> &TillSearch::matching(const Json &products, const QString &text)
{
    static const std::vector<qsizetype> nothing;
    if (!products.is_array())
        return nothing;
    if (!m_indexed.isSameAs(products))
        buildIndex(products);
    const std::string needle = lowered(text.toStdString());
    if (m_searched && needle == m_text)
        return m_result;

    // Every line holding the longer text holds the shorter one, so the earlier answer is the
    // only place the longer text can be found.
    const bool narrowing = m_searched && needle.find(m_text) != std::string::npos;
    const std::vector<qsizetype> &candidates = narrowing ? m_result : m_active;
    std::vector<qsizetype> result;
    if (needle.empty()) {
        result = m_active;
    } else {
        result.reserve(candidates.size() / 4 + 1);
        for (const qsizetype index : candidates) {
            if (m_lines[std::size_t(index)].find(needle) != std::string::npos)
                result.push_back(index);
        }
    }
    m_result = std::move(result);
    m_text = needle;
    m_searched = true;
    return m_result;
}
