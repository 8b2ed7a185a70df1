/*
 * Gives the management code its clock, calendar, business lookups, money conversion and field
 * checks. Times are stored as UTC text and turned into calendar days through localDay(), while
 * money is turned into whole cents through cents::of() and back through cents::text(). The checks
 * in management_rules either collect messages in a JSON object, which refuseIfAny() then throws as
 * one refusal, or throw at once as refuse() and queryDate() do.
 */
#include "platform/management/management_context.h"

#include <QRegularExpression>
#include <QTimeZone>

#include "common/error_texts.h"
#include "common/http_error.h"
#include "platform/rentals/desk_rules.h"

// The time comes from the server's clock and not from the system, so today() follows whatever that
// clock says.
QDateTime ManagementContext::now() const
{
    return m_desks.server.clock().now();
}

QDate ManagementContext::today() const
{
    return localDay(now());
}

// The day can differ from the UTC date: 21:30 UTC on 1 March is 00:30 on 2 March in Nairobi, so it
// counts as 2 March.
QDate ManagementContext::localDay(const QDateTime &moment)
{
    return moment.toTimeZone(QTimeZone(TimeZone)).date();
}

QDate ManagementContext::localDay(const QString &isoTime)
{
    // A text without "Z" or an offset would be read in the machine's own time zone, so stored
    // times need to carry one, as isoText() writes them.
    const QDateTime moment = QDateTime::fromString(isoTime, Qt::ISODateWithMs);
    return moment.isValid() ? localDay(moment) : QDate();
}

QString ManagementContext::isoText(const QDateTime &moment)
{
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

QString ManagementContext::businessName(const QString &business) const
{
    SqliteStatement statement = db().prepare("SELECT name FROM businesses WHERE id = ?");
    statement.bind(1, business);
    return statement.step() ? statement.text(0) : QString();
}

// An unknown business and one with an empty currency both get KES.
QString ManagementContext::currency(const QString &business) const
{
    SqliteStatement statement = db().prepare("SELECT currency FROM businesses WHERE id = ?");
    statement.bind(1, business);
    const QString currency = statement.step() ? statement.text(0) : QString();
    return currency.isEmpty() ? QStringLiteral("KES") : currency;
}

QStringList ManagementContext::modules(const QString &business) const
{
    QStringList out;
    for (const Json &module : workspace().workspaceMap(business).value("modules", Json::array()))
        out << json_value::text(module);
    return out;
}

QString ManagementContext::userName(const Json &userId) const
{
    // Only whole-number ids are looked up. Null, text ids and unknown users give an empty name
    // instead of an error.
    if (userId.is_number_integer()) {
        if (const std::optional<PlatformUser> user = m_accounts.user(userId.get<qint64>()))
            return user->username;
    }
    return QString();
}

HttpReply ManagementContext::once(const RequestScope &scope, const HttpRequest &request, const Json &body,
                                  const char *keyField, const std::function<Json()> &perform, int status) const
{
    return desk_rules::writeOnce(db(), collections(), scope, request, body, keyField, perform, status);
}

namespace cents {

qint64 of(const SaleAmount &amount)
{
    // Rounds to two places, then drops the point and reads the digits as one number: 12.5 becomes
    // "12.50", "1250" and 1250, and -0.05 becomes "-005" and -5. No floating point is involved.
    QString digits = amount.cents().fixed2();
    digits.remove(QLatin1Char('.'));
    return digits.toLongLong();
}

std::optional<qint64> read(const Json &value)
{
    const std::optional<SaleAmount> amount = SaleAmount::from(value);
    if (!amount)
        return std::nullopt;
    return of(*amount);
}

QString text(qint64 value)
{
    // The sign is split off first because -5 / 100 is 0 and would lose it. -5 is written as
    // "-0.05" and 123450 as "1234.50".
    const qint64 whole = (value < 0 ? -value : value);
    return QStringLiteral("%1%2.%3")
        .arg(value < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace cents

namespace management_rules {

std::string s(const QString &text)
{
    return text.toStdString();
}

// Messages are kept as a list per field, so a second error on the same field is added and does not
// replace the first.
void addError(Json &errors, const char *field, const QString &text)
{
    if (!errors.contains(field))
        errors[field] = Json::array();
    errors[field].push_back(s(text));
}

void refuse(const char *field, const QString &text)
{
    Json errors = Json::object();
    addError(errors, field, text);
    throw HttpError::fieldErrors(errors);
}

void refuseIfAny(const Json &errors)
{
    if (!errors.empty())
        throw HttpError::fieldErrors(errors);
}

// Missing, null and blank fields all give an empty text, so callers can test for "not given" with
// isEmpty().
QString text(const Json &body, const char *field)
{
    const auto found = body.find(field);
    if (found == body.end() || found->is_null())
        return QString();
    return json_value::text(*found).trimmed();
}

// After an error the returned value is 0 or the refused amount, so callers must pass errors to
// refuseIfAny() before they use it.
qint64 money(const Json &body, const char *field, Json &errors, bool allowZero)
{
    const auto found = body.find(field);
    if (found == body.end() || found->is_null() || (found->is_string() && text(body, field).isEmpty())) {
        addError(errors, field, QString::fromLatin1(error_texts::required));
        return 0;
    }
    const std::optional<SaleAmount> amount = SaleAmount::from(*found);
    if (!amount) {
        addError(errors, field, QString::fromLatin1(error_texts::validNumber));
        return 0;
    }
    // An amount that changes when rounded to cents has too many places: 10.505 is refused here and
    // not silently rounded.
    if (!(amount->cents() == *amount)) {
        addError(errors, field, QStringLiteral("Ensure that there are no more than 2 decimal places."));
        return 0;
    }
    const qint64 value = cents::of(*amount);
    if (value < 0 || (value == 0 && !allowZero))
        addError(errors, field, allowZero ? QStringLiteral("Ensure this value is greater than or equal to 0.")
                                          : QStringLiteral("Enter an amount above zero."));
    return value;
}

QDate date(const Json &body, const char *field, Json &errors)
{
    const QString value = text(body, field);
    if (value.isEmpty()) {
        addError(errors, field, QString::fromLatin1(error_texts::required));
        return QDate();
    }
    const QDate day = QDate::fromString(value, Qt::ISODate);
    // The length check is needed because Qt's ISO parser also accepts a date followed by a time,
    // such as "2024-03-01T10:00". In that case the day is returned along with the error.
    if (!day.isValid() || value.size() != 10)
        addError(errors, field, QStringLiteral("Date has wrong format. Use one of these formats instead: YYYY-MM-DD."));
    return day;
}

std::optional<QDate> queryDate(const HttpRequest &request, const QString &name)
{
    // An absent parameter gives nothing, while one that is present but empty is refused as a wrong
    // format.
    if (!request.hasQueryItem(name))
        return std::nullopt;
    const QString value = request.queryValue(name).trimmed();
    const QDate day = QDate::fromString(value, Qt::ISODate);
    if (!day.isValid() || value.size() != 10) {
        Json errors = Json::object();
        addError(errors, name.toUtf8().constData(),
                 QStringLiteral("Date has wrong format. Use one of these formats instead: YYYY-MM-DD."));
        throw HttpError::fieldErrors(errors);
    }
    return day;
}

}  // namespace management_rules
