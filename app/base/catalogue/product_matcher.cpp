/*
 * Builds hash indexes from sku, barcode and folded name to a position in the product list, and
 * answers import rows by looking them up. The constructor fills the indexes and match only reads
 * them. A key claimed by two products keeps the Ambiguous mark in place of a position, so a later
 * product cannot claim it again. The positions belong to the list held in the same object and are
 * to be used with products().
 */
#include "base/catalogue/product_matcher.h"

namespace {

// The name key of a product name: trimmed and in lower case. Plain ASCII names (nearly all)
// are folded in place without a detour through QString; others take the general path, which
// gives the same key for ASCII text.
std::string nameKeyOf(std::string_view name)
{
    // The same ASCII characters that QString::trimmed drops, so both paths cut a name alike.
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    for (const char c : name) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative, so without the cast it
        // would pass as ASCII.
        if (static_cast<unsigned char>(c) >= 0x80)
            return ProductMatcher::nameKey(QString::fromUtf8(name.data(), qsizetype(name.size()))).toStdString();
    }
    std::size_t start = 0;
    std::size_t end = name.size();
    while (start < end && isSpace(name[start]))
        ++start;
    while (end > start && isSpace(name[end - 1]))
        --end;
    std::string key(name.substr(start, end - start));
    for (char &c : key) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return key;
}

}  // namespace

ProductMatcher::ProductMatcher(CompactList products) : m_products(std::move(products))
{
    m_skus.reserve(m_products.size());
    m_barcodes.reserve(m_products.size());
    m_names.reserve(m_products.size());
    for (const CompactRecord product : m_products) {
        if (product.isTrue("archived"))
            continue;
        // Taken from the record, because a counter of indexed products would drift once an
        // archived one is skipped.
        const std::size_t position = product.index();
        const std::string_view sku = product.view("sku");
        // Products without a code stay out of the index; otherwise they would all collide under
        // the empty key.
        if (!sku.empty())
            add(m_skus, std::string(sku), position);
        const std::string_view barcode = product.view("barcode");
        if (!barcode.empty())
            add(m_barcodes, std::string(barcode), position);
        add(m_names, nameKeyOf(product.view("name")), position);
    }
}

QString ProductMatcher::nameKey(const QString &name)
{
    return name.trimmed().toLower();
}

void ProductMatcher::add(Index &index, std::string key, std::size_t position)
{
    // try_emplace leaves an existing entry alone. Positions 4 and then 9 under one key turn it
    // Ambiguous, and a third product leaves it so.
    const auto [place, added] = index.try_emplace(std::move(key), position);
    if (!added && place->second != position)
        place->second = Ambiguous;
}

std::optional<std::size_t> ProductMatcher::find(const Index &index, const std::string &key)
{
    const auto place = index.find(key);
    if (place == index.end())
        return std::nullopt;
    return place->second;
}

std::optional<std::size_t> ProductMatcher::match(const Json &row) const
{
    const std::string sku = json::toStd(json::textAt(row, "sku").trimmed());
    const std::string barcode = json::toStd(json::textAt(row, "barcode").trimmed());
    // The name counts only when both codes are blank; a row with an unknown sku is not tried again
    // by name.
    if (sku.empty() && barcode.empty()) {
        const std::optional<std::size_t> byName = find(m_names, json::toStd(nameKey(json::textAt(row, "name"))));
        if (!byName || *byName == Ambiguous)
            return std::nullopt;
        return byName;
    }
    // Every product whose sku or barcode fits counts once; more than one is no match.
    const std::optional<std::size_t> bySku = sku.empty() ? std::nullopt : find(m_skus, sku);
    const std::optional<std::size_t> byBarcode = barcode.empty() ? std::nullopt : find(m_barcodes, barcode);
    // An empty optional is unequal to Ambiguous, so a code that was not found passes this test.
    if (bySku == Ambiguous || byBarcode == Ambiguous)
        return std::nullopt;
    if (bySku && byBarcode && *bySku != *byBarcode)
        return std::nullopt;
    // One known code is enough: sku at 3 with an unknown barcode gives 3, while sku at 3 and
    // barcode at 7 were refused above.
    return bySku ? bySku : byBarcode;
}
