#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/checkout/daraja_payment.h"
#include "gui/records/sheet_dialog.h"

class DarajaPaymentStatus;
class QLabel;
class QProgressBar;
class QPushButton;

// "M-Pesa payment": follows one prompt on the customer's phone and hands the last attempt back
// to the till. A tap outside does not close it and Escape is refused while a request runs; its
// own button ("Continue to receipt" once paid, else "Close") closes it with the attempt.
class DarajaPaymentDialog : public SheetDialog {
    Q_OBJECT
public:
    DarajaPaymentDialog(std::shared_ptr<Api> api, const QString &phone, const Json &sale, QWidget *context);
    ~DarajaPaymentDialog() override;

    DarajaPayment &payment() const { return *m_payment; }
    DarajaPaymentStatus *status() const { return m_status; }
    QPushButton *checkSameButton() const { return m_checkSame; }
    QPushButton *checkStatusButton() const { return m_checkStatus; }
    QPushButton *closeButton() const { return m_close; }
    // The texts under the card, in order, as shown.
    QStringList notes() const;
    // The attempt handed back: set by the close button only.
    const std::optional<Json> &result() const { return m_result; }

private:
    void render();

    std::shared_ptr<DarajaPayment> m_payment;
    QProgressBar *m_progress = nullptr;
    DarajaPaymentStatus *m_status = nullptr;
    QLabel *m_amount = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_request = nullptr;
    QLabel *m_automatic = nullptr;
    QLabel *m_review = nullptr;
    QPushButton *m_checkSame = nullptr;
    QPushButton *m_checkStatus = nullptr;
    QPushButton *m_close = nullptr;
    std::optional<Json> m_result;
};

// Sends the payment prompt for the frozen sale to the phone and follows it; answers the last
// attempt when the dialog's button closed it, nothing when it was dismissed before any attempt.
QCoro::Task<std::optional<Json>> requestDarajaPayment(QWidget *context, std::shared_ptr<Api> api, QString phone,
                                                      Json sale);
