#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// "Reset your password" without widgets: asks the platform at the server address typed on the
// sign-in page to e-mail a reset link for an account, through a client of its own (no sign-in
// headers, nothing of a signed-in session touched). The dialog shows the state and forwards
// input; a reply that arrives after the owner (the dialog) has gone is dropped.
class PasswordResetRequest {
public:
    static constexpr const char *Path = "/api/account/request-reset/";
    static constexpr const char *FailureText =
        "Could not send the request. Check the email and connection, or try again later.";

    PasswordResetRequest(QString serverAddress, const QObject *owner, std::function<void()> changed);

    bool isSending() const { return m_sending; }
    // The platform's answer, or the failure text; empty before the first answer.
    const QString &detail() const { return m_detail; }

    // Sends the request for an e-mail address; does nothing while one is being sent.
    QCoro::Task<> send(QString email);

private:
    QString m_server;
    const QObject *m_owner;
    std::function<void()> m_changed;
    bool m_sending = false;
    QString m_detail;
};
