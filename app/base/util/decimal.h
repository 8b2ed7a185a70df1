#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>

#include <boost/multiprecision/cpp_int.hpp>

#include <compare>
#include <optional>

#include "base/util/app_error.h"
#include "base/util/json.h"

// Raised when a text or a JSON value cannot be read as a decimal number.
class DecimalError : public AppError {
public:
    using AppError::AppError;
};

// An exact decimal number for money and quantities: an arbitrary-precision integer and a count
// of places behind the point. Amounts are never held as binary floating point, so 0.1 + 0.2 is
// exactly 0.3 and totals add up to the cent.
class Decimal {
public:
    // Expression templates off: every intermediate is a plain integer.
    using Integer = boost::multiprecision::number<boost::multiprecision::cpp_int_backend<>,
                                                  boost::multiprecision::et_off>;

    Decimal() = default;
    Decimal(int value) : m_unscaled(value) {}         // NOLINT: integers convert naturally
    Decimal(long long value) : m_unscaled(value) {}   // NOLINT
    Decimal(Integer unscaled, int scale);

    // The longest decimal text read, sign and point included: the setting
    // TAVOLY_DECIMAL_MAX_LENGTH, 1,000 characters when unset. No amount or quantity comes near
    // it, and every step of exact arithmetic grows with the number of digits, so a longer text
    // (a hostile reply, a pasted file) is refused instead of holding up the screen.
    static int maxTextLength();

    // Strict reading of decimal text: an optional sign, digits, an optional point with digits.
    // No blanks, no grouping, no exponent, at most maxTextLength() characters. Throws
    // DecimalError naming the text.
    static Decimal parse(QStringView text);
    static Decimal parse(const char *text) { return parse(QString::fromUtf8(text)); }
    static std::optional<Decimal> tryParse(QStringView text);
    // A JSON string holding decimal text, or a JSON number (read through its shortest text form,
    // so 0.1 is exactly 0.1). Anything else throws DecimalError; what names the value's role.
    static Decimal fromJson(const Json &value, const QString &what = QString());
    // Like fromJson, but null, a missing value or an empty string give fallback.
    static Decimal fromJsonOr(const Json &value, const Decimal &fallback);

    Decimal operator+(const Decimal &other) const;
    Decimal operator-(const Decimal &other) const;
    Decimal operator*(const Decimal &other) const;
    Decimal operator-() const;
    Decimal &operator+=(const Decimal &other) { return *this = *this + other; }
    Decimal &operator-=(const Decimal &other) { return *this = *this - other; }
    Decimal &operator*=(const Decimal &other) { return *this = *this * other; }

    // this / divisor, cut (towards zero) to the given number of places. Throws DecimalError
    // on a zero divisor.
    Decimal dividedBy(const Decimal &divisor, int places) const;
    // Rounded to the given places, halves away from zero (2.345 -> 2.35, -2.345 -> -2.35).
    Decimal rounded(int places) const;
    // Cut towards zero to the given places.
    Decimal truncated(int places) const;

    std::strong_ordering operator<=>(const Decimal &other) const;
    bool operator==(const Decimal &other) const { return (*this <=> other) == 0; }

    bool isZero() const { return m_unscaled.is_zero(); }
    bool isNegative() const { return m_unscaled.sign() < 0; }
    bool isInteger() const;
    int sign() const { return m_unscaled.sign(); }
    Decimal abs() const { return isNegative() ? -*this : *this; }
    // The number of places behind the point once trailing zeros are dropped.
    int places() const;
    // The whole-number value when this is an integer that fits, otherwise nothing.
    std::optional<long long> toInteger() const;

    // Exact text without trailing zeros and without a point for integers: "1.5", "2", "-0.25".
    QString toString() const;
    // Rounded half away from zero to exactly the given places: toFixed(2) gives "3.10".
    QString toFixed(int places) const;
    // Grouped as "#,##0.00": thousands separated by ",", rounded to the given places.
    QString toGrouped(int places = 2) const;
    // For JSON bodies: money travels as decimal text.
    Json toJson() const { return json::fromQString(toString()); }

    // Only for drawing charts and proportions, never for money arithmetic.
    double toDouble() const;

private:
    static Integer pow10(int n);
    Decimal withScale(int scale) const;  // exact rescale upwards
    static void align(Decimal &a, Decimal &b);
    void normalise();

    Integer m_unscaled = 0;
    int m_scale = 0;
};

Q_DECLARE_METATYPE(Decimal)
