/*
 * Narrows a search result to the chosen category and item kind, and lists the categories on offer.
 * shown calls categories first, so a choice the current result does not hold is dropped before any
 * filtering. The list is kept with the products and matches it was built from, which is how a
 * changed result is noticed.
 */
#include "base/checkout/catalogue_filter.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

namespace {

// A field as UTF-8: without a copy where the list keeps it as a column (the Session's products
// keep "category" and "item_kind"), else read from the record's text into spare.
std::string_view fieldOf(const CompactRecord &record, std::string_view field, bool isColumn, std::string &spare)
{
    if (isColumn)
        return record.view(field);
    // The returned view points into spare, so it must be compared or copied before the next call
    // that uses the same spare.
    spare = record.text(field).toStdString();
    return spare;
}

bool hasColumn(const CompactList &list, std::string_view field)
{
    const CompactList::Columns &columns = list.columns();
    return std::find(columns.begin(), columns.end(), field) != columns.end();
}

}  // namespace

const QStringList &CatalogueFilter::categories(const CompactList &products, const std::vector<qsizetype> &matches)
{
    // The matches are compared in full, so the same products in another order also cause a
    // rebuild.
    if (!m_products.isSameAs(products) || m_matches != matches) {
        m_products = products;
        m_matches = matches;
        // Collected as UTF-8 views: a catalogue of 100,000 products holds a few dozen categories,
        // so only those few become text.
        const bool column = hasColumn(products, "category");
        // Holds its own copies, since spare is overwritten by the next record, and drops
        // duplicates.
        std::set<std::string> seen;
        std::string spare;
        for (const qsizetype index : matches) {
            const std::string_view category = fieldOf(products[std::size_t(index)], "category", column, spare);
            if (!category.empty())
                seen.emplace(category);
        }
        m_categories.clear();
        for (const std::string &category : seen)
            m_categories.append(QString::fromUtf8(category.data(), qsizetype(category.size())));
        // The set is in UTF-8 byte order, which can differ from QString's order for characters
        // beyond U+FFFF, so the texts are sorted again.
        std::sort(m_categories.begin(), m_categories.end());
        ++m_builds;
    }
    // Outside the rebuild, because setCategory may have picked an absent category since the last
    // call.
    if (!m_category.isEmpty() && !m_categories.contains(m_category))
        m_category.clear();
    return m_categories;
}

std::vector<qsizetype> CatalogueFilter::shown(const CompactList &products, const std::vector<qsizetype> &matches)
{
    categories(products, matches);
    if (m_category.isEmpty() && m_itemKind.isEmpty())
        return matches;
    const std::string category = m_category.toStdString();
    const std::string itemKind = m_itemKind.toStdString();
    const bool categoryColumn = hasColumn(products, "category");
    const bool kindColumn = hasColumn(products, "item_kind");
    std::string spare;
    std::vector<qsizetype> passed;
    for (const qsizetype index : matches) {
        const CompactRecord product = products[std::size_t(index)];
        // An empty choice lets everything through; with a choice made, products without a category
        // drop out. This comparison is finished before the next one reuses spare.
        if (!category.empty() && fieldOf(product, "category", categoryColumn, spare) != category)
            continue;
        if (!itemKind.empty() && fieldOf(product, "item_kind", kindColumn, spare) != itemKind)
            continue;
        passed.push_back(index);
    }
    return passed;
}
