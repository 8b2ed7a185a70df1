#pragma once

#include <QString>

#include <boost/multiprecision/cpp_int.hpp>

#include <compare>
#include <optional>

#include "common/json_value.h"

// An exact decimal amount for the stand-in's sale arithmetic: the same half-away-from-zero
// cent rounding the platform applies, so the totals it answers match the till's to the cent.
class SaleAmount {
public:
    using Integer = boost::multiprecision::number<boost::multiprecision::cpp_int_backend<>,
                                                  boost::multiprecision::et_off>;

    SaleAmount() = default;
    SaleAmount(long long whole) : m_units(whole) {}  // NOLINT: whole numbers convert naturally

    // Decimal text ("12", "-0.5", "150.00") or a JSON number; nothing for anything else.
    static std::optional<SaleAmount> from(const Json &value);

    SaleAmount operator+(const SaleAmount &other) const;
    SaleAmount operator-(const SaleAmount &other) const;
    SaleAmount operator*(const SaleAmount &other) const;
    SaleAmount &operator+=(const SaleAmount &other) { return *this = *this + other; }
    std::strong_ordering operator<=>(const SaleAmount &other) const;
    bool operator==(const SaleAmount &other) const { return (*this <=> other) == 0; }

    // this / divisor cut to places, then rounded to the cent; divisor must not be zero.
    SaleAmount dividedToCents(const SaleAmount &divisor) const;
    SaleAmount cents() const;  // rounded to 2 places, halves away from zero
    bool isWhole() const;
    int sign() const { return m_units.sign(); }

    QString text() const;       // shortest exact text: "2.5", "100"
    QString fixed2() const;     // rounded, always two places: "150.00"

private:
    SaleAmount(Integer units, int places) : m_units(std::move(units)), m_places(places) {}
    static Integer pow10(int n);
    SaleAmount scaledTo(int places) const;
    SaleAmount roundedTo(int places) const;

    Integer m_units = 0;  // the value times 10^m_places
    int m_places = 0;
};
