#include "base/checkout/till_search.h"

#include <algorithm>

namespace {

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

// A field's text as UTF-8 (strings without their quotes); a missing or null value counts as
// empty, so a product without a barcode does not hold the word "null".
std::string textOf(const std::optional<Json> &value)
{
    return value ? json::text(*value).toStdString() : std::string();
}

// Display name (or name), SKU, barcode and style code joined by blanks. The display name and
// style code are no columns of the list: both are read in one pass over the record's text.
std::string searchLine(const CompactRecord &product)
{
    const std::vector<std::optional<Json>> read = product.values({"display_name", "style_code"});
    std::string line = textOf(read[0]);
    if (line.empty())
        line = std::string(product.view("name"));
    for (const char *key : {"sku", "barcode"}) {
        line += ' ';
        line += product.view(key);
    }
    line += ' ';
    line += textOf(read[1]);
    // A line break separates lines; none may stand inside one.
    std::replace(line.begin(), line.end(), '\n', ' ');
    return lowered(std::move(line));
}

}  // namespace

TillSearch::TillSearch() : m_index([](const CompactList &products, const QString &) { return linesOf(products); })
{
}

TillSearch::Lines TillSearch::linesOf(const CompactList &products)
{
    Lines lines;
    lines.starts.reserve(products.size() + 1);
    for (const CompactRecord product : products) {
        lines.starts.push_back(std::uint32_t(lines.text.size()));
        const bool isObject = !product.raw().empty() && product.raw().front() == '{';
        if (isObject && !product.isTrue("archived")) {
            lines.text += searchLine(product);
            lines.active.push_back(qsizetype(product.index()));
        }
        lines.text += '\n';
    }
    lines.starts.push_back(std::uint32_t(lines.text.size()));
    return lines;
}

const std::vector<qsizetype> &TillSearch::matching(const CompactList &products, const QString &text)
{
    static const std::vector<qsizetype> nothing;
    const Lines *lines = m_index.value(products, QString());
    if (!lines)
        return nothing;
    if (m_index.serial() != m_searchedSerial) {
        m_searched = false;
        m_searchedSerial = m_index.serial();
    }
    std::string needle = lowered(text.toStdString());
    std::replace(needle.begin(), needle.end(), '\n', ' ');
    if (m_searched && needle == m_text)
        return m_result;

    std::vector<qsizetype> result;
    const std::string_view all(lines->text);
    const auto lineOf = [lines, all](qsizetype index) {
        const std::size_t begin = lines->starts[std::size_t(index)];
        return all.substr(begin, lines->starts[std::size_t(index) + 1] - begin);
    };
    if (needle.empty()) {
        result = lines->active;
    } else if (m_searched && needle.find(m_text) != std::string::npos) {
        // Every line holding the longer text holds the shorter one, so the earlier answer is the
        // only place the longer text can be found.
        for (const qsizetype index : m_result) {
            if (lineOf(index).find(needle) != std::string_view::npos)
                result.push_back(index);
        }
    } else {
        // One pass over all lines at once: a hit names its line, and the search goes on from the
        // next line.
        std::size_t from = 0;
        while ((from = all.find(needle, from)) != std::string_view::npos) {
            const auto next = std::upper_bound(lines->starts.begin(), lines->starts.end(), std::uint32_t(from));
            result.push_back(qsizetype(next - lines->starts.begin()) - 1);
            from = *next;
        }
    }
    m_result = std::move(result);
    m_text = std::move(needle);
    m_searched = true;
    return m_result;
}
