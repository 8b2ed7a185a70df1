#pragma once

#include <QHash>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/account/account_model.h"
#include "base/util/describe.h"

class Api;
class PasswordEntry;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class Session;

// "Account": the signed-in user changes their own password on the platform; an administrator
// also keeps the shop letterhead (contact details, thank-you line and logo) that the platform
// prints on receipts and reports. The work is the AccountModel's; the page shows it and forwards
// the user's input.
class AccountPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int ColumnWidth = 640;
    static constexpr const char *BrandingPath = AccountModel::BrandingPath;
    static constexpr const char *PasswordPath = AccountModel::PasswordPath;
    static constexpr const char *PasswordChangedText = AccountModel::PasswordChangedText;
    static constexpr const char *LetterheadSavedText = AccountModel::LetterheadSavedText;

    // administrator: the user's role in the chosen business is "administrator"; only then is
    // the letterhead shown, and loaded at once. The session, when given, has its offline proof
    // renewed after a password change and lets late replies of another sign-in be dropped.
    AccountPage(std::shared_ptr<Api> api, bool administrator, DescribeFunction describe,
                Session *session = nullptr, QWidget *parent = nullptr);

    bool isBusy() const { return m_model.isBusy(); }
    bool isLetterheadLoaded() const { return m_model.isLetterheadLoaded(); }
    bool hasLogo() const { return m_model.hasLogo(); }
    const std::optional<ShopLetterhead::Logo> &chosenLogo() const { return m_model.chosenLogo(); }
    QString messageText() const;
    QString logoLine() const { return m_model.logoLine(); }

    PasswordEntry *currentPassword() const { return m_current; }
    PasswordEntry *newPassword() const { return m_new; }
    PasswordEntry *confirmation() const { return m_confirmation; }
    // The letterhead field of a key ("contact_phone"), or nullptr for non-administrators.
    QLineEdit *letterheadField(const QString &key) const { return m_fields.value(key); }

    // "Load shop settings" (and the first load for administrators).
    QCoro::Task<> loadLetterhead();
    // "Choose PNG / JPEG logo".
    QCoro::Task<> chooseLogo();
    // "Save shop details".
    QCoro::Task<> saveLetterhead();
    // "Change password".
    QCoro::Task<> changePassword();

private:
    QWidget *buildPasswordSection(QWidget *parent);
    QWidget *buildLetterheadSection(QWidget *parent);
    QHash<QString, QString> letterheadTexts() const;
    void refresh();
    void setMessage(const QString &text);
    void showLetterhead(const QHash<QString, QString> &texts);
    void clearPasswords();

    bool m_administrator;
    DescribeFunction m_describe;
    AccountModel m_model;

    PasswordEntry *m_current = nullptr;
    PasswordEntry *m_new = nullptr;
    PasswordEntry *m_confirmation = nullptr;
    QPushButton *m_changePassword = nullptr;
    QPushButton *m_loadLetterhead = nullptr;
    QWidget *m_letterheadBody = nullptr;
    QHash<QString, QLineEdit *> m_fields;
    QLabel *m_logoLine = nullptr;
    QPushButton *m_chooseLogo = nullptr;
    QPushButton *m_saveLetterhead = nullptr;
    QLabel *m_message = nullptr;
};
