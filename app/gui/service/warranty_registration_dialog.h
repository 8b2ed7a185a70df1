#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/service/warranty_registration_form.h"
#include "gui/kit/desk_write_dialog.h"

class Api;
class LimitedTextEdit;
class QComboBox;
class QLineEdit;
class QPushButton;
class Session;

// "Register a sold serial number": the receipt, the sold item found on it, the serial, the
// coverage days and terms. It does not close on a click outside, nor while saving; after a
// failure the inputs stay locked and the button sends the same registration again.
class WarrantyRegistrationDialog : public DeskWriteDialog {
    Q_OBJECT
public:
    WarrantyRegistrationDialog(QWidget *context, std::shared_ptr<Api> api, Session *session = nullptr);
    ~WarrantyRegistrationDialog() override;

    const std::shared_ptr<WarrantyRegistrationForm> &form() const { return m_form; }
    QLineEdit *receiptInput() const { return m_receipt; }
    QPushButton *findButton() const { return m_find; }
    QComboBox *soldItemChoice() const { return m_soldItem; }
    QLineEdit *serialInput() const { return m_serial; }
    QLineEdit *daysInput() const { return m_days; }
    LimitedTextEdit *termsInput() const { return m_terms; }

private:
    void redrawForm();

    std::shared_ptr<WarrantyRegistrationForm> m_form;
    QLineEdit *m_receipt = nullptr;
    QPushButton *m_find = nullptr;
    QComboBox *m_soldItem = nullptr;
    QLineEdit *m_serial = nullptr;
    QLineEdit *m_days = nullptr;
    LimitedTextEdit *m_terms = nullptr;
};

QCoro::Task<> runWarrantyRegistration(QWidget *context, std::shared_ptr<Api> api, Session *session = nullptr);
