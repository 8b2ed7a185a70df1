#pragma once

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/util/describe.h"
#include "base/util/json.h"

class Api;
class Session;

// The profit report without its widgets: the period and branch, the last report the platform
// sent, the branch choices (asked for only while there are none), the error line and the busy
// flag. Only the latest load may change the page; with no dates the platform picks the period,
// and the period it reports becomes the page's. Every figure is the platform's; the page formats
// them ("#,##0.00") and copies them as text.
class ProfitReport : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        std::shared_ptr<Api> api;
        Session *session = nullptr;
        DescribeFunction describe;
    };
    // One row of the breakdown: the figure's key and its label, on screen and in the copied text.
    struct Figure {
        const char *key;
        const char *label;
    };
    static const QList<Figure> &breakdown();

    static constexpr int LongestRangeDays = 365;
    static constexpr const char *RangeTooLong = "Choose a range within one year.";
    static constexpr const char *Copied = "Report copied. Paste into a document or message.";

    explicit ProfitReport(Inputs inputs, QObject *parent = nullptr);

    const std::optional<Json> &report() const { return m_report; }
    const Json &branches() const { return m_branches; }
    const std::optional<QDate> &start() const { return m_start; }
    const std::optional<QDate> &end() const { return m_end; }
    const QString &branch() const { return m_branch; }
    const QString &error() const { return m_error; }
    bool busy() const { return m_busy; }
    int loadCount() const { return m_loadCount; }
    const std::shared_ptr<Api> &api() const { return m_inputs.api; }

    // A figure formatted "#,##0.00" (comma grouping); missing or unreadable: "0.00".
    static QString money(const Json &value);
    static QString iso(const QDate &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }
    static QString requestPath(const std::optional<QDate> &start, const std::optional<QDate> &end, const QString &branch);
    // The text of the period button.
    QString periodLabel() const;
    // The report's heading lines and the draft-expense note (empty when there is none).
    QString headingLine() const;
    QString countsLine() const;
    QString draftExpensesLine() const;
    // The text "Copy report" puts on the clipboard: 24 lines; empty without a report.
    QString copyText() const;

    QCoro::Task<> load();
    // "Today": the platform's default period.
    QCoro::Task<> today();
    QCoro::Task<> chooseBranch(QString branch);
    // A chosen range: at most a year apart in calendar days (refused with RangeTooLong, nothing
    // sent), else taken and loaded.
    std::optional<QString> chooseRange(const QDate &start, const QDate &end);

Q_SIGNALS:
    void changed();

private:
    Inputs m_inputs;
    std::optional<Json> m_report;
    Json m_branches = Json::array();
    std::optional<QDate> m_start;
    std::optional<QDate> m_end;
    QString m_branch;
    QString m_error;
    bool m_busy = false;
    int m_loadCount = 0;
};
