#include "base/util/document_name.h"

#include <QRegularExpression>

namespace document_name {

namespace {

constexpr int MaximumLength = 120;

}  // namespace

QString safe(const QString &prefix, const QString &reference)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    static const QRegularExpression leadingDots(QStringLiteral("^\\.+"));
    QString name = prefix + reference.trimmed();
    name.replace(unsafe, QStringLiteral("_"));
    name.remove(leadingDots);
    name = name.left(MaximumLength);
    return name.isEmpty() ? QStringLiteral("document") : name;
}

}  // namespace document_name
