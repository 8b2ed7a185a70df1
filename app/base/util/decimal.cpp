#include "base/util/decimal.h"

#include <boost/multiprecision/integer.hpp>

#include <charconv>

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A text for an error message: a refused number may be a million characters long.
QString shown(QStringView text)
{
    constexpr qsizetype limit = 40;
    return text.size() <= limit ? text.toString() : text.left(limit).toString() + QStringLiteral("…");
}

std::optional<DecimalError> tooLong(QStringView text, const QString &role)
{
    if (text.size() <= Decimal::maxTextLength())
        return std::nullopt;
    return DecimalError(QStringLiteral("%1 has %2 characters, more than the %3 a number may have.")
                            .arg(role)
                            .arg(text.size())
                            .arg(Decimal::maxTextLength()));
}

}  // namespace

int Decimal::maxTextLength()
{
    // The environment is read once, on the first call, so a later change has no effect in a
    // running process. A value that is unset, not a number, zero or negative gives 1000.
    static const int length = [] {
        bool ok = false;
        const int configured = qEnvironmentVariableIntValue("TAVOLY_DECIMAL_MAX_LENGTH", &ok);
        return ok && configured > 0 ? configured : 1000;
    }();
    return length;
}

Decimal::Decimal(Integer unscaled, int scale) : m_unscaled(std::move(unscaled)), m_scale(scale)
{
    // A negative scale stands for zeros before the point: 12 with scale -2 becomes 1200 with scale
    // 0.
    if (m_scale < 0) {
        m_unscaled *= pow10(-m_scale);
        m_scale = 0;
    }
}

Decimal::Integer Decimal::pow10(int n)
{
    // By squaring: multiplying by ten n times costs the square of n.
    static const Integer ten = 10;
    // Zero and negative n give 1, so a caller holding a negative exponent must negate it first, as
    // the constructor does.
    return n <= 0 ? Integer(1) : boost::multiprecision::pow(ten, static_cast<unsigned>(n));
}

std::optional<Decimal> Decimal::tryParse(QStringView text)
{
    // Tested before any digit is copied, so an overlong text costs no work.
    if (text.size() > maxTextLength())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // The point is left out of digits and remembered as scale only: "-12.50" collects "1250" with
    // scale 2 and ends as -1250.
    std::string digits;
    int scale = 0;
    bool seenPoint = false;
    bool seenDigit = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isDigit(c)) {
            digits.push_back(char(c.unicode()));
            seenDigit = true;
            if (seenPoint)
                ++scale;
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
        } else {
            return std::nullopt;
        }
    }
    // Refuses "", "-", "." and "5."; ".5" is accepted, with scale 1.
    if (!seenDigit || (seenPoint && scale == 0))
        return std::nullopt;
    // A leading zero would make the integer parser read octal.
    const auto first = digits.find_first_not_of('0');
    // "0.05" collected "005" and becomes "5", still with scale 2. A text of zeros only has no
    // first digit to keep and becomes "0".
    digits = first == std::string::npos ? std::string("0") : digits.substr(first);
    Integer unscaled(digits.c_str());
    if (negative)
        unscaled = -unscaled;
    return Decimal(std::move(unscaled), scale);
}

Decimal Decimal::parse(QStringView text)
{
    // tryParse answers nothing for a long text and a malformed one alike, so the length is tested
    // here first to give it its own message.
    if (std::optional<DecimalError> refusal = tooLong(text, QStringLiteral("A number")))
        throw *refusal;
    if (auto value = tryParse(text))
        return *value;
    throw DecimalError(QStringLiteral("\"%1\" is not a valid number.").arg(shown(text)));
}

