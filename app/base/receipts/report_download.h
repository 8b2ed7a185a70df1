#pragma once

#include <QList>
#include <QString>

#include <optional>

// The server-made reports of the "Download report" button: which reports exist, the request
// for one and the name it is saved under. The report's figures are all the platform's.
namespace report_download {

// What a report covers, which decides the note the dialog shows and whether a branch is sent.
enum class Scope {
    Dates,         // the page's date range and branch filter
    CurrentStock,  // stock balances as they stand, whatever the dates
    Ledger,        // the whole business ledger; never filtered by branch
};

struct Kind {
    QString value;  // "sales", ...
    QString label;  // "Sales and profit", ...
    Scope scope;
};

// The seven reports in the order they are offered.
const QList<Kind> &kinds();
// The kind of that value; the first ("sales") for an unknown one.
const Kind &kind(const QString &value);

struct Format {
    QString value;  // "pdf" or "csv"
    QString label;
};
const QList<Format> &formats();

struct Target {
    QString value;  // "1", "2" or "3"
    QString label;  // "2 × reorder level"
};
const QList<Target> &targets();

// The dialog's values; each opening starts from these defaults.
struct Choice {
    QString kind = QStringLiteral("sales");
    QString file = QStringLiteral("pdf");
    QString target = QStringLiteral("2");
};

// The page's filters as the reports page holds them.
struct Filters {
    std::optional<QString> start;  // "YYYY-MM-DD"
    std::optional<QString> end;
    QString branch;  // empty for all branches
};

// GET path of the report: "/api/documents/report/?" and the form-encoded query kind, file,
// target, then start and end when set, then branch when set and the report is not a ledger.
QString path(const Choice &choice, const Filters &filters);
// "TAVOLY_" + kind + "_" + (the end date or "current") + "." + format.
QString suggestedName(const Choice &choice, const std::optional<QString> &end);
// The scope note under the choices, which follows the kind at once.
QString scopeNote(const QString &kind, const Filters &filters);

}  // namespace report_download
