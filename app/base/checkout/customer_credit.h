#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/records/write_request.h"
#include "base/session/request_scope.h"
#include "base/util/json.h"

class Api;

// A customer's credit account, without its widgets: the statement (balance, credit limit and
// entries) and, for administrators, a repayment received in cash, M-Pesa, bank or card. The
// repayment is a frozen request: built once with a new operation_id, and while its outcome is
// uncertain (no answer, or 500 and above) only ever sent again unchanged; a definite refusal
// gives the inputs back, and the next press makes a new request. Requests go through Api.get and
// Api.post, so they reach the local engine when one is attached.
class CustomerCredit : public std::enable_shared_from_this<CustomerCredit> {
public:
    static constexpr const char *InvalidAmountText = "Enter a positive amount with at most two decimal places.";
    static constexpr const char *RecordedText = "Repayment recorded.";
    static constexpr const char *UncertainText =
        "Outcome uncertain. Retry the same repayment to confirm it without recording it twice.";
    static constexpr int ReferenceLimit = 160;

    struct Hooks {
        std::function<void()> changed;
        // A transient message ("Repayment recorded.").
        std::function<void(const QString &)> message;
    };

    // The rows of one statement entry: its title and the lines under it.
    struct EntryView {
        QString title;
        QStringList lines;
    };

    static std::shared_ptr<CustomerCredit> create(std::shared_ptr<Api> api, Json customer, bool manage, Hooks hooks);

    // The dialog has gone: late replies change nothing.
    void close() { m_open = false; }

    const Json &customer() const { return m_customer; }
    bool manage() const { return m_manage; }
    const std::optional<Json> &statement() const { return m_statement; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_request->saving(); }
    bool holdsFrozen() const { return m_request->holdsFrozen(); }
    const std::optional<Json> &frozenBody() const { return m_request->frozenBody(); }
    const QString &error() const { return m_error; }

    const QString &method() const { return m_method; }
    const QString &amount() const { return m_amount; }
    const QString &reference() const { return m_reference; }
    void setMethod(const QString &method) { m_method = method; }
    void setAmount(const QString &amount) { m_amount = amount; }
    void setReference(const QString &reference) { m_reference = reference.left(ReferenceLimit); }

    // What the dialog offers now.
    bool mayClose() const { return !saving() && !holdsFrozen(); }
    bool refreshEnabled() const { return mayClose() && !m_loading; }
    bool amountEnabled() const { return mayClose() && !m_loading; }
    bool choicesEnabled() const { return mayClose(); }
    bool mainButtonEnabled() const { return !saving() && !m_loading && m_statement.has_value(); }
    QString mainButtonText() const;
    bool showsUncertainNote() const { return holdsFrozen() && !saving(); }

    // Loads the statement (at opening and on "Refresh"); a failure keeps the last one shown.
    QCoro::Task<> load();
    // "Record repayment" / "Retry repayment".
    QCoro::Task<> repay();

    // "Outstanding: KES …", "Credit limit: KES …".
    QString outstandingLine() const;
    QString creditLimitLine() const;
    static EntryView entryView(const Json &entry);
    // created_at in local time as day/month/year hour:minute ("5/3/2025 09:07"); empty when
    // missing or unreadable.
    static QString dateLabel(const QString &createdAt);
    static bool isValidAmount(const QString &trimmed);

private:
    CustomerCredit(std::shared_ptr<Api> api, Json customer, bool manage, Hooks hooks);
    void changed() const;
    bool stillOpen() const { return m_open && m_scope.stillSame(); }
    QString path(const QString &leaf) const;

    RequestScope m_scope;
    Json m_customer;
    bool m_manage = false;
    Hooks m_hooks;
    bool m_open = true;
    std::optional<Json> m_statement;
    bool m_loading = true;
    std::shared_ptr<WriteRequest> m_request;
    QString m_method = QStringLiteral("cash");
    QString m_amount;
    QString m_reference;
    QString m_error;
};
