#pragma once

#include <QString>

#include <optional>
#include <string>
#include <unordered_map>

#include "base/util/compact_list.h"
#include "base/util/json.h"

// Finds the product an import row means, among the products that are not archived: by its exact
// sku or barcode, or, when the row has neither, by its name (trimmed, any letter case). Two or
// more products that fit count as none. Built once per product list (100,000 products take a
// few tens of milliseconds: build it on a worker), then every row costs a few hash lookups.
class ProductMatcher {
public:
    ProductMatcher() = default;
    explicit ProductMatcher(CompactList products);

    const CompactList &products() const { return m_products; }

    // The position in the list of the one product the row's codes or name name, or nothing.
    std::optional<std::size_t> match(const Json &row) const;

    // The name as names are compared: trimmed, lower case.
    static QString nameKey(const QString &name);

private:
    // One product, or several (Ambiguous) under a key.
    static constexpr std::size_t Ambiguous = std::size_t(-1);
    using Index = std::unordered_map<std::string, std::size_t>;
    static void add(Index &index, std::string key, std::size_t position);
    static std::optional<std::size_t> find(const Index &index, const std::string &key);

    CompactList m_products;
    Index m_skus;
    Index m_barcodes;
    Index m_names;
};
