/*
 * Keeps sign-in profiles in the secure store and puts its changes in a queue. save and signOut
 * each swap their own step in as m_tail and wait for the step that was there before, so the chain
 * follows the order of the calls. resume waits for the tail it finds but adds no step of its own,
 * so a later save does not wait for it.
 */
#include "base/engine/native_session_store.h"

#include "base/util/format_error.h"
#include "base/platform/platform.h"
#include "base/platform/secure_store.h"

namespace {

// Runs body after previous has ended and ends mine whatever body does.
template <typename Body>
QCoro::Task<> runAfter(std::shared_ptr<ApiSharedCall<bool>> previous,
                       std::shared_ptr<ApiSharedCall<bool>> mine, Body body)
{
    // Null for the first step ever queued, which then runs at once.
    if (previous) {
        try {
            QCoro::Task<bool> waiting = ApiSharedCall<bool>::wait(previous);
            co_await std::move(waiting);
        } catch (...) {
            // An earlier step's failure belongs to its own caller.
        }
    }
    try {
        QCoro::Task<> running = body();
        co_await std::move(running);
    } catch (...) {
        // Resolved on failure too, or the next step would wait forever. Waiting steps ignore the
        // value; the exception reaches this step's caller.
        mine->resolve(false);
        throw;
    }
    mine->resolve(true);
}

}  // namespace

QString NativeSessionStore::profileKey(const QString &server, const QString &username)
{
    return QStringLiteral("tavoly-offline-login:") + server + u':' + username;
}

NativeSessionStore::NativeSessionStore(SecureStore *store) : m_store(store) {}

SecureStore &NativeSessionStore::store() const
{
    // Looked up on each call, so constructing the object does not yet touch the platform's store.
    return m_store ? *m_store : platform::secureStore();
}

std::shared_ptr<NativeSessionStore::Step> NativeSessionStore::enqueue(std::shared_ptr<Step> &mine)
{
    mine = std::make_shared<Step>();
    // Returns the old tail and installs the new one with no suspension between. After save A and
    // save B, B holds A's step and a following resume waits for B's.
    return std::exchange(m_tail, mine);
}

QCoro::Task<> NativeSessionStore::save(QString key, const Json &profile, bool remember)
{
    // Turned into text before the first suspension, since profile is a reference that may not
    // outlive it.
    const QString text = json::toText(profile);
    std::shared_ptr<Step> mine;
    auto previous = enqueue(mine);
    SecureStore *secure = &store();
    auto step = [secure, key, text, remember]() -> QCoro::Task<> {
        auto writeTask = secure->write(key, text);
        co_await std::move(writeTask);
        // The pointer is written only after the profile, so a failed profile write cannot leave it
        // naming a profile that was not stored. Without remember, an existing pointer stays as it
        // is.
        if (remember) {
            auto writeTask = secure->write(QString::fromLatin1(PointerKey), key);
            co_await std::move(writeTask);
        }
    };
    QCoro::Task<> chained = runAfter(previous, mine, step);
    co_await std::move(chained);
}

QCoro::Task<> NativeSessionStore::signOut()
{
    std::shared_ptr<Step> mine;
    auto previous = enqueue(mine);
    SecureStore *secure = &store();
    auto step = [secure]() -> QCoro::Task<> {
        auto removeTask = secure->remove(QString::fromLatin1(PointerKey));
        co_await std::move(removeTask);
    };
    QCoro::Task<> chained = runAfter(previous, mine, step);
    co_await std::move(chained);
}

QCoro::Task<std::optional<NativeSessionStore::Resumed>> NativeSessionStore::resume()
{
    // The local copy keeps the step alive even if a later call replaces m_tail during the wait.
    if (auto tail = m_tail) {
        try {
            auto waitTask = Step::wait(tail);
            co_await std::move(waitTask);
        } catch (...) {
        }
    }
    SecureStore &secure = store();
    auto pointerRead = secure.read(QString::fromLatin1(PointerKey));
    const std::optional<QString> key = co_await std::move(pointerRead);
    if (!key)
        co_return std::nullopt;
    auto profileRead = secure.read(*key);
    const std::optional<QString> text = co_await std::move(profileRead);
    // A pointer without its profile is an error, unlike a missing pointer, which just means there
    // is nothing to resume.
    if (!text)
        throw FormatError(QStringLiteral("Saved session is unavailable."));
    const Json profile = json::parseOrDiscarded(text->toUtf8());
    const Json &server = json::at(profile, "server");
    const Json &username = json::at(profile, "username");
    // The key is rebuilt from the profile's own server and user name, so a profile for "ann"
    // stored under the key of "bob" is refused. The string checks come first because the texts are
    // read only after them.
    const bool valid = profile.is_object() && server.is_string() && username.is_string()
        && json::at(profile, "me").is_object()
        && *key == profileKey(json::text(server), json::text(username));
    if (!valid)
        throw FormatError(QStringLiteral("Saved session is invalid."));
    co_return Resumed{*key, profile};
}
