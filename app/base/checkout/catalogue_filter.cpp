#include "base/checkout/catalogue_filter.h"

#include <QSet>

const QStringList &CatalogueFilter::categories(const Json &products, const std::vector<qsizetype> &matches)
{
    if (m_products != &products || m_matches != matches) {
        m_products = &products;
        m_matches = matches;
        QSet<QString> seen;
        m_categories.clear();
        for (const qsizetype index : matches) {
            const QString category = json::textAt(products[std::size_t(index)], "category");
            if (!category.isEmpty() && !seen.contains(category)) {
                seen.insert(category);
                m_categories.append(category);
            }
        }
        std::sort(m_categories.begin(), m_categories.end());
        ++m_builds;
    }
    if (!m_category.isEmpty() && !m_categories.contains(m_category))
        m_category.clear();
    return m_categories;
}

std::vector<qsizetype> CatalogueFilter::shown(const Json &products, const std::vector<qsizetype> &matches)
{
    categories(products, matches);
    if (m_category.isEmpty() && m_itemKind.isEmpty())
        return matches;
    std::vector<qsizetype> passed;
    for (const qsizetype index : matches) {
        const Json &product = products[std::size_t(index)];
        if (!m_category.isEmpty() && json::textAt(product, "category") != m_category)
            continue;
        if (!m_itemKind.isEmpty() && json::textAt(product, "item_kind") != m_itemKind)
            continue;
        passed.push_back(index);
    }
    return passed;
}
