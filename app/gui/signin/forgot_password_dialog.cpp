/*
 * Takes an account email and hands it to a PasswordResetRequest, which reports back through the
 * callback it got in the constructor. That callback runs redraw, which copies the request's
 * sending state and detail text into the widgets, so the dialog keeps no second copy of that
 * state. The free coroutine at the end creates the dialog, runs it and finishes with it.
 */
#include "gui/signin/forgot_password_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include "base/net/api.h"
#include "gui/kit/dialog_ending.h"

// The request is constructed before the widgets, and redraw uses them unchecked, so the callback
// may run only once this body has created them.
ForgotPasswordDialog::ForgotPasswordDialog(QString serverAddress, QWidget *parent)
    : QDialog(parent), m_request(std::move(serverAddress), this, [this] { redraw(); })
{
    setWindowTitle(QStringLiteral("Reset your password"));
    setObjectName(QStringLiteral("forgot-password-dialog"));
    auto *column = new QVBoxLayout(this);
    auto *intro = new QLabel(
        QStringLiteral("Enter the email saved on your user account. You need an internet connection."), this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto *emailLabel = new QLabel(QStringLiteral("Account email"), this);
    m_email = new QLineEdit(this);
    m_email->setAccessibleName(emailLabel->text());
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    emailLabel->setBuddy(m_email);
    column->addWidget(emailLabel);
    column->addWidget(m_email);

    m_detail = new QLabel(this);
    m_detail->setWordWrap(true);
    m_detail->setVisible(false);
    m_detail->setAccessibleName(QStringLiteral("Reset request result"));
    column->addWidget(m_detail);

    auto *buttons = new QDialogButtonBox(this);
    m_close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    // ActionRole does not close the dialog, unlike the reject button, so the result can appear in
    // it.
    m_send = buttons->addButton(QStringLiteral("Send reset link"), QDialogButtonBox::ActionRole);
    m_close->setAccessibleName(m_close->text());
    m_send->setAccessibleName(m_send->text());
    m_send->setDefault(true);
    column->addWidget(buttons);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // A QCoro task starts at once and runs on after its Task object is dropped, so the click need
    // not wait for it.
    connect(m_send, &QPushButton::clicked, this, [this] { send(); });
    setMinimumWidth(420);
}

QString ForgotPasswordDialog::detail() const
{
    return m_detail->text();
}

void ForgotPasswordDialog::redraw()
{
    const bool sending = m_request.isSending();
    m_send->setText(sending ? QStringLiteral("Sending…") : QStringLiteral("Send reset link"));
    m_send->setAccessibleName(m_send->text());
    m_send->setEnabled(!sending);
    m_close->setEnabled(!sending);
    m_detail->setText(m_request.detail());
    m_detail->setVisible(!m_request.detail().isEmpty());
}

QCoro::Task<> ForgotPasswordDialog::send()
{
    QCoro::Task<> sending = m_request.send(m_email->text());
    co_await std::move(sending);
}

QCoro::Task<> forgotPassword(QWidget *context, QString serverAddress)
{
    auto *dialog = new ForgotPasswordDialog(std::move(serverAddress), context);
    // The dialog deletes itself on closing, so the pointer must not be used after the await below.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto dialogTask = runDialog(dialog);
    co_await std::move(dialogTask);
}
