#pragma once

#include <QString>

#include <optional>

#include "common/json_value.h"

// A stock quantity as exact decimal digits (the platform sends quantities as decimal text, at
// most a few places), enough for the engine to take a sale's lines off its stock.
class ExactQuantity {
public:
    static constexpr int MaxPlaces = 6;

    // Decimal text ("12", "-0.5", "24.000") or a JSON integer; nothing for anything else.
    static std::optional<ExactQuantity> from(const Json &value);

    ExactQuantity minus(const ExactQuantity &other) const;
    // Written with as many places as the more exact of the two it came from.
    QString text() const;

private:
    ExactQuantity(qint64 units, int places) : m_units(units), m_places(places) {}
    qint64 scaled(int places) const;

    qint64 m_units = 0;  // the value times 10^m_places
    int m_places = 0;
};
