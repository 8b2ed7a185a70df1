#pragma once

#include <QWidget>

#include <functional>

class PasswordEntry;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

// The sign-in form: logo, greeting, user name, password, "Forgot password?", the error, the
// main button and the collapsible "Server settings". It shows what the page gives it and
// reports the two actions; the page holds the state.
class ExecutiveLoginView : public QWidget {
    Q_OBJECT
public:
    ExecutiveLoginView(std::function<void()> signIn, std::function<void()> forgotPassword,
                       QWidget *parent = nullptr);

    QString serverAddress() const;
    void setServerAddress(const QString &address);
    QString username() const;
    QString password() const;

    void setBusy(bool busy);
    void setError(const QString &error);
    QString error() const;
    // The user name while it is empty, else the password while it is empty, else "Sign in".
    void focusFirstEmptyField();
    // The card's inner margin and the margin around it for a page width.
    void adaptTo(int pageWidth, bool wide);

    bool isServerSectionOpen() const;
    void setServerSectionOpen(bool open);
    QString serverSummary() const;

    QLineEdit *usernameField() const { return m_username; }
    PasswordEntry *passwordEntry() const { return m_password; }
    QLineEdit *serverField() const { return m_server; }
    QPushButton *signInButton() const { return m_signIn; }
    QPushButton *forgotButton() const { return m_forgot; }
    QToolButton *serverSectionButton() const { return m_serverToggle; }

private:
    void updateServerSummary();

    QScrollArea *m_scroll = nullptr;
    QWidget *m_card = nullptr;
    QLineEdit *m_username = nullptr;
    PasswordEntry *m_password = nullptr;
    QPushButton *m_forgot = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_signIn = nullptr;
    QToolButton *m_serverToggle = nullptr;
    QLabel *m_serverSummary = nullptr;
    QWidget *m_serverBody = nullptr;
    QLineEdit *m_server = nullptr;
};
