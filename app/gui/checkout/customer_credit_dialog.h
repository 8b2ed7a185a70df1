#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/checkout/customer_credit.h"
#include "gui/records/sheet_dialog.h"

class Api;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// "<name> — account": the customer's outstanding balance, credit limit and statement, and for
// administrators the form that records a repayment. A tap outside never closes it; while a
// repayment is saving or its outcome is uncertain nothing closes it (the user retries until the
// platform answers for certain). Answers true only for "Edit customer".
class CustomerCreditDialog : public SheetDialog {
    Q_OBJECT
public:
    CustomerCreditDialog(std::shared_ptr<Api> api, Json customer, bool manage, QWidget *context);
    ~CustomerCreditDialog() override;

    CustomerCredit &account() const { return *m_account; }
    QLineEdit *amountField() const { return m_amount; }
    QComboBox *methodChoice() const { return m_method; }
    QLineEdit *referenceField() const { return m_reference; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *mainButton() const { return m_main; }
    QString errorText() const;
    // The visible texts of the statement, top to bottom.
    QStringList statementTexts() const;

private:
    void render();
    void renderStatement();

    std::shared_ptr<CustomerCredit> m_account;
    QProgressBar *m_progress = nullptr;
    QWidget *m_statement = nullptr;
    QVBoxLayout *m_statementColumn = nullptr;
    QLabel *m_uncertain = nullptr;
    QLabel *m_error = nullptr;
    QLineEdit *m_amount = nullptr;
    QComboBox *m_method = nullptr;
    QLineEdit *m_reference = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_main = nullptr;
    std::optional<Json> m_drawnStatement;  // the statement last drawn
};

// Opens the customer's credit account over context; true only when the user chose "Edit
// customer" (offered with manage, for administrators).
QCoro::Task<bool> showCustomerCredit(QWidget *context, std::shared_ptr<Api> api, Json customer, bool manage);
