/*
 * Carries a sign-in from password to saved profile and back. login asks the server and falls back
 * to loginOffline when no reply came, restoreNativeSession reopens the stored profile, and logout
 * clears the state in memory. Replacing m_api is what marks a change of sign-in: login and
 * loginOffline compare a RequestScope with it after their waits before they write user state.
 * saveCredential copies the Api's current tokens into m_profile and stores it, and writes nothing
 * until both the key and the profile are set.
 */
#include "base/session/session.h"

#include <QByteArray>
#include <QPasswordDigestor>
#include <QPointer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "base/net/api.h"
#include "base/util/app_error.h"
#include "base/util/clock.h"
#include "base/util/describe.h"
#include "base/util/format_error.h"
#include "base/net/http_failure.h"
#include "base/store/local_store.h"
#include "base/engine/native_bridge.h"
#include "base/engine/native_session_store.h"
#include "base/session/workspace_appearance.h"
#include "base/platform/platform.h"
#include "base/platform/secure_store.h"

namespace {

const QString SessionReopenFailed =
    QStringLiteral("Saved session could not be opened. Sign in to recover access.");

// A salt is the Base64 of the UTF-8 text of a new random UUID: 36 bytes, 48 characters.
QString newSalt()
{
    return QString::fromLatin1(QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8().toBase64());
}

// An exception_ptr can only be examined by throwing it again. An HttpFailure without a reply gives
// true; a refusal such as a 401 reply, or a FormatError, gives false, so login reports it instead
// of going offline.
bool isUnanswered(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpFailure &http) {
        return !http.hasReply();
    } catch (...) {
        return false;
    }
}

// A null or a number gives no value, but an empty string comes back as a present, empty text,
// which is why restoreNativeSession also tests isEmpty().
std::optional<QString> textOrNone(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    return json::text(value);
}

}  // namespace

// An Api for the default server exists from construction on, so api() can be used before anyone
// has signed in.
Session::Session(QObject *parent)
    : QObject(parent),
      m_api(std::make_shared<Api>(Api::defaultServerAddress())),
      m_preparingMessage(QStringLiteral("Preparing your business workspace…"))
{
}

Session::~Session()
{
    // An earlier dispose() does no harm: it leaves m_bridge and the timer empty, so this call
    // finds nothing more to stop.
    dispose();
}

QString Session::scope() const
{
    // User "u" with business "b" gives "u:b", and "u:" when no business is chosen, so leaving a
    // business also counts as a change for a RequestScope.
    return userId() + u':' + (m_selected ? json::textAt(*m_selected, "id") : QString());
}

QString Session::userId() const
{
    return m_me ? json::textAt(*m_me, "id") : QString();
}

LocalStore &Session::local()
{
    if (!m_local) {
        // The notice handler is set before the reference is first handed out, so callers cannot
        // run a statement without it. It captures a bare this, which relies on the Session owning
        // the store.
        m_local = std::make_unique<LocalStore>();
        // A store file set aside or not usable: said once, while the business opens as usual.
        m_local->setNoticeHandler([this](QString text) {
            m_notice = std::move(text);
            notify();
        });
    }
    return *m_local;
}

NativeSessionStore &Session::nativeSession()
{
    if (!m_nativeSession)
        m_nativeSession = std::make_unique<NativeSessionStore>();
    return *m_nativeSession;
}

void Session::notify()
{
    Q_EMIT changed();
}

void Session::clearBusiness(bool alsoWorkingContext)
{
    m_selected.reset();
    // False leaves branch, till and shift as they were and drops only the business.
    if (alsoWorkingContext) {
        m_shift.reset();
        m_device.reset();
        m_branch.reset();
    }
    notify();
}

void Session::setBranch(std::optional<QString> branch)
{
    m_branch = std::move(branch);
    notify();
}

void Session::setDevice(std::optional<QString> device)
{
    m_device = std::move(device);
    notify();
}

