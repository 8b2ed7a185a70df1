#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "base/receipts/receipt_request.h"
#include "base/session/request_scope.h"
#include "base/util/json.h"

class Api;

// "M-Pesa payment requests" without its widgets: the latest prompt attempts of the business (as
// the platform lists them, at most 100), asking the platform again about one of them, and the
// receipt of a paid one. Everything goes to the cloud only.
class DarajaRequests : public std::enable_shared_from_this<DarajaRequests> {
public:
    static constexpr const char *EmptyText = "No payment requests.";

    struct Hooks {
        std::function<void()> changed;
        // The status of the attempt after a re-check; true when the user chose "Continue to receipt".
        std::function<QCoro::Task<bool>(Json attempt)> confirm;
        // Opens the receipt dialog of a paid attempt's sale and completes when it closes.
        std::function<QCoro::Task<>(ReceiptRequest request)> openReceipt;
    };

    static std::shared_ptr<DarajaRequests> create(std::shared_ptr<Api> api, QString userId, Hooks hooks);

    void close() { m_open = false; }

    const Json &requests() const { return m_requests; }
    const QString &error() const { return m_error; }
    bool busy() const { return m_busy; }
    bool showsEmptyText() const { return !m_busy && m_requests.empty() && m_error.isEmpty(); }

    // On opening, on "Refresh requests" and after every re-check.
    QCoro::Task<> load();
    // A card's button: asks the platform again about the attempt, shows its status and, for a
    // paid one the user continues with, its receipt; then loads the list again.
    QCoro::Task<> recheck(QString attemptId);

    // The texts of one card.
    static QString headline(const Json &attempt);       // "KES 100.00 · 0712… · paid"
    static QString timeLine(const Json &attempt);       // created_at + " · " + environment
    static QString buttonText(const Json &attempt);     // "Open receipt" or "Check payment status"

private:
    DarajaRequests(std::shared_ptr<Api> api, QString userId, Hooks hooks);
    void changed() const;
    bool stillOpen() const { return m_open && m_scope.stillSame(); }

    RequestScope m_scope;
    QString m_userId;
    Hooks m_hooks;
    bool m_open = true;
    Json m_requests = Json::array();
    QString m_error;
    bool m_busy = false;
};
