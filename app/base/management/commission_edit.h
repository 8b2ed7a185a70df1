#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/desk_kit/desk_write.h"
#include "base/util/describe.h"
#include "base/util/json.h"

class Api;
class Session;

// The commission rate and payout dialog without its widgets. Rate mode sets a staff member's
// future rate for one service (a PUT that carries no client identifier); payout mode records a
// payout already made, with one client identifier made when the dialog opens and sent with
// every attempt, the body rebuilt from the inputs each time. The dialog remembers whether any
// request went out, so the desk reloads after every close that followed a send, not only after
// a success: a payout whose answer was lost is then seen on the desk instead of entered again.
class CommissionEdit : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        std::shared_ptr<Api> api;
        Session *session = nullptr;
        QString userId;
        Json staffChoices = Json::array();  // the desk's summary rows
        std::optional<Json> row;            // the staff member to pay: payout mode
        std::optional<Json> rule;           // the rule to change (rate mode)
        DescribeFunction describe;
    };

    static constexpr const char *ChooseStaffAndService = "Choose the staff member and service.";
    static constexpr const char *ChooseBranch = "Choose the payout branch.";
    static constexpr const char *OpenShiftFirst = "Open your own shift in this branch before recording a cash payout.";

    explicit CommissionEdit(Inputs inputs, QObject *parent = nullptr);

    bool payout() const { return m_inputs.row.has_value(); }
    const Inputs &inputs() const { return m_inputs; }
    const std::shared_ptr<DeskWrite> &write() const { return m_write; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_write->saving(); }
    // A request went out (whatever came back): closing the dialog must reload the desk.
    bool sent() const { return *m_sent; }
    std::shared_ptr<const bool> sentFlag() const { return m_sent; }

    QString title() const;
    QString amountLabel() const;

    // Inputs.
    QString amount;
    QString reference;
    std::optional<QString> staff;
    std::optional<QString> service;
    std::optional<QString> payoutBranch;
    QString kind;
    QString method = QStringLiteral("cash");

    const Json &services() const { return m_services; }
    const Json &branches() const { return m_branches; }
    const Json &openShifts() const { return m_openShifts; }

    QCoro::Task<> load();
    // One press of "Save": true when the platform accepted it.
    QCoro::Task<bool> save();

    // The body of the current inputs; throws AppError with the dialog's own text to refuse.
    Json body() const;

Q_SIGNALS:
    void changed();

private:
    Inputs m_inputs;
    std::shared_ptr<DeskWrite> m_write;
    Json m_services = Json::array();
    Json m_branches = Json::array();
    Json m_openShifts = Json::array();
    bool m_loading = true;
    std::shared_ptr<bool> m_sent = std::make_shared<bool>(false);
};
