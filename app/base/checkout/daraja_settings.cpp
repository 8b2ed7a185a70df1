/*
 * Keeps the payment configuration form in memory and moves it to and from the platform. load()
 * fills the form, save() sends it together with the revision held in m_configuration, and check()
 * posts an empty object to a separate path. The three return at once while m_busy is set, so they
 * run one at a time, and after their await they stop if stillOpen() is false. save() also needs
 * m_configuration, so a load must have succeeded first.
 */
#include "base/checkout/daraja_settings.h"

#include "base/net/api.h"
#include "base/util/describe.h"

namespace {

// Overwrites the characters before the text is let go, so no copy of a secret lingers in the
// freed memory of this object.
void wipe(QString &text)
{
    text.fill(QChar(u' '));
    text.clear();
}

void wipe(Json &body)
{
    for (auto &[key, value] : body.items()) {
        // The spaces have the length of the old text, so the string keeps its buffer and they land
        // on the old characters; a longer text could move to a new buffer and leave the old one as
        // it was.
        if (value.is_string())
            value.get_ref<std::string &>().assign(value.get_ref<std::string &>().size(), ' ');
    }
    body = Json();
}

}  // namespace

std::shared_ptr<DarajaSettings> DarajaSettings::create(std::shared_ptr<Api> api, Hooks hooks)
{
    return std::shared_ptr<DarajaSettings>(new DarajaSettings(std::move(api), std::move(hooks)));
}

DarajaSettings::DarajaSettings(std::shared_ptr<Api> api, Hooks hooks)
    : m_scope(std::move(api), nullptr), m_hooks(std::move(hooks))
{
}

DarajaSettings::~DarajaSettings()
{
    // Covers an owner that never called close(); a second close() only clears texts that are
    // already empty.
    close();
}

void DarajaSettings::close()
{
    m_open = false;
    wipeCredentials();
    wipe(m_shortcode);
    wipe(m_destination);
}

void DarajaSettings::wipeCredentials()
{
    wipe(m_consumerKey);
    wipe(m_consumerSecret);
    wipe(m_passkey);
}

void DarajaSettings::changed() const
{
    if (m_open && m_hooks.changed)
        m_hooks.changed();
}

void DarajaSettings::setAccountType(const QString &value)
{
    m_accountType = value;
}

QString DarajaSettings::shortcodeLabel() const
{
    return m_accountType == QLatin1String("paybill") ? QStringLiteral("Business shortcode (Paybill number)")
                                                     : QStringLiteral("Business shortcode (Store / HO number used on Go Live)");
}

QString DarajaSettings::destinationLabel() const
{
    return m_accountType == QLatin1String("paybill") ? QStringLiteral("Payment destination (same Paybill number)")
                                                     : QStringLiteral("Customer-facing Till number");
}

QString DarajaSettings::credentialsNote() const
{
    // Only the JSON boolean true counts as saved: the number 1 or the text "true" gives the second
    // note, as does having no configuration.
    return m_configuration && json::at(*m_configuration, "credentials_saved") == Json(true)
               ? QStringLiteral("Credentials are saved. Leave fields blank to retain them. Re-enter all credentials when "
                                "changing environment or destination.")
               : QStringLiteral("Enter the credentials issued for this business and environment.");
}

bool DarajaSettings::checkEnabled() const
{
    return !m_busy && m_configuration && json::at(*m_configuration, "configured") == Json(true);
}

QCoro::Task<> DarajaSettings::load()
{
    const std::shared_ptr<DarajaSettings> self = shared_from_this();
    if (m_busy)
        co_return;
    m_busy = true;
    m_error.clear();
    m_message.clear();
    // Typed credentials go before the request is sent, so they are gone even when the load then
    // fails.
    wipeCredentials();
    changed();
    try {
        QCoro::Task<Json> reading = m_scope.api()->remoteGet(QString::fromLatin1(Path));
        Json configuration = co_await std::move(reading);
        if (!stillOpen())
            co_return;
        // The reply overwrites the form, including edits not yet saved. The fields are read before
        // the move into m_configuration, which empties the local value.
        m_environment = json::textAt(configuration, "environment");
        m_accountType = json::textAt(configuration, "account_type");
        m_shortcode = json::textAt(configuration, "shortcode");
        m_destination = json::textAt(configuration, "destination");
        m_configuration = std::move(configuration);
    } catch (...) {
        if (!stillOpen())
            co_return;
        // With no configuration, save() returns at once and checkEnabled() is false until a later
        // load succeeds, so nothing is sent with a revision from before the failure.
        m_configuration.reset();
        m_error = describe(std::current_exception());
    }
    m_busy = false;
    changed();
}

QCoro::Task<> DarajaSettings::save()
{
    const std::shared_ptr<DarajaSettings> self = shared_from_this();
    if (m_busy || !m_configuration)
        co_return;
    Json body = Json::object();
    body["revision"] = json::at(*m_configuration, "revision");  // exactly as received
    body["environment"] = json::toStd(m_environment.trimmed());
    body["account_type"] = json::toStd(m_accountType.trimmed());
    body["shortcode"] = json::toStd(m_shortcode.trimmed());
    body["destination"] = json::toStd(m_destination.trimmed());
    // Trimming makes a credential of spaces alone an empty text, which counts as blank.
    body["consumer_key"] = json::toStd(m_consumerKey.trimmed());
    body["consumer_secret"] = json::toStd(m_consumerSecret.trimmed());
    body["passkey"] = json::toStd(m_passkey.trimmed());
    m_busy = true;
    m_error.clear();
    m_message.clear();
    changed();
    // The outcome is kept in these two variables rather than handled in the try block, so that the
    // body is wiped on success, on failure and before the early return for a closed page.
    std::exception_ptr failure;
    std::optional<Json> saved;
    try {
        // "Saved" is shown only for the configuration itself, never for a portal's page.
        QCoro::Task<Json> putting = m_scope.api()->remoteWriteRecord("PUT", QString::fromLatin1(Path), body, QString(),
                                                                     Api::Confirmation::AnyObject);
        saved = co_await std::move(putting);
    } catch (...) {
        failure = std::current_exception();
    }
    wipe(body);
    if (!stillOpen())
        co_return;
    if (saved) {
        // The reply brings the revision that the next save will send, so two saves in a row need
        // no load between them. The other form fields stay as typed.
        m_configuration = std::move(saved);
        wipeCredentials();
        m_message = QString::fromLatin1(SavedText);
    } else {
        // The typed credentials stay, so they can be corrected and saved again.
        m_error = describe(failure);
    }
    m_busy = false;
    changed();
}

QCoro::Task<> DarajaSettings::check()
{
    const std::shared_ptr<DarajaSettings> self = shared_from_this();
    if (m_busy)
        co_return;
    m_busy = true;
    m_error.clear();
    m_message.clear();
    changed();
    try {
        // The form is not part of the request, and the reply changes only the message, so unsaved
        // edits survive a check.
        QCoro::Task<Json> asking = m_scope.api()->remotePost(QString::fromLatin1(CheckPath), Json::object());
        const Json reply = co_await std::move(asking);
        if (!stillOpen())
            co_return;
        m_message = json::textAt(reply, "message");
    } catch (...) {
        if (!stillOpen())
            co_return;
        m_error = describe(std::current_exception());
    }
    m_busy = false;
    changed();
}
