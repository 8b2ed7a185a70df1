#pragma once

#include <QHash>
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

// The ERP workspace without its widgets: the ledger settings, the overview and the four lists
// (bills, salary profiles, attendance, payroll), the tab shown, the busy flag and the error
// line. One load runs at a time; a load asked for while one runs (the reload after a form
// closes) is queued and runs as soon as the current one ends, so a change just saved is never
// missing from the page.
class ErpWorkspace : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        std::shared_ptr<Api> api;
        Session *session = nullptr;
        DescribeFunction describe;
    };
    struct Row {
        QString title;
        QString subtitle;
    };

    static const QStringList &tabs();
    static constexpr const char *ActivationText =
        "Connect purchasing, supplier bills, operational accounts, attendance and payroll. Accounts start today. "
        "Existing POS history stays unchanged. Review opening balances with your accountant before relying on "
        "financial statements.";
    static constexpr const char *OverviewNote =
        "Receive stock through Purchases, link the supplier invoice, then record its payment. Existing commission "
        "workflows remain separate; do not include already-paid commissions in payroll.";
    static constexpr const char *PayrollNote =
        "Basic salary uses the saved staff profile. Attendance does not automatically prorate salary. Review earnings "
        "and deductions; statutory filing and automatic transfers are not included.";
    static constexpr const char *TrialBalanceNote =
        "Positive = debit. Negative = credit. Balances cover the activated ledger, not the entire POS history.";

    explicit ErpWorkspace(Inputs inputs, QObject *parent = nullptr);

    const std::optional<Json> &settings() const { return m_settings; }
    const std::optional<Json> &overview() const { return m_overview; }
    // "bills", "staff", "attendance" or "payroll"; empty until fetched.
    Json list(const QString &name) const { return m_lists.value(name, Json::array()); }
    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    const QString &tab() const { return m_tab; }
    void setTab(const QString &tab);
    bool enabled() const;
    const Inputs &inputs() const { return m_inputs; }

    QString accountsLine() const;
    // A figure tile's value: the figure's text as sent, "0" when absent.
    static QString tileValue(const Json &overview, const char *key);
    static Row billRow(const Json &bill);
    static Row staffRow(const Json &profile);
    Row attendanceRow(const Json &record) const;
    static Row payrollRow(const Json &record);
    static bool payrollPaid(const Json &record);
    static Row trialBalanceRow(const Json &row);
    static Row journalRow(const Json &entry);
    static QStringList journalLines(const Json &entry);

    // Reloads everything; while one load runs, queues one more.
    QCoro::Task<> load();
    // Every record of a list, page by page. A next address is followed on the configured server
    // by its path and query (its scheme and host are ignored); an address seen before ends the
    // walk, so a server that links a page to itself cannot keep the page loading forever.
    static QCoro::Task<Json> options(std::shared_ptr<Api> api, QString path);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> loadOnce();

    Inputs m_inputs;
    std::optional<Json> m_settings;
    std::optional<Json> m_overview;
    QHash<QString, Json> m_lists;
    bool m_busy = false;
    bool m_followUp = false;
    std::optional<QString> m_error;
    QString m_tab = QStringLiteral("Overview");
};
