#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/session/request_scope.h"
#include "base/util/json.h"

class Api;
class ClockTimer;

// One M-Pesa prompt payment, without its dialog: it creates the attempt on the platform (which
// sends the prompt to the customer's phone), follows it until it reaches a final state or two
// minutes pass, and keeps the last attempt for the till. All of it goes to the cloud only.
//
// The attempt body {phone, sale} is built once; "Check same request" resends exactly it. Polls
// run on a one-shot timer of 3 seconds armed again after each request ends, so they never
// overlap with each other or with a button's request; every fifth poll asks the provider again
// (POST); polling stops at a final state, after 40 polls or 120 seconds after creation.
class DarajaPayment : public std::enable_shared_from_this<DarajaPayment> {
public:
    static constexpr int PollIntervalMs = 3000;
    static constexpr int MaximumPolls = 40;
    static constexpr int DeadlineSeconds = 120;
    static constexpr int RecheckEvery = 5;

    struct Hooks {
        std::function<void()> changed;
    };

    static std::shared_ptr<DarajaPayment> create(std::shared_ptr<Api> api, const QString &phone, const Json &sale,
                                                 Hooks hooks);
    ~DarajaPayment();

    // The dialog closed: the timer is cancelled and late replies are dropped.
    void close();
    bool isClosed() const { return m_closed; }

    const std::optional<Json> &attempt() const { return m_attempt; }
    QString state() const;
    const QString &message() const { return m_message; }
    bool busy() const { return m_busy; }
    bool polling() const { return m_polling; }
    int polls() const { return m_polls; }
    const QDateTime &deadline() const { return m_deadline; }
    bool pollScheduled() const;
    const Json &body() const { return m_body; }
    const QString &saleId() const { return m_saleId; }

    // What the dialog offers now.
    bool offersCheckSameRequest() const { return !m_attempt; }
    bool offersCheckStatus() const;
    bool isFinal() const;
    QString closeText() const;

    // Creates the attempt (when the dialog opens, and "Check same request").
    QCoro::Task<> start();
    // "Check payment status": asks the provider again.
    QCoro::Task<> check();

private:
    DarajaPayment(std::shared_ptr<Api> api, Json body, QString saleId, Hooks hooks);
    void changed() const;
    bool stillOpen() const { return !m_closed && m_scope.stillSame(); }
    void schedule();
    QCoro::Task<> poll();

    RequestScope m_scope;
    Json m_body;
    QString m_saleId;
    Hooks m_hooks;
    std::optional<Json> m_attempt;
    QString m_message;
    bool m_busy = false;
    bool m_polling = false;
    int m_polls = 0;
    QDateTime m_deadline;
    std::unique_ptr<ClockTimer> m_timer;
    bool m_closed = false;
};