// Unlike setBranch and setDevice this does not raise changed(); watchers see the new state only
// after the caller's notify().
void Session::setConnection(bool online, QString status)
{
    m_online = online;
    m_status = std::move(status);
}

// Ends the current sign-in for scopes made from this Session, since sameSignIn compares this
// pointer. The token writer is set on an Api instance, so installTokenWriter must run again after
// a replacement.
void Session::replaceApi(const QString &server)
{
    m_api = std::make_shared<Api>(server);
}

void Session::installTokenWriter()
{
    // A running request can keep the Api alive longer than the Session, so the callback holds a
    // QPointer and saves nothing once the Session is gone.
    QPointer<Session> self(this);
    m_api->setOnTokenSaved([self]() -> QCoro::Task<> {
        if (self) {
            QCoro::Task<> saving = self->saveCredential();
            co_await std::move(saving);
        }
    });
}

void Session::cancelRetry()
{
    if (m_retryTimer)
        m_retryTimer->stop();
    m_retryTimer.reset();
}

QString Session::passwordProof(const QString &password, const QString &salt)
{
    // loginOffline compares the resulting texts, so hash, rounds and length must stay as they are,
    // or proofs already saved would stop matching. The 32 bytes become 44 Base64 characters.
    const QByteArray derived = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), QByteArray::fromBase64(salt.toLatin1()),
        100000, 32);
    return QString::fromLatin1(derived.toBase64());
}

QCoro::Task<QString> Session::passwordProofAsync(QString password, QString salt)
{
    // A hundred thousand rounds take long enough to be felt on the UI thread.
    QFuture<QString> proof = QtConcurrent::run(&Session::passwordProof, password, salt);
    const QString result = co_await proof;
    co_return result;
}

QCoro::Task<> Session::login(QString server, QString username, QString password)
{
    // The address is part of the profile key, so typing it with or without the final slash must
    // lead to the same saved profile.
    if (server.endsWith(u'/'))
        server.chop(1);
    replaceApi(server);
    // This sign-in is this Api instance: a sign-out or another sign-in meanwhile replaces it, and
    // then nothing of this one is written.
    const RequestScope signingIn(this);
    const std::shared_ptr<Api> api = signingIn.api();
    const QString key = NativeSessionStore::profileKey(server, username);
    m_credentialKey = key;
    m_offlineMode = false;
    m_offlineSignIn = false;
    m_freshOnlineLogin = false;
    m_renewedScopes.clear();

    // The failure is kept and handled after the block, because C++ allows no co_await inside a
    // catch handler and the offline way has to wait.
    std::exception_ptr onlineFailure;
    try {
        Json credentials = Json::object();
        credentials["username"] = json::toStd(username);
        credentials["password"] = json::toStd(password);
        auto postTask = api->post(QStringLiteral("/api/auth/token/"), std::move(credentials));
        const Json tokens = co_await std::move(postTask);
        if (!signingIn.sameSignIn())
            co_return;
        const Json &access = json::at(tokens, "access");
        if (!access.is_string())
            throw FormatError(QStringLiteral("The server's sign-in reply has no access token."));
        // The tokens go onto the Api before /api/me/ is requested, since that request asks about
        // the user they belong to.
        api->authenticate(json::text(access));
        api->setRefreshToken(textOrNone(json::at(tokens, "refresh")));
        auto getTask = api->get(QStringLiteral("/api/me/"));
        const Json me = co_await std::move(getTask);
        if (!signingIn.sameSignIn())
            co_return;
        if (!me.is_object())
            throw FormatError(QStringLiteral("The server's reply about the signed-in user is not readable."));
        m_freshOnlineLogin = true;
        const QString salt = newSalt();
        Json profile = Json::object();
        // An unreadable store must not stop an online sign-in: the profile starts afresh and
        // the save below says that it cannot be kept.
        try {
            auto readTask = platform::secureStore().read(key);
            if (auto text = co_await std::move(readTask)) {
                // Fields of an earlier profile that are not overwritten below, such as "selected"
                // and "session", survive a new online sign-in; loginOffline needs "selected"
                // later. Text that is not a JSON object leaves the fresh, empty profile in place.
                Json saved = json::parseOrDiscarded(text->toUtf8());
                if (saved.is_object())
                    profile = std::move(saved);
            }
        } catch (const SecureStoreError &) {
        }
        profile["server"] = json::toStd(server);
        profile["username"] = json::toStd(username);
        profile["salt"] = json::toStd(salt);
        auto proofTask = passwordProofAsync(password, salt);
        const QString proof = co_await std::move(proofTask);
        // This is the last wait of the block, and m_me and m_profile are assigned only after it,
        // so an overtaken sign-in leaves both untouched.
        if (!signingIn.sameSignIn())
            co_return;
        profile["proof"] = json::toStd(proof);
        profile["me"] = me;
        m_me = me;
        m_profile = std::move(profile);
        m_remember = true;
    } catch (...) {
        onlineFailure = std::current_exception();
    }

    if (onlineFailure) {
        // A failure of an overtaken sign-in is dropped too, rather than shown to whoever is
        // signing in now.
        if (!signingIn.sameSignIn())
            co_return;
        // Only a server that never answered lets the saved profile stand in for it.
        if (!isUnanswered(onlineFailure))
            std::rethrow_exception(onlineFailure);
        auto offlineLoginTask = loginOffline(key, server, username, password);
        co_await std::move(offlineLoginTask);
        if (!signingIn.sameSignIn())
            co_return;
    }

    // The online and offline ways meet here, with key and profile set, so a token saved from now
    // on reaches the store.
    installTokenWriter();
    QCoro::Task<> saving = saveCredentialOrWarn();
    co_await std::move(saving);
    notify();
}

