#include "base/receipts/report_download.h"

#include "base/util/form_query.h"

namespace report_download {

const QList<Kind> &kinds()
{
    static const QList<Kind> all = {
        {QStringLiteral("sales"), QStringLiteral("Sales and profit"), Scope::Dates},
        {QStringLiteral("expenses"), QStringLiteral("Operating expenses"), Scope::Dates},
        {QStringLiteral("restocking"), QStringLiteral("Restocking recommendations"), Scope::CurrentStock},
        {QStringLiteral("stock"), QStringLiteral("Current stock sheet"), Scope::CurrentStock},
        {QStringLiteral("payments"), QStringLiteral("Payments recorded"), Scope::Dates},
        {QStringLiteral("balance"), QStringLiteral("Operational balance sheet"), Scope::Ledger},
        {QStringLiteral("trial"), QStringLiteral("Trial balance"), Scope::Ledger},
    };
    return all;
}

const Kind &kind(const QString &value)
{
    for (const Kind &candidate : kinds()) {
        if (candidate.value == value)
            return candidate;
    }
    return kinds().front();
}

const QList<Format> &formats()
{
    static const QList<Format> all = {
        {QStringLiteral("pdf"), QStringLiteral("PDF — print or share")},
        {QStringLiteral("csv"), QStringLiteral("CSV — open in Excel")},
    };
    return all;
}

const QList<Target> &targets()
{
    static const QList<Target> all = {
        {QStringLiteral("1"), QStringLiteral("1 × reorder level")},
        {QStringLiteral("2"), QStringLiteral("2 × reorder level")},
        {QStringLiteral("3"), QStringLiteral("3 × reorder level")},
    };
    return all;
}

QString path(const Choice &choice, const Filters &filters)
{
    QList<std::pair<QString, QString>> query = {{QStringLiteral("kind"), choice.kind},
                                                {QStringLiteral("file"), choice.file},
                                                {QStringLiteral("target"), choice.target}};
    if (filters.start)
        query.append({QStringLiteral("start"), *filters.start});
    if (filters.end)
        query.append({QStringLiteral("end"), *filters.end});
    if (!filters.branch.isEmpty() && kind(choice.kind).scope != Scope::Ledger)
        query.append({QStringLiteral("branch"), filters.branch});
    return QStringLiteral("/api/documents/report/?") + form_query::join(query);
}

QString suggestedName(const Choice &choice, const std::optional<QString> &end)
{
    return QStringLiteral("TAVOLY_") + choice.kind + u'_' + end.value_or(QStringLiteral("current")) + u'.' + choice.file;
}

QString scopeNote(const QString &value, const Filters &filters)
{
    switch (kind(value).scope) {
    case Scope::CurrentStock:
        return QStringLiteral("Uses current stock balances, regardless of the selected dates.");
    case Scope::Ledger:
        return QStringLiteral("Entire business ledger as at ") + filters.end.value_or(QStringLiteral("today"))
               + QStringLiteral(". Requires administrator access and activated ERP accounts.");
    case Scope::Dates:
        break;
    }
    return filters.start.value_or(QStringLiteral("Today")) + QStringLiteral(" to ")
           + filters.end.value_or(QStringLiteral("today")) + QStringLiteral(" · selected branch filter");
}

}  // namespace report_download
