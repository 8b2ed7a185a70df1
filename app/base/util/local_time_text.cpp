#include "base/util/local_time_text.h"

#include <QDateTime>
#include <QRegularExpression>

QString localTimeText(const QString &iso)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}(?::\\d{2})?)(?:\\.(\\d+))?(Z|[+-]\\d{2}:?\\d{2})?$"));
    const QString text = iso.trimmed();
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return iso;
    const QString fraction = (match.captured(2) + QStringLiteral("000000")).left(6);
    QString zone = match.captured(3);
    if (zone.size() == 5)  // "+0300": Qt reads the offset only with its colon
        zone.insert(3, QLatin1Char(':'));
    QString base = match.captured(1);
    base.replace(QLatin1Char(' '), QLatin1Char('T'));
    QDateTime moment = QDateTime::fromString(base + QLatin1Char('.') + fraction.left(3) + zone, Qt::ISODateWithMs);
    if (!moment.isValid())
        return iso;
    if (!zone.isEmpty())
        moment = moment.toLocalTime();
    const QString micros = fraction.mid(3);
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
           + (micros == QLatin1String("000") ? QString() : micros);
}
