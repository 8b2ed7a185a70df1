#include "sale_links.h"

namespace
{

bool carries(const Json &sale, const char *key)
{
    const auto found = sale.find(key);
    return found != sale.end() && !found->is_null();
}

} // namespace

SaleLinks &SaleLinks::instance()
{
    static SaleLinks links;
    return links;
}

void SaleLinks::add(Link link)
{
    for (Link &known : m_links) {
        if (qstrcmp(known.key, link.key) == 0) {
            known = std::move(link);
            return;
        }
    }
    m_links.append(std::move(link));
}

void SaleLinks::check(
    const Json &sale, const RecordStore &records, const QString &business, Json &errors) const
{
    for (const Link &link : m_links) {
        if (carries(sale, link.key) && link.check)
            link.check(sale, records, business, errors);
    }
}

void SaleLinks::apply(const Json &sale, RecordStore &records, const QString &business) const
{
    for (const Link &link : m_links) {
        if (carries(sale, link.key) && link.apply)
            link.apply(sale, records, business);
    }
}
