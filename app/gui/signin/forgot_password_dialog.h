#pragma once

#include <QDialog>

#include <qcoro/qcorotask.h>

#include "base/signin/password_reset_request.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "Reset your password": asks the platform to e-mail a reset link for an account, through a
// client of its own for the server address typed on the sign-in page (PasswordResetRequest).
class ForgotPasswordDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char *FailureText = PasswordResetRequest::FailureText;

    ForgotPasswordDialog(QString serverAddress, QWidget *parent = nullptr);

    QString detail() const;
    bool isSending() const { return m_request.isSending(); }
    QLineEdit *emailField() const { return m_email; }
    QPushButton *sendButton() const { return m_send; }

    // Sends the request; the detail line shows the platform's answer or the failure text.
    QCoro::Task<> send();

private:
    void redraw();

    PasswordResetRequest m_request;
    QLineEdit *m_email = nullptr;
    QLabel *m_detail = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_send = nullptr;
};

// Opens the reset dialog for the given server address; completes when it is closed.
QCoro::Task<> forgotPassword(QWidget *context, QString serverAddress);
