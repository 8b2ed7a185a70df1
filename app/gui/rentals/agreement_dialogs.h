#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/rentals/rental_requests.h"
#include "base/util/json.h"
#include "gui/rentals/rental_form_dialog.h"

class Api;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// The write dialogs of a hire agreement's card, each the desk's form dialog over the page with
// an operation id (or, for security, a record id) made when it opens. Each completes when its
// dialog has closed and answers whether the request was saved.
namespace agreement_dialogs {

// "Confirm physical handover", "Cancel reservation" or "Return <tag>" (action "handover",
// "cancel" or "return" with the line returned).
QCoro::Task<bool> contractAction(QWidget *page, std::shared_ptr<Api> api, Json agreement, QString action, Json line);
// "Substitute <tag>": a replacement among the candidates, the original unit's condition (or the
// reason it is replaced before hand-over), maintenance and the customer's agreement.
QCoro::Task<bool> substitute(QWidget *page, std::shared_ptr<Api> api, Json agreement, Json line, Json candidates);

}  // namespace agreement_dialogs

// "Extend units still out on hire" or "Reschedule reservation": the new moments (the start only
// when rescheduling), the proposed hire charge for them and the customer-approved reason.
class PeriodChangeDialog : public RentalFormDialog {
    Q_OBJECT
public:
    PeriodChangeDialog(QWidget *page, Json agreement, bool extend, rental_requests::PeriodChange moments);
    QCoro::Task<bool> run(std::shared_ptr<Api> api);

    QLabel *proposalLine() const { return m_proposal; }

private:
    void updateProposal();

    Json m_agreement;
    bool m_extend;
    rental_requests::PeriodChange m_moments;
    QLabel *m_proposal = nullptr;
    QPlainTextEdit *m_reason = nullptr;
};

// "Receive refundable security" or "Refund unspent security": the amount (starting at what is
// owed, or at the balance for a refund), the method, and for anything but cash the provider's
// or bank's reference.
class SecurityDialog : public RentalFormDialog {
    Q_OBJECT
public:
    SecurityDialog(QWidget *page, Json agreement, bool refund, std::optional<QString> shift);
    QCoro::Task<bool> run(std::shared_ptr<Api> api);

    QLineEdit *amountField() const { return m_amount; }
    QLineEdit *referenceField() const { return m_reference; }

private:
    void chooseMethod(const QString &method);

    Json m_agreement;
    bool m_refund;
    std::optional<QString> m_shift;
    QString m_method = QStringLiteral("cash");
    QLineEdit *m_amount = nullptr;
    QLabel *m_cashNote = nullptr;
    QLineEdit *m_reference = nullptr;
};