// Every check comes before the first write to the Session: the proof must match, then a business
// and a user must be saved as objects. A throw therefore leaves user, profile and tokens as they
// were.
QCoro::Task<> Session::loginOffline(QString key, QString server, QString username, QString password)
{
    const RequestScope signingIn(this);
    auto readTask = platform::secureStore().read(key);
    const std::optional<QString> text = co_await std::move(readTask);
    if (!signingIn.sameSignIn())
        co_return;
    if (!text)
        throw AppError(QStringLiteral("Connect and activate this app online first."));
    Json saved = json::parseOrDiscarded(text->toUtf8());
    if (!saved.is_object())
        throw FormatError(QStringLiteral("Saved session is invalid."));
    // The proof is derived with the saved salt, because the same password with another salt gives
    // a different text.
    const QString salt = json::textAt(saved, "salt");
    auto proofTask = passwordProofAsync(password, salt);
    const QString proof = co_await std::move(proofTask);
    if (!signingIn.sameSignIn())
        co_return;
    if (proof != json::textAt(saved, "proof"))
        throw AppError(QStringLiteral("Offline sign-in failed."));
    const Json &business = json::at(saved, "selected");
    if (!business.is_object())
        throw AppError(QStringLiteral("No activated offline business is saved."));
    if (!json::at(saved, "me").is_object())
        throw FormatError(QStringLiteral("Saved session is invalid."));

    saved["server"] = json::toStd(server);
    saved["username"] = json::toStd(username);
    // This is a copy: with three businesses saved, m_me offers one, while the profile keeps all
    // three until persistContext writes m_me into it.
    Json me = saved["me"];
    // The chooser offers only the business that was activated on this computer.
    me["businesses"] = Json::array({business});
    const std::optional<QString> access = textOrNone(json::at(saved, "access"));
    if (access)
        m_api->authenticate(*access);
    m_api->setRefreshToken(textOrNone(json::at(saved, "refresh")));
    m_profile = std::move(saved);
    m_remember = true;
    m_me = std::move(me);
    m_offlineMode = true;
    m_offlineSignIn = true;
    m_freshOnlineLogin = false;
    m_online = false;
    m_status = QStringLiteral("Offline — choose your activated business");
}

