#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class Api;
class Session;

// What an operation was started for: the sign-in (the Session's Api instance), the business (the
// Session's scope) and, optionally, the owner that shows or keeps its result (a page, a dialog or
// a model, held by QPointer). Made when the operation starts and asked after every co_await:
//
//     const RequestScope scope(m_session, this);
//     QCoro::Task<Json> listing = scope.api()->list(path);
//     Json rows = co_await std::move(listing);
//     if (!scope.stillSame())
//         co_return;  // the owner is gone, the user signed out or another business is open
//
// A result that comes back for a scope that is no longer the same is dropped without touching the
// owner or the Session. Without a Session (a page made on its own in a test, say) the business is
// the Api's.
class RequestScope {
public:
    // The Session's current Api and business.
    explicit RequestScope(Session *session, const QObject *owner = nullptr);
    // The given Api, which the Session, when there is one, must still work through.
    RequestScope(std::shared_ptr<Api> api, Session *session, const QObject *owner = nullptr);

    // The owner still exists, the Session works through the same Api and the same business is open.
    bool stillSame() const { return ownerAlive() && sameBusiness(); }

    // The parts, for the few callers that go on when only some of them changed (a sale kept on
    // this device is recorded for its business even when its page has gone).
    bool ownerAlive() const;
    bool sameSignIn() const;
    bool sameBusiness() const;

    // The Api the operation works through, held until the scope ends.
    const std::shared_ptr<Api> &api() const { return m_api; }
    // The business scope at the start ("user:business", see Session::scope).
    const QString &scope() const { return m_scope; }
    Session *session() const;

    // Marks an owner that is being taken away (the shell hides a replaced view and deletes it
    // later) as gone for every scope, so that a result arriving before the deletion is dropped.
    static void retire(QObject *owner);

private:
    std::shared_ptr<Api> m_api;
    QPointer<QObject> m_session;  // the Session (declared only, to keep this header light)
    bool m_hasSession = false;
    QString m_scope;
    std::optional<QString> m_business;  // without a Session: the Api's business
    QPointer<const QObject> m_owner;
    bool m_hasOwner = false;
};