Decimal Decimal::fromJson(const Json &value, const QString &what)
{
    const QString role = what.isEmpty() ? QStringLiteral("A number") : what;
    if (value.is_string()) {
        // Blanks around a JSON string are dropped here, although parse refuses them.
        const QString text = json::toQString(value.get_ref<const std::string &>()).trimmed();
        if (std::optional<DecimalError> refusal = tooLong(text, role))
            throw *refusal;
        if (auto parsed = tryParse(text))
            return *parsed;
        throw DecimalError(QStringLiteral("%1 is not a valid number: \"%2\".").arg(role, shown(text)));
    }
    if (value.is_number_integer()) {
        // Values above the long long maximum fit only the unsigned type, so they are read as such.
        if (value.is_number_unsigned())
            return Decimal(Integer(value.get<unsigned long long>()), 0);
        return Decimal(Integer(value.get<long long>()), 0);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        char buffer[64];
        // Infinity and NaN are written as words, which tryParse refuses, so they reach the throw
        // below.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
        if (result.ec == std::errc()) {
            // The shortest text that reads back as d; it may carry an exponent.
            std::string text(buffer, result.ptr);
            int exponent = 0;
            if (const auto e = text.find_first_of("eE"); e != std::string::npos) {
                exponent = std::stoi(text.substr(e + 1));
                text.resize(e);
            }
            if (auto parsed = tryParse(QString::fromLatin1(text.c_str()))) {
                if (exponent >= 0)
                    return *parsed * Decimal(pow10(exponent), 0);
                // The negative exponent adds places: 1.5e-07 is 15 with scale 1 + 7 = 8.
                return Decimal(parsed->m_unscaled, parsed->m_scale - exponent);
            }
        }
        throw DecimalError(QStringLiteral("%1 is not a finite number.").arg(role));
    }
    throw DecimalError(QStringLiteral("%1 is missing or not a number.").arg(role));
}

Decimal Decimal::fromJsonOr(const Json &value, const Decimal &fallback)
{
    // Only a truly empty string gives the fallback; a string of blanks goes on to fromJson and
    // throws.
    if (value.is_null() || (value.is_string() && value.get_ref<const std::string &>().empty()))
        return fallback;
    return fromJson(value);
}

Decimal Decimal::withScale(int scale) const
{
    // A smaller scale returns the value as it is, so this never loses digits.
    if (scale <= m_scale)
        return *this;
    Decimal result;
    // 1.5 brought to scale 3 is 15 * 100 = 1500.
    result.m_unscaled = m_unscaled * pow10(scale - m_scale);
    result.m_scale = scale;
    return result;
}

void Decimal::align(Decimal &a, Decimal &b)
{
    // 1.5 and 0.25 become 150 and 25, both with scale 2, so their integers can be added or
    // compared directly.
    const int scale = std::max(a.m_scale, b.m_scale);
    a = a.withScale(scale);
    b = b.withScale(scale);
}

Decimal Decimal::operator+(const Decimal &other) const
{
    Decimal a = *this, b = other;
    align(a, b);
    return Decimal(a.m_unscaled + b.m_unscaled, a.m_scale);
}

Decimal Decimal::operator-(const Decimal &other) const
{
    Decimal a = *this, b = other;
    align(a, b);
    return Decimal(a.m_unscaled - b.m_unscaled, a.m_scale);
}

Decimal Decimal::operator*(const Decimal &other) const
{
    // Scales add up: 0.5 * 0.2 is 10 with scale 2, which normalise turns into 1 with scale 1.
    Decimal result(m_unscaled * other.m_unscaled, m_scale + other.m_scale);
    result.normalise();
    return result;
}

Decimal Decimal::operator-() const
{
    return Decimal(-m_unscaled, m_scale);
}

Decimal Decimal::dividedBy(const Decimal &divisor, int places) const
{
    if (divisor.isZero())
        throw DecimalError(QStringLiteral("Cannot divide by zero."));
    // (a / 10^sa) / (b / 10^sb) = a * 10^(sb + places - sa) / b / 10^places
    Integer numerator = m_unscaled;
    Integer denominator = divisor.m_unscaled;
    // For 1 / 0.3 to 2 places the shift is 1 + 2 - 0 = 3, and 1000 / 3 = 333 reads as 3.33. A
    // negative shift enlarges the denominator instead, which keeps both sides whole.
    const int shift = divisor.m_scale + places - m_scale;
    if (shift >= 0)
        numerator *= pow10(shift);
    else
        denominator *= pow10(-shift);
    // cpp_int division truncates towards zero.
    Decimal result(numerator / denominator, places);
    result.normalise();
    return result;
}

