#pragma once

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/util/describe.h"
#include "base/util/json.h"

class Api;
class Session;

// The staff commissions desk without its widgets: whether the module is on, the balance of each
// staff member, the configured rates (administrators only) and the recorded payouts, the error
// line and the busy flag. A load started later always wins over one started earlier, so a rule
// stop's reload is never overwritten by an older load that ends after it.
class StaffCommissions : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        std::shared_ptr<Api> api;
        Session *session = nullptr;
        QString role;
        QString userId;
        DescribeFunction describe;
    };
    struct Card {
        QString title;
        QString subtitle;
    };

    static constexpr const char *SummaryPath = "/api/industry/commissions/summary/";
    static constexpr const char *PayoutsPath = "/api/industry/commissions/payouts/";
    static constexpr const char *RulesPath = "/api/industry/commissions/rules/";
    static constexpr const char *NotEnabledText = "Staff commissions are not enabled for this business.";
    static constexpr const char *EnabledText =
        "Earnings are recorded when a service sale is completed, including credit sales. Refunds reverse the "
        "corresponding earnings. Payouts settle the balance and are not a second profit expense.";

    explicit StaffCommissions(Inputs inputs, QObject *parent = nullptr);

    bool administrator() const { return m_inputs.role == QLatin1String("administrator"); }
    const Inputs &inputs() const { return m_inputs; }
    const Json &summary() const { return m_summary; }
    const Json &rules() const { return m_rules; }
    const Json &payouts() const { return m_payouts; }
    const std::optional<QString> &error() const { return m_error; }
    bool enabled() const { return m_enabled; }
    bool busy() const { return m_busy; }

    // The texts of the cards, as the platform sent the amounts.
    static Card summaryCard(const Json &row);
    static Card ruleCard(const Json &rule);
    static Card payoutCard(const Json &payout);
    // "Record payout" needs an unpaid balance above zero.
    static bool hasUnpaid(const Json &row);
    // The statement of a staff member for whole local days, and the name it is shared under.
    static QString statementPath(const Json &row, const QDate &start, const QDate &end);
    static QString statementName(const QDate &start);
    // The rule as a stop sends it: its own staff, service, kind and rate with active false.
    static Json stopBody(const Json &rule);

    QCoro::Task<> load();
    QCoro::Task<> disableRule(Json rule);
    // The statement PDF; nothing, with the error line set, when it cannot be fetched.
    QCoro::Task<std::optional<QByteArray>> statement(Json row, QDate start, QDate end);
    void showError(const QString &text);

Q_SIGNALS:
    void changed();

private:
    QString describeFailure(const std::exception_ptr &failure) const;

    Inputs m_inputs;
    Json m_summary = Json::array();
    Json m_rules = Json::array();
    Json m_payouts = Json::array();
    std::optional<QString> m_error;
    bool m_enabled = false;
    bool m_busy = false;
    int m_loadCount = 0;
};
