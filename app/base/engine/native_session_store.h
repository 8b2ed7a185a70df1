#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/util/api_shared_call.h"
#include "base/util/json.h"

class SecureStore;

// The saved sign-in in the secure store: one profile per server and user name, and a pointer
// naming the profile to reopen at start-up. Every write and deletion runs after the ones asked
// for before it, so two saves in quick succession land in call order and a resume never reads
// a half-written state of our own writes. A failed step does not stop the steps after it; only
// its own caller hears of the failure.
class NativeSessionStore {
public:
    static constexpr const char *PointerKey = "tavoly-active-native-session-v1";
    static QString profileKey(const QString &server, const QString &username);

    struct Resumed {
        QString key;
        Json profile;
    };

    // Without a store, the platform's secure store is used.
    explicit NativeSessionStore(SecureStore *store = nullptr);

    // The profile's JSON text is fixed now; later changes of the map belong to the next save.
    QCoro::Task<> save(QString key, const Json &profile, bool remember);
    // The profile the pointer names, or nothing when there is no pointer. Throws FormatError
    // "Saved session is unavailable." or "Saved session is invalid.".
    QCoro::Task<std::optional<Resumed>> resume();
    // Deletes the pointer; the profile stays for offline sign-in.
    QCoro::Task<> signOut();

private:
    using Step = ApiSharedCall<bool>;
    // Chains one step after the current tail; answers the step to wait for before running.
    std::shared_ptr<Step> enqueue(std::shared_ptr<Step> &mine);
    SecureStore &store() const;

    SecureStore *m_store;
    std::shared_ptr<Step> m_tail;
};