Decimal Decimal::truncated(int places) const
{
    if (m_scale <= places)
        return *this;
    // Integer division drops the tail whatever the sign: -2.345 to 2 places is -2345 / 10 = -234,
    // so -2.34.
    Decimal result(m_unscaled / pow10(m_scale - places), places);
    result.normalise();
    return result;
}

Decimal Decimal::rounded(int places) const
{
    if (m_scale <= places)
        return *this;
    const Integer divisor = pow10(m_scale - places);
    Integer quotient = m_unscaled / divisor;
    const Integer remainder = m_unscaled % divisor;
    // Half away from zero: compare twice the remainder's size with the divisor.
    Integer twice = remainder * 2;
    if (twice.sign() < 0)
        twice = -twice;
    // The direction comes from m_unscaled because the quotient may already be 0: -0.5 to 0 places
    // has quotient 0 and remainder -5, and must become -1.
    if (twice >= divisor)
        quotient += m_unscaled.sign() < 0 ? -1 : 1;
    Decimal result(quotient, places);
    result.normalise();
    return result;
}

std::strong_ordering Decimal::operator<=>(const Decimal &other) const
{
    // Aligning makes 1.5 and 1.50 equal, here and in operator==, which calls this.
    Decimal a = *this, b = other;
    align(a, b);
    const int c = a.m_unscaled.compare(b.m_unscaled);
    return c < 0 ? std::strong_ordering::less
                 : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

bool Decimal::isInteger() const
{
    return m_scale == 0 || (m_unscaled % pow10(m_scale)).is_zero();
}

void Decimal::normalise()
{
    static const Integer ten = 10;
    // Stopping at scale 0 keeps the zeros of a whole number: 100 stays 100, while 1.00 becomes 1.
    while (m_scale > 0 && (m_unscaled % ten).is_zero()) {
        m_unscaled /= ten;
        --m_scale;
    }
}

int Decimal::places() const
{
    // Works on a copy, so asking for the places leaves the held scale alone.
    Decimal copy = *this;
    copy.normalise();
    return copy.m_scale;
}

std::optional<long long> Decimal::toInteger() const
{
    if (!isInteger())
        return std::nullopt;
    const Integer whole = m_unscaled / pow10(m_scale);
    // Compared as big integers before converting, so a value out of range gives nothing instead of
    // a changed number.
    if (whole > Integer(std::numeric_limits<long long>::max())
        || whole < Integer(std::numeric_limits<long long>::min()))
        return std::nullopt;
    return whole.convert_to<long long>();
}

QString Decimal::toFixed(int places) const
{
    // rounded drops trailing zeros, so withScale has to put them back: 3.1 to 2 places becomes
    // 310.
    const Decimal value = rounded(places).withScale(places);
    Integer magnitude = value.m_unscaled;
    const bool negative = magnitude.sign() < 0;
    if (negative)
        magnitude = -magnitude;
    QString digits = QString::fromStdString(magnitude.str());
    if (places > 0) {
        // Pads until one digit stands before the point: 0.05 has the digits "5", gets 2 - 1 + 1 =
        // 2 zeros, and "005" becomes "0.05".
        if (digits.size() <= places)
            digits = QString(places - digits.size() + 1, u'0') + digits;
        digits.insert(digits.size() - places, u'.');
    }
    return negative && !magnitude.is_zero() ? u'-' + digits : digits;
}

QString Decimal::toString() const
{
    return toFixed(places());
}

QString Decimal::toGrouped(int places) const
{
    QString fixed = toFixed(places);
    // The sign is set aside because it would count as a digit: "-123456" would come out as
    // "-,123,456".
    const bool negative = fixed.startsWith(u'-');
    if (negative)
        fixed.remove(0, 1);
    const qsizetype point = fixed.indexOf(u'.');
    qsizetype wholeEnd = point < 0 ? fixed.size() : point;
    // Runs from right to left so that an insertion does not move the positions still to come:
    // 1234567 gets commas at 4 and then 1. Stopping above 0 avoids a leading comma.
    for (qsizetype i = wholeEnd - 3; i > 0; i -= 3)
        fixed.insert(i, u',');
    return negative ? u'-' + fixed : fixed;
}

double Decimal::toDouble() const
{
    // Uses the full scale, so nothing is rounded before the conversion to binary.
    return toFixed(std::max(m_scale, 0)).toDouble();
}
