#include "base/util/local_time_text.h"

#include <QDateTime>
#include <QRegularExpression>

namespace local_time_text {

QString fromIso(const QString &iso)
{
    // Qt reads at most milliseconds; the further digits are carried over as they were sent.
    static const QRegularExpression fraction(QStringLiteral("^([^.]+)\\.([0-9]+)(.*)$"));
    QString readable = iso.trimmed();
    QString extra;
    if (const QRegularExpressionMatch match = fraction.match(readable); match.hasMatch()) {
        const QString digits = match.captured(2);
        extra = digits.size() > 3 ? digits.mid(3, 3).leftJustified(3, QLatin1Char('0')) : QString();
        readable = match.captured(1) + QLatin1Char('.') + digits.left(3).leftJustified(3, QLatin1Char('0'))
                   + match.captured(3);
    }
    const QDateTime moment = QDateTime::fromString(readable, Qt::ISODateWithMs);
    if (!moment.isValid())
        return iso;
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + extra;
}

}  // namespace local_time_text
