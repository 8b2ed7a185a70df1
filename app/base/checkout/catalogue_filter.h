#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "base/util/compact_list.h"

// The picker's choices over the till's search result: the categories it holds (worked out once
// per result, not per redraw) and the products that pass the chosen item kind and category.
class CatalogueFilter {
public:
    // The distinct non-empty categories of the matched products, sorted; recomputed only when the
    // result differs from the last one. A chosen category that is no longer among them falls
    // back to all.
    const QStringList &categories(const CompactList &products, const std::vector<qsizetype> &matches);

    void setCategory(const QString &category) { m_category = category; }
    void setItemKind(const QString &itemKind) { m_itemKind = itemKind; }
    const QString &category() const { return m_category; }
    const QString &itemKind() const { return m_itemKind; }

    // The matches that pass the item kind and category, in their order.
    std::vector<qsizetype> shown(const CompactList &products, const std::vector<qsizetype> &matches);

    int categoryBuilds() const { return m_builds; }

private:
    CompactList m_products;
    std::vector<qsizetype> m_matches;
    QStringList m_categories;
    QString m_category;
    QString m_itemKind;
    int m_builds = 0;
};
