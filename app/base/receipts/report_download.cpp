/*
 * Holds the downloadable reports, formats and restocking targets as constant lists and derives
 * from a report key its request path, saved file name and coverage note. The path builder looks
 * the key up in the report list to decide whether a branch applies, while the name and the note
 * work from the key text alone. A key that is not listed therefore still gets all three.
 */
#include "base/receipts/report_download.h"

#include "base/util/form_query.h"

namespace report_download {

const QList<Kind> &kinds()
{
    static const QList<Kind> all = {
        {"sales", "Sales and profit", true},
        {"expenses", "Operating expenses", true},
        {"restocking", "Restocking recommendations", true},
        {"stock", "Current stock sheet", true},
        {"payments", "Payments recorded", true},
        {"balance", "Operational balance sheet", false},
        {"trial", "Trial balance", false},
    };
    return all;
}

// An exact, case-sensitive search that answers null for an unlisted key. The pointer leads into
// the static list of kinds(), so it stays valid after the call.
const Kind *kind(const QString &key)
{
    for (const Kind &entry : kinds()) {
        if (QLatin1String(entry.key) == key)
            return &entry;
    }
    return nullptr;
}

const QList<std::pair<QString, QString>> &formats()
{
    static const QList<std::pair<QString, QString>> all = {
        {QStringLiteral("pdf"), QStringLiteral("PDF — print or share")},
        {QStringLiteral("csv"), QStringLiteral("CSV — open in Excel")},
    };
    return all;
}

const QList<std::pair<QString, QString>> &targets()
{
    static const QList<std::pair<QString, QString>> all = {
        {QStringLiteral("1"), QStringLiteral("1 × reorder level")},
        {QStringLiteral("2"), QStringLiteral("2 × reorder level")},
        {QStringLiteral("3"), QStringLiteral("3 × reorder level")},
    };
    return all;
}

QString requestPath(const QString &kindKey, const QString &format, const QString &target, const Scope &scope)
{
    QList<std::pair<QString, QString>> items = {
        {QStringLiteral("kind"), kindKey}, {QStringLiteral("file"), format}, {QStringLiteral("target"), target}};
    if (scope.start)
        items.append({QStringLiteral("start"), *scope.start});
    if (scope.end)
        items.append({QStringLiteral("end"), *scope.end});
    const Kind *entry = kind(kindKey);
    // A chosen branch is dropped for the ledger reports: branch "7" is sent with "sales" but not
    // with "trial". An unlisted key has no entry and drops it too.
    if (!scope.branch.isEmpty() && entry && entry->branchFiltered)
        items.append({QStringLiteral("branch"), scope.branch});
    return QStringLiteral("/api/documents/report/?") + form_query::join(items);
}

QString fileName(const QString &kindKey, const QString &format, const Scope &scope)
{
    // With "sales", "pdf" and the end 2026-03-31 this gives "TAVOLY_sales_2026-03-31.pdf". The
    // start is not part of the name, so two periods with the same end share one.
    return QStringLiteral("TAVOLY_") + kindKey + u'_' + scope.end.value_or(QStringLiteral("current")) + u'.' + format;
}

QString scopeNote(const QString &kindKey, const Scope &scope)
{
    if (kindKey == QLatin1String("stock") || kindKey == QLatin1String("restocking"))
        return QStringLiteral("Uses current stock balances, regardless of the selected dates.");
    if (kindKey == QLatin1String("balance") || kindKey == QLatin1String("trial"))
        return QStringLiteral("Entire business ledger as at ") + scope.end.value_or(QStringLiteral("today"))
            + QStringLiteral(". Requires administrator access and activated ERP accounts.");
    // A missing start with the end 2026-03-31 reads "Today to 2026-03-31 · selected branch
    // filter".
    return scope.start.value_or(QStringLiteral("Today")) + QStringLiteral(" to ") + scope.end.value_or(QStringLiteral("today"))
        + QStringLiteral(" · selected branch filter");
}

}  // namespace report_download
