/*
 * Turns the occurred_at text of a receipt into its printed time line. Text shorter than a full
 * date-time is parsed by IsoReader and written out in full ISO form, or returned as it is when
 * parsing fails. Longer text is cut by position into date and clock, and convertedInto replaces
 * both only when the written offset disagrees with the printed zone. The offset stays optional
 * throughout, because a time without one must not be converted.
 */
#include "base/receipts/receipt_sale_time.h"

#include <QDateTime>
#include <QTimeZone>

#include <optional>

#include "base/receipts/receipt_data.h"

namespace {

// A date-time as written in ISO-8601 text, with the offset it names, if any.
struct WrittenTime {
    QDate date;
    QTime time;
    std::optional<int> offsetSeconds;

    QDateTime moment() const
    {
        // A missing offset is taken as UTC here, so callers check offsetSeconds first wherever the
        // difference matters.
        return QDateTime(date, time, QTimeZone(offsetSeconds.value_or(0)));
    }
};

// Reads the text once from left to right with m_pos as the cursor. A failed read leaves the cursor
// where it stopped, so each reader serves for a single read call.
class IsoReader {
public:
    explicit IsoReader(QStringView text) : m_text(text) {}

    std::optional<WrittenTime> read()
    {
        WrittenTime result;
        int year = 0, month = 0, day = 0;
        if (!number(4, year) || !expect(u'-') || !number(2, month) || !expect(u'-')
            || !number(2, day))
            return std::nullopt;
        result.date = QDate(year, month, day);
        if (!result.date.isValid())
            return std::nullopt;
        // A date alone is complete and means midnight, with no offset.
        result.time = QTime(0, 0);
        if (atEnd())
            return result;
        if (!expect(u'T') && !expect(u't') && !expect(u' '))
            return std::nullopt;
        int hour = 0, minute = 0, second = 0, millisecond = 0;
        if (!number(2, hour))
            return std::nullopt;
        // Minutes and seconds may be absent, but a colon must be followed by two digits.
        if (expect(u':') && !number(2, minute))
            return std::nullopt;
        if (expect(u':') && !number(2, second))
            return std::nullopt;
        if (expect(u'.') || expect(u',')) {
            int digits = 0;
            while (!atEnd() && peek().isDigit()) {
                // Digits after the third are consumed but dropped, so ".123456" gives 123 without
                // rounding.
                if (digits < 3)
                    millisecond = millisecond * 10 + peek().digitValue();
                ++digits;
                ++m_pos;
            }
            if (digits == 0)
                return std::nullopt;
            // Scales short fractions up to milliseconds: ".5" is read as 5 and becomes 500.
            for (; digits < 3; ++digits)
                millisecond *= 10;
        }
        result.time = QTime(hour, minute, second, millisecond);
        if (!result.time.isValid())
            return std::nullopt;
        if (atEnd())
            return result;
        if (expect(u'Z') || expect(u'z')) {
            result.offsetSeconds = 0;
        } else if (peek() == u'+' || peek() == u'-') {
            const int sign = peek() == u'-' ? -1 : 1;
            ++m_pos;
            int offsetHours = 0, offsetMinutes = 0;
            if (!number(2, offsetHours))
                return std::nullopt;
            if (!atEnd()) {
                // The result is ignored on purpose, as the colon is optional: "+03:00", "+0300"
                // and "+03" all give 10800 seconds.
                expect(u':');
                if (!number(2, offsetMinutes))
                    return std::nullopt;
            }
            if (offsetHours > 23 || offsetMinutes > 59)
                return std::nullopt;
            // The sign applies to hours and minutes together: "-05:30" is -19800 seconds.
            result.offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
        }
        // Leftover text rejects the whole value, so a date followed by other words is not half
        // accepted.
        if (!atEnd())
            return std::nullopt;
        return result;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    // Gives a null character at the end, which lets expect and number fail there without reading
    // past the text.
    QChar peek() const { return atEnd() ? QChar() : m_text[m_pos]; }
    bool expect(char16_t c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }
    bool number(int digits, int &value)
    {
        value = 0;
        for (int i = 0; i < digits; ++i) {
            // isDigit also accepts digits of other scripts, so the second test limits the number
            // to ASCII.
            if (!peek().isDigit() || peek().unicode() > 127)
                return false;
            value = value * 10 + peek().digitValue();
            ++m_pos;
        }
        return true;
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

QString isoWithMilliseconds(const WrittenTime &written)
{
    if (written.offsetSeconds) {
        // The offset is folded into UTC: "2025-03-01T10+03" becomes "2025-03-01T07:00:00.000Z".
        const QDateTime utc = written.moment().toUTC();
        return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
    }
    return QDateTime(written.date, written.time).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// The written date and time converted into zone when the text names an offset that differs
// from the zone's offset at that moment; nothing when the text should print as written.
std::optional<QDateTime> convertedInto(const QString &text, const QTimeZone &zone)
{
    if (!zone.isValid())
        return std::nullopt;
    const std::optional<WrittenTime> written = IsoReader(text).read();
    if (!written || !written->offsetSeconds)
        return std::nullopt;
    const QDateTime moment = written->moment();
    // The zone's offset is taken at that very moment, so daylight saving is respected. For a zone
    // at +03:00, "12:00:00+03:00" stays as written, while "12:00:00Z" becomes 15:00:00.
    if (zone.offsetFromUtc(moment) == *written->offsetSeconds)
        return std::nullopt;
    return moment.toTimeZone(zone);
}

}  // namespace

QString receiptSaleTime(const Json &data)
{
    const QString text = json::textAt(data, "occurred_at");
    // 19 is the length of "YYYY-MM-DDTHH:MM:SS", which the fixed cuts below rely on.
    if (text.size() < 19) {
        if (const std::optional<WrittenTime> written = IsoReader(text).read())
            return isoWithMilliseconds(*written);
        return text;
    }

    const bool offline = receiptFlag(json::at(data, "offline"));
    QString zoneName = QStringLiteral("UTC");
    const Json &profileZone = json::at(json::at(data, "business"), "timezone");
    if (!offline && !profileZone.is_null())
        zoneName = json::text(profileZone);
    // An offline receipt prints in UTC even when the profile names a zone. An unknown zone name
    // gives an invalid zone, which convertedInto answers with nothing.
    const QTimeZone zone = offline ? QTimeZone::utc() : QTimeZone(zoneName.toUtf8());

    // These cuts are the result when no conversion applies; they drop any fraction and offset from
    // the text.
    QString date = text.left(10);
    QString clock = text.mid(11, 8);
    if (const std::optional<QDateTime> converted = convertedInto(text, zone)) {
        date = converted->toString(QStringLiteral("yyyy-MM-dd"));
        clock = converted->toString(QStringLiteral("HH:mm:ss"));
    }
    const QString suffix = offline ? QStringLiteral(" UTC") : QStringLiteral(" (%1)").arg(zoneName);
    return date + QStringLiteral("  ") + clock + suffix;
}
