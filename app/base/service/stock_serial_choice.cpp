/*
 * Holds the state behind a serial picker and builds the address its units are read from. A good
 * load replaces the units and clears the error; a failed one records its error and leaves the
 * units as they were. Selected ids live in their own list that neither touches, so a unit missing
 * from the current list can still count towards the quantity.
 */
#include "base/service/stock_serial_choice.h"

#include "base/util/format_error.h"
#include "base/net/http_address.h"

#include <algorithm>

void StockSerialChoice::checkQuantity(int quantity)
{
    if (quantity < MinimumQuantity || quantity > MaximumQuantity)
        throw FormatError(QString::fromUtf8(QuantityRefusal));
}

QString StockSerialChoice::unitsPath(const QString &branch, const QString &product, const QString &search)
{
    // Ids are encoded like the search text: an id holding "&" or "#" must not add a filter or
    // cut the address short.
    return QStringLiteral("/api/industry/serials/units/?")
           + http::queryString({{QStringLiteral("available"), QStringLiteral("true")},
                                {QStringLiteral("product"), product},
                                {QStringLiteral("branch"), branch},
                                {QStringLiteral("search"), search.trimmed()}});
}

QString StockSerialChoice::unitId(const Json &unit)
{
    return json::text(json::at(unit, "id"));
}

StockSerialChoice::StockSerialChoice(int quantity) : m_quantity(quantity) {}

void StockSerialChoice::loadSucceeded(Json units)
{
    // A reply that is not an array becomes an empty list.
    m_units = units.is_array() ? std::move(units) : Json::array();
    m_error.clear();
    m_loading = false;
}

void StockSerialChoice::loadFailed(QString error)
{
    m_error = std::move(error);
    m_loading = false;
}

void StockSerialChoice::setSelected(const QString &id, bool selected)
{
    // An id is held at most once, so selectedCount counts distinct units and canUse can compare it
    // with the quantity.
    if (!selected)
        m_selected.removeAll(id);
    else if (!m_selected.contains(id))
        m_selected.append(id);
}

QString StockSerialChoice::summary() const
{
    return QStringLiteral("Select exactly %1 serial numbers. Selected: %2. Only available units are listed; "
                          "returned units need inspection before resale.")
        .arg(m_quantity)
        .arg(selectedCount());
}

QStringList StockSerialChoice::answer() const
{
    QStringList ids = m_selected;
    // Sorts a copy: the same selection gives the same answer in whatever order it was made.
    std::sort(ids.begin(), ids.end());
    return ids;
}