QCoro::Task<> Session::saveCredentialOrWarn()
{
    // Only a failure of the secure store becomes a notice; other exceptions pass on to the caller
    // of login.
    try {
        QCoro::Task<> saving = saveCredential();
        co_await std::move(saving);
    } catch (const SecureStoreError &error) {
        // Without a protected store the user still works; only the saved sign-in is lost.
        m_notice = QStringLiteral("You are signed in, but this sign-in cannot be saved on this "
                                  "computer, so it cannot reopen by itself or work offline. ")
            + error.text();
    }
}

QString Session::takeNotice()
{
    return std::exchange(m_notice, QString());
}

QCoro::Task<> Session::saveCredential()
{
    // A token that arrives after logout has cleared these two stores nothing.
    if (!m_credentialKey || !m_profile)
        co_return;
    Json &profile = *m_profile;
    const std::optional<QString> header = m_api->client().header("Authorization");
    if (header) {
        QString access = *header;
        // The prefix is seven characters long, so "Bearer abc" is stored as "abc"; the reopening
        // code passes this bare token to authenticate().
        if (access.startsWith(QLatin1String("Bearer ")))
            access.remove(0, 7);
        profile["access"] = json::toStd(access);
    } else {
        profile["access"] = nullptr;
    }
    const auto &refresh = m_api->refreshToken();
    profile["refresh"] = refresh ? Json(json::toStd(*refresh)) : Json();
    auto saveTask = nativeSession().save(*m_credentialKey, profile, m_remember);
    co_await std::move(saveTask);
}

QCoro::Task<> Session::renewPasswordProof(QString newPassword)
{
    if (!m_profile)
        co_return;
    const QString salt = newSalt();
    auto proofTask = passwordProofAsync(newPassword, salt);
    const QString proof = co_await std::move(proofTask);
    // A sign-out during the derivation may have emptied the profile, hence the second check. Salt
    // and proof are written together after the wait, so a token save in between cannot store a new
    // salt beside the old proof.
    if (!m_profile)
        co_return;
    (*m_profile)["salt"] = json::toStd(salt);
    (*m_profile)["proof"] = json::toStd(proof);
    QCoro::Task<> saving = saveCredential();
    co_await std::move(saving);
}

QCoro::Task<> Session::persistContext()
{
    // Both are needed: the profile is what gets written, and the context belongs to the chosen
    // business.
    if (!m_profile || !m_selected)
        co_return;
    Json &profile = *m_profile;
    profile["me"] = m_me ? *m_me : Json();
    profile["selected"] = *m_selected;
    Json modules = Json::array();
    // A QSet has no fixed order; sorting makes the same modules give the same saved array.
    QStringList keys(m_modules.cbegin(), m_modules.cend());
    keys.sort();
    for (const QString &key : keys)
        modules.push_back(json::toStd(key));
    // An unset value is stored as null, not as empty text, so that "none" remains distinguishable.
    const auto optionalText = [](const std::optional<QString> &value) {
        return value ? Json(json::toStd(*value)) : Json();
    };
    // restoreNativeSession opens a business only when this object and "selected" are both present.
    profile["session"] = Json{{"branch", optionalText(m_branch)},
                              {"device", optionalText(m_device)},
                              {"shift", optionalText(m_shift)},
                              {"branches", m_branches},
                              {"devices", m_devices},
                              {"modules", modules}};
    QCoro::Task<> saving = saveCredential();
    co_await std::move(saving);
}

