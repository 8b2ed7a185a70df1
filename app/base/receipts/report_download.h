#pragma once

#include <QList>
#include <QString>

#include <optional>

// The server-made business reports a reports page offers for download: which kinds exist, how
// each is asked for and what file it is saved as. The platform makes every figure; the page
// only chooses the report, its format and scope.
namespace report_download {

struct Kind {
    const char *key;
    const char *label;
    bool branchFiltered;  // the ledger reports cover the whole business
};
const QList<Kind> &kinds();
const Kind *kind(const QString &key);

// "pdf" and "csv" with their labels; the restocking targets "1".."3" with theirs.
const QList<std::pair<QString, QString>> &formats();
const QList<std::pair<QString, QString>> &targets();

inline constexpr const char *DefaultKind = "sales";
inline constexpr const char *DefaultFormat = "pdf";
inline constexpr const char *DefaultTarget = "2";

// What the reports page hands the download button.
struct Scope {
    std::optional<QString> start;  // "YYYY-MM-DD"
    std::optional<QString> end;
    QString branch;                // empty for all branches
};

// "/api/documents/report/?kind=&file=&target=" then start, end and branch when they apply.
QString requestPath(const QString &kind, const QString &format, const QString &target, const Scope &scope);
// "TAVOLY_" + kind + "_" + the end date (or "current") + "." + format.
QString fileName(const QString &kind, const QString &format, const Scope &scope);
// The line that says what the chosen report covers.
QString scopeNote(const QString &kind, const Scope &scope);

}  // namespace report_download
