#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/account/shop_letterhead.h"
#include "base/util/describe.h"

class Api;
class Session;
struct PickedFile;

// What the "Account" page does, without widgets: the signed-in user's password change on the
// platform and, for an administrator, the shop letterhead (four texts and a logo) that the
// platform prints on receipts and reports. It owns the REST calls and the staleness rule and
// talks to its page through the hooks; the page shows its state and forwards input.
//
// A changed password also becomes the one that opens the saved sign-in offline: the session's
// offline proof is renewed from it, so the old password stops working on this computer too.
class AccountModel {
public:
    static constexpr const char *BrandingPath = "/api/business-branding/";
    static constexpr const char *PasswordPath = "/api/account/password/";
    static constexpr const char *PasswordChangedText =
        "Password changed. Sign out, then sign in online with the new password.";
    static constexpr const char *LetterheadSavedText =
        "Shop details saved. Newly generated receipts and reports will use them.";

    struct Hooks {
        std::function<void()> changed;                       // the state below changed: redraw
        std::function<void(const QString &)> message;        // the page's message line ("" clears)
        std::function<void(const QHash<QString, QString> &)> letterheadLoaded;  // the texts to edit
        std::function<void()> passwordChanged;               // clear the three password fields
    };

    // owner: what shows the results (the page); a result arriving after it has gone, after a
    // sign-out or a business switch, is dropped. The session, when given, has its offline proof
    // renewed after a password change and decides what "the same sign-in" is.
    AccountModel(std::shared_ptr<Api> api, DescribeFunction describe, Session *session, const QObject *owner,
                 Hooks hooks);

    bool isBusy() const { return m_busy; }
    bool isLetterheadLoaded() const { return m_loaded; }
    bool hasLogo() const { return m_hasLogo; }
    const std::optional<ShopLetterhead::Logo> &chosenLogo() const { return m_logo; }
    QString logoLine() const { return ShopLetterhead::logoLine(m_logo, m_hasLogo); }

    QCoro::Task<> loadLetterhead();
    // The file the user picked for the logo; refused (with the reason as the message) when larger
    // than the platform takes.
    void useLogo(const PickedFile &picked);
    QCoro::Task<> saveLetterhead(QHash<QString, QString> texts);
    // The texts as typed when "Change password" was pressed.
    QCoro::Task<> changePassword(QString current, QString newPassword, QString confirmation);

private:
    void setBusy(bool busy);
    void message(const QString &text) const;

    std::shared_ptr<Api> m_api;
    DescribeFunction m_describe;
    Session *m_session;
    const QObject *m_owner;
    Hooks m_hooks;
    bool m_busy = false;
    bool m_loaded = false;
    bool m_hasLogo = false;
    std::optional<ShopLetterhead::Logo> m_logo;
};