QCoro::Task<> Session::restoreNativeSession()
{
    m_freshOnlineLogin = false;
    m_renewedScopes.clear();
    try {
        QCoro::Task<std::optional<NativeSessionStore::Resumed>> resuming = nativeSession().resume();
        const auto resumed = co_await std::move(resuming);
        // With no saved sign-in the method ends here without raising changed().
        if (!resumed)
            co_return;
        const Json &profile = resumed->profile;
        m_credentialKey = resumed->key;
        m_profile = profile;
        m_remember = true;
        // The new Api must come first, because the tokens and the token writer below are set on
        // that instance.
        replaceApi(json::textAt(profile, "server"));
        m_me = profile["me"];
        const std::optional<QString> access = textOrNone(json::at(profile, "access"));
        if (access && !access->isEmpty())
            m_api->authenticate(*access);
        m_api->setRefreshToken(textOrNone(json::at(profile, "refresh")));
        installTokenWriter();
        m_offlineMode = true;
        m_online = false;
        m_status = QStringLiteral("Saved session — reconnect to refresh online access");
        // A profile saved before any business was chosen has no "selected"; the user is then
        // signed in but still has to choose.
        if (json::at(profile, "selected").is_object() && json::at(profile, "session").is_object()) {
            auto chooseTask = choose(profile["selected"]);
            co_await std::move(chooseTask);
        }
    } catch (...) {
        const QString description = describe(std::current_exception());
        cancelRetry();
        // These two fields tell how far the reopening got. If either is missing, the partial state
        // is dropped and a new sign-in is asked for; with both, the sign-in stays and only the
        // attention text reports the problem.
        if (!m_me || !m_selected) {
            m_remember = false;
            m_credentialKey.reset();
            m_profile.reset();
            m_selected.reset();
            m_me.reset();
            replaceApi(Api::defaultServerAddress());
            m_status = SessionReopenFailed;
        } else {
            m_attention = QStringLiteral("Saved workspace needs attention: ") + description;
            m_status = QStringLiteral("Saved sign-in retained — retry opening the workspace");
        }
    }
    notify();
}

QCoro::Task<> Session::logout()
{
    // A QCoro task starts running when it is called, so removing the pointer begins now but is
    // awaited only at the end, and a slow store does not hold up the sign-out on screen.
    QCoro::Task<> pointerDeleted = nativeSession().signOut();
    m_remember = false;
    QCoro::Task<> closing = closeBridge();
    // From here to notify() there is no further wait, so no other operation can run between the
    // resets and find half a sign-out.
    co_await std::move(closing);
    workspaceAppearance().usePresentation(Json());
    cancelRetry();
    m_profile.reset();
    m_credentialKey.reset();
    m_me.reset();
    m_attention.reset();
    m_preparing = false;
    m_selected.reset();
    m_shift.reset();
    m_device.reset();
    m_branch.reset();
    m_offlineMode = false;
    m_offlineSignIn = false;
    m_freshOnlineLogin = false;
    m_renewedScopes.clear();
    m_products = CompactList();
    m_stock = CompactList();
    m_customers = CompactList();
    // One business's branches and tills must never show in the next sign-in's business.
    m_branches = Json::array();
    m_devices = Json::array();
    m_role.clear();
    m_modules.clear();
    // Replaced before notify(), so watchers redraw with the signed-out Api, and results still on
    // their way for the old one count as stale.
    replaceApi(Api::defaultServerAddress());
    notify();
    try {
        co_await std::move(pointerDeleted);
    } catch (const SecureStoreError &) {
        // The pointer stays; the next start shows the saved sign-in again. Nothing to lose.
    }
}

void Session::dispose()
{
    // The timer stops first, so no retry is due while the engine is being closed. m_bridge is
    // emptied before closeNow(), so code run during the close finds no bridge.
    cancelRetry();
    // The application is ending and its event loop with it: a close that waited on the loop
    // would never end, so the engine is told to stop and waited for here.
    if (std::shared_ptr<NativeBridge> bridge = std::exchange(m_bridge, nullptr))
        bridge->closeNow();
}

