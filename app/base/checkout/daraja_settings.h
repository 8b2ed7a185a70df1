#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/session/request_scope.h"
#include "base/util/json.h"

class Api;

// "M-Pesa configuration" without its widgets: the business's connection to M-Pesa Express on the
// platform (cloud only). The three credentials are write-only: never read from the platform,
// sent only in a save and forgotten as soon as a save succeeds; a blank one keeps the saved one.
// The revision is echoed exactly as received, so a stale save is refused.
class DarajaSettings : public std::enable_shared_from_this<DarajaSettings> {
public:
    static constexpr const char *SavedText =
        "Configuration saved securely. Check the saved connection before testing payment requests.";
    static constexpr const char *Path = "/api/daraja/configuration/";
    static constexpr const char *CheckPath = "/api/daraja/check-connection/";

    struct Hooks {
        std::function<void()> changed;
    };

    static std::shared_ptr<DarajaSettings> create(std::shared_ptr<Api> api, Hooks hooks);
    ~DarajaSettings();

    // The page closed: the typed texts are wiped and late replies dropped.
    void close();

    const std::optional<Json> &configuration() const { return m_configuration; }
    const QString &environment() const { return m_environment; }
    const QString &accountType() const { return m_accountType; }
    const QString &shortcode() const { return m_shortcode; }
    const QString &destination() const { return m_destination; }
    const QString &consumerKey() const { return m_consumerKey; }
    const QString &consumerSecret() const { return m_consumerSecret; }
    const QString &passkey() const { return m_passkey; }
    const QString &error() const { return m_error; }
    const QString &message() const { return m_message; }
    bool busy() const { return m_busy; }

    void setEnvironment(const QString &value) { m_environment = value; }
    void setAccountType(const QString &value);
    void setShortcode(const QString &value) { m_shortcode = value; }
    void setDestination(const QString &value) { m_destination = value; }
    void setConsumerKey(const QString &value) { m_consumerKey = value; }
    void setConsumerSecret(const QString &value) { m_consumerSecret = value; }
    void setPasskey(const QString &value) { m_passkey = value; }

    // The labels that follow the collection account, and the note on saved credentials.
    QString shortcodeLabel() const;
    QString destinationLabel() const;
    QString credentialsNote() const;
    bool checkEnabled() const;

    // On opening, "Reload saved settings" and "Retry connection".
    QCoro::Task<> load();
    // "Save configuration".
    QCoro::Task<> save();
    // "Check saved connection": tests what is saved on the platform, not the form.
    QCoro::Task<> check();

private:
    DarajaSettings(std::shared_ptr<Api> api, Hooks hooks);
    void changed() const;
    bool stillOpen() const { return m_open && m_scope.stillSame(); }
    void wipeCredentials();

    RequestScope m_scope;
    Hooks m_hooks;
    bool m_open = true;
    std::optional<Json> m_configuration;
    QString m_environment = QStringLiteral("sandbox");
    QString m_accountType = QStringLiteral("till");
    QString m_shortcode;
    QString m_destination;
    QString m_consumerKey;
    QString m_consumerSecret;
    QString m_passkey;
    QString m_error;
    QString m_message;
    bool m_busy = false;
};
