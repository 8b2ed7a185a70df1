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

ForgotPasswordDialog::ForgotPasswordDialog(QString serverAddress, QWidget *parent)
    : QDialog(parent), m_server(std::move(serverAddress))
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
    m_send = buttons->addButton(QStringLiteral("Send reset link"), QDialogButtonBox::ActionRole);
    m_close->setAccessibleName(m_close->text());
    m_send->setAccessibleName(m_send->text());
    m_send->setDefault(true);
    column->addWidget(buttons);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_send, &QPushButton::clicked, this, [this] { send(); });
    setMinimumWidth(420);
}

QString ForgotPasswordDialog::detail() const
{
    return m_detail->text();
}

void ForgotPasswordDialog::setSending(bool sending)
{
    m_sending = sending;
    m_send->setText(sending ? QStringLiteral("Sending…") : QStringLiteral("Send reset link"));
    m_send->setAccessibleName(m_send->text());
    m_send->setEnabled(!sending);
    m_close->setEnabled(!sending);
}

void ForgotPasswordDialog::setDetail(const QString &text)
{
    m_detail->setText(text);
    m_detail->setVisible(!text.isEmpty());
}

QCoro::Task<> ForgotPasswordDialog::send()
{
    if (m_sending)
        co_return;
    QPointer<ForgotPasswordDialog> self(this);
    setSending(true);
    // A client of its own: no sign-in headers, and nothing of the signed-in session touched.
    auto api = std::make_shared<Api>(m_server.trimmed());
    Json body = Json::object();
    body["email"] = json::toStd(m_email->text().trimmed());
    QString detail;
    try {
        const Json reply = co_await api->post(QStringLiteral("/api/account/request-reset/"), std::move(body));
        detail = json::textAt(reply, "detail");
    } catch (...) {
        detail = QString::fromUtf8(FailureText);
    }
    api.reset();
    if (!self)
        co_return;
    setDetail(detail);
    setSending(false);
}

QCoro::Task<> forgotPassword(QWidget *context, QString serverAddress)
{
    auto *dialog = new ForgotPasswordDialog(std::move(serverAddress), context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    co_await runDialog(dialog);
}
